#pragma once

#include "platform/archive_module_api.h"

// What the check of a backup archive is bounded by and finds (see
// archive/backup_archive.h, the check itself, in the backup module).
namespace core::backup_archive {

// The checks' types are the backup module's interface
// (platform/archive_module_api.h); the backups use them under these names.
using Limits = platform::archive_api::Limits;
using Problem = platform::archive_api::Problem;
using Entry = platform::archive_api::Entry;
using Report = platform::archive_api::Report;
using Sink = platform::archive_api::Sink;

}  // namespace core::backup_archive
