#pragma once

#include <QByteArray>
#include <QString>

#include "platform/archive_module_api.h"

// Reading a backup archive is reading outside input: a player may pick any
// file, and a backup may come from a forum post. Everything here checks an
// archive as a whole before the save is touched, and streams each entry with
// its size and checksum verified, never trusting what the archive claims.
// Part of the backup module, over libzip: the game reaches it through the
// module (core/save/archives.h); the save tool, the tests and the fuzzer link it.
namespace archive {

using Limits = platform::archive_api::Limits;
using Problem = platform::archive_api::Problem;
using Entry = platform::archive_api::Entry;
using Report = platform::archive_api::Report;
using Sink = platform::archive_api::Sink;

// Why an entry name may not be restored, or empty if it may. `raw` is the name
// as stored in the archive.
QString unsafe_name_reason(const QByteArray& raw);

// Checks the archive at `path` (or held in `bytes`): that it opens, every name,
// kind and size, and that every accepted entry decompresses to exactly its
// size with a good checksum. With a sink, the accepted entries are handed to
// it while they are verified. Stops at the first problem.
Report inspect_file(const QString& path, const Limits& limits, const Sink* sink = nullptr);
Report inspect_bytes(const QByteArray& bytes, const Limits& limits, const Sink* sink = nullptr);

}  // namespace archive
