#pragma once

#include "platform/archive_module_api.h"

// The backup module's archives over libzip: what the module's entry hands the
// game, and what the save tool and the tests, which link this code, hand the
// backups themselves (core/save/archives.h).
namespace archive {

platform::archive_api::Module& zip_module();

}  // namespace archive
