#pragma once

#include <QString>

#include <memory>

#include "platform/navigator.h"

class ChatAppGlobal;
class GalleryGlobal;

namespace platform {
class DocumentPicker;
}

// The services that exist once for the whole run: the messenger (contact list
// and persistent globals) and the gallery (unlocked media). Every screen is
// handed them when it is made and hands them on to the screens and widgets it
// makes; nothing reaches them another way, so a test or a bench shows a screen
// its own services by making the screen with them. The navigator, how a
// screen opens another, is lent by main() once the window exists.
class Services {
public:
    // DAMAGED: save_info exists but cannot be read; ERROR: a format this build
    // does not know (a newer version's).
    enum class SaveStatus { OK, CONVERT, ERROR, DAMAGED };

    // Borrows both: they outlive every screen made with them.
    Services(ChatAppGlobal& chat_app, GalleryGlobal& gallery) : chat_app_global(chat_app), gallery_global(gallery) {}

    ChatAppGlobal& chat_app_global;
    GalleryGlobal& gallery_global;

    // Opens screens by route. Until one is lent (and after it is taken back
    // with null) every route is refused as unknown.
    platform::Navigator& navigator() { return _navigator ? *_navigator : _no_routes; }
    // Borrows `navigator`, which stays until it is taken back.
    void set_navigator(platform::Navigator* navigator) { _navigator = navigator; }

    // The platform's document picker when it offers one, else null: no build
    // of the game packages the plug-in yet, so main() lends none and a test
    // lends its own. Borrowed until it is taken back with null.
    platform::DocumentPicker* document_picker() const { return _document_picker; }
    void set_document_picker(platform::DocumentPicker* picker) { _document_picker = picker; }

    // The start-up save check, and the conversion it may ask for. Every way
    // into the game goes through it, the developer's --open-chat too, so no
    // start leaves an unchecked save without save_info.
    SaveStatus check_and_convert_save() const;
    // The way on from a damaged save: writes the whole save into a backup in
    // the downloads folder and only then sets up a fresh save. Answers the
    // backup's path, or empty when it could not be written (nothing changed).
    QString start_new_save() const;

private:
    platform::Navigator* _navigator = nullptr;
    platform::DocumentPicker* _document_picker = nullptr;
    platform::NoRoutes _no_routes;
};

// The run's own services, started before the first screen opens, in this
// order: the messenger (contact list, then persistent globals), the gallery
// (unlocked media, cleaned against the catalogue) and the background loader.
// The loader holds nothing of the save and is shared by code that no screen
// made, so it stays AsyncLoader::instance(); it is only started here. The
// messenger and the gallery end, messenger first, when this goes.
class StartedServices {
public:
    StartedServices();
    ~StartedServices();
    StartedServices(const StartedServices&) = delete;
    StartedServices& operator=(const StartedServices&) = delete;

    Services& services() { return _services; }

private:
    // The gallery object is made first so the messenger can be handed it, but
    // it loads only after the messenger has started.
    std::unique_ptr<GalleryGlobal> _gallery;
    std::unique_ptr<ChatAppGlobal> _chat_app;
    Services _services;
};
