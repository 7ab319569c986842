/*
 * Hands out the run's globals or, field by field, the ones last passed to set, kept as plain
 * pointers that must outlive their use.
 */
#include "ui/gallery/gallery_services.h"

#include "core/services.h"

namespace gallery_services {

namespace {
Services g_services;
}

void set(const Services& services) {
    g_services = services;
}

ChatAppGlobal& chat_app_global() {
    return g_services.chat_app_global ? *g_services.chat_app_global : services::chat_app_global();
}

GalleryGlobal& gallery_global() {
    return g_services.gallery_global ? *g_services.gallery_global : services::gallery_global();
}

}  // namespace gallery_services
