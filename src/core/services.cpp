#include "core/services.h"

#include <memory>

#include "core/async_loader.h"
#include "core/chat_app/chat_app_global.h"
#include "core/dialogue_setup.h"
#include "core/gallery/gallery_global.h"
#include "platform/log.h"

namespace services {

namespace {

struct Running {
    // The gallery object is made first so the messenger can be handed it, but
    // it loads only after the messenger has started.
    std::unique_ptr<GalleryGlobal> gallery;
    std::unique_ptr<ChatAppGlobal> chat_app;
};

Running& running() {
    static Running instance;
    return instance;
}

void ensure_started(const char* asked) {
    if (started())
        return;
    platform::log::err(QStringLiteral("WARNING: ") + QLatin1String(asked) +
                       QStringLiteral(" asked for before the services started; starting them now"));
    start();
}

}  // namespace

void start() {
    if (started())
        return;
    Running& r = running();
    // Scripts may load from here on, in the background too.
    dialogue_setup::install();
    r.gallery = std::make_unique<GalleryGlobal>();
    r.chat_app = std::make_unique<ChatAppGlobal>(r.gallery.get());
    r.gallery->start();
    AsyncLoader::instance().start();
}

void stop() {
    Running& r = running();
    r.chat_app.reset();
    r.gallery.reset();
}

bool started() {
    return running().chat_app != nullptr;
}

ChatAppGlobal& chat_app_global() {
    ensure_started("ChatAppGlobal");
    return *running().chat_app;
}

GalleryGlobal& gallery_global() {
    ensure_started("GalleryGlobal");
    return *running().gallery;
}

AsyncLoader& async_loader() {
    return AsyncLoader::instance();
}

}  // namespace services
