#pragma once

class ChatAppGlobal;
class GalleryGlobal;

// The process-wide services the gallery's screens reach: the run's own unless
// a test puts its own in their place (null: the run's).
namespace gallery_services {

struct Services {
    ChatAppGlobal* chat_app_global = nullptr;
    GalleryGlobal* gallery_global = nullptr;
};
void set(const Services& services);
ChatAppGlobal& chat_app_global();
GalleryGlobal& gallery_global();

}  // namespace gallery_services
