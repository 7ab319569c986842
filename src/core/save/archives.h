#pragma once

#include <QString>

#include "platform/archive_module_api.h"

namespace platform {
class ModuleLoader;
}

// The code that writes and checks backup archives comes from the backup
// module (libzel-archive.so), loaded with the first backup, restore or log
// archive: libzip and OpenSSL's libcrypto, which it brings, would otherwise
// load, and cost, before the game's first frame. The save tool and the tests
// link that code instead and hand it over here.
//
// Unlike the other modules, this one is asked for from the workers that write
// and restore archives too: every call here may come from any thread.
namespace core::archives {

using Module = platform::archive_api::Module;

// The archive code set, else the backup module's, loaded now if it was not
// yet; nullptr when the module cannot be loaded (one ERROR logged), and then
// no backup can be made or restored.
Module* get();
// The same without loading anything: nullptr while the module is not loaded.
Module* loaded();
// Programs that link the archive code (archive/zip_module.h) hand it here; a
// null one brings the backup module back.
void set(Module* module);
// Where get() looks for the module; a null one brings the game's own back.
// For tests.
void set_loader(platform::ModuleLoader* loader);
// Where the backup module is (logged once), or empty (with one ERROR logged).
QString module_location();

}  // namespace core::archives
