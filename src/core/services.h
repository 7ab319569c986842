#pragma once

class AsyncLoader;
class ChatAppGlobal;
class GalleryGlobal;

// The three services that exist once for the whole run and that every screen
// reaches by name. They start before the first screen opens, in this order:
// the messenger (contact list, then persistent globals), the gallery (unlocked
// media, cleaned against the catalogue) and the background loader.
namespace services {

void start();
// Ends the messenger and the gallery (tests, and the end of the run).
void stop();
bool started();

// A service asked for before start() starts them all first.
ChatAppGlobal& chat_app_global();
GalleryGlobal& gallery_global();
AsyncLoader& async_loader();

}  // namespace services
