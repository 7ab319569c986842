// The one way into the backup module: core/save/archives.cpp in the game looks
// it up by platform::archive_api::ENTRY.
#include "archive/zip_module.h"
#include "platform/archive_module_api.h"

extern "C" Q_DECL_EXPORT platform::archive_api::Module* zel_archive_module_v1() {
    return &archive::zip_module();
}
