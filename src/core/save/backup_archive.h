#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct zip;

// Reading a backup archive is reading outside input: a player may pick any
// file, and a backup may come from a forum post. Everything here checks an
// archive as a whole before the save is touched, and streams each entry with
// its size and checksum verified, never trusting what the archive claims.
namespace core::backup_archive {

struct Limits {
    qint64 max_entries = 100'000;
    // Bound on what the archive may decompress to, per entry and in total.
    qint64 max_total_bytes = qint64(1) << 30;
    // Save files are JSON; deflate rarely packs them tighter than 1:50. Past
    // this ratio a big entry is a decompression bomb, not a chat.
    double max_ratio = 200.0;
    // Below this size a high ratio is harmless (a file of spaces, "{}").
    qint64 ratio_floor_bytes = qint64(1) << 20;
};

enum class Problem {
    None,
    // Not a ZIP at all, no file there, or nothing in it that belongs to a save.
    NotABackup,
    // Truncated, a bad checksum, an entry larger than it claims, duplicate names.
    Damaged,
    // Too many entries, past the size bound, or compressed beyond belief.
    TooLarge,
    // A staged file could not be written (full disk, read-only folder).
    WriteFailed,
};

// One entry that will be restored.
struct Entry {
    qint64 index = 0;
    QString name;
    qint64 size = 0;
};

struct Report {
    Problem problem = Problem::None;
    // What went wrong, in plain English for the log and the terminal.
    QString detail;
    QList<Entry> entries;
    // One WARNING line per entry left out.
    QStringList skipped;
    // The names of the directory entries among them.
    QStringList directories;
    bool ok() const { return problem == Problem::None; }
};

// Receives each accepted entry as it is streamed: `begin` with its name (false
// aborts), `write` for every chunk (false aborts as a write failure), `end`
// once its checksum has been verified (false aborts as a write failure).
struct Sink {
    std::function<bool(const Entry&)> begin;
    std::function<bool(const char* data, qint64 size)> write;
    std::function<bool()> end;
};

// Why an entry name may not be restored, or empty if it may. `raw` is the name
// as stored in the archive.
QString unsafe_name_reason(const QByteArray& raw);

// Checks the archive at `path` (or held in `bytes`): that it opens, every name,
// kind and size, and that every accepted entry decompresses to exactly its
// size with a good checksum. With a sink, the accepted entries are handed to
// it while they are verified. Stops at the first problem.
Report inspect_file(const QString& path, const Limits& limits, const Sink* sink = nullptr);
Report inspect_bytes(const QByteArray& bytes, const Limits& limits, const Sink* sink = nullptr);

}  // namespace core::backup_archive
