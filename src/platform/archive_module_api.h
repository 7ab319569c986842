#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>

// What the backup module (libzel-archive.so) and the game share. The module
// is built against this header alone: every type here is defined in it, down
// to the destructors, so the module takes no symbol from the program that
// loads it and no list of names has to be kept for the linker. The module
// needs nothing of the game, so its entry takes no host.
//
// The module offers one C function, named by ENTRY, that returns its Module;
// the version in the name keeps a module built against an older form of this
// header from being taken for a current one.
namespace platform::archive_api {

inline constexpr char ENTRY[] = "zel_archive_module_v1";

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

// An archive being written. The files added are read only when it is closed,
// one at a time, so nothing is held whole. Destroyed without a successful
// close(), it is discarded: nothing is left at its path.
class Writer {
public:
    Writer() = default;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    virtual ~Writer() = default;

    // Adds the file at `file_path` under `entry_name`, deflated, as a regular
    // file; where no file is there, an empty entry. False when the entry
    // cannot be added (error() says why).
    virtual bool add_file(const QString& entry_name, const QString& file_path) = 0;
    // Writes the archive out; false when it could not be (error() says why).
    virtual bool close() = 0;
    // The archive writer's last message.
    virtual QString error() const = 0;
};

// The module itself; it lives as long as the process. Its calls may come
// from any thread, one archive per thread at a time.
class Module {
public:
    // A new archive at `path` (replacing any file there once closed), or null
    // with `error` set.
    virtual std::unique_ptr<Writer> create(const QString& path, QString* error) = 0;
    // Checks the archive at `path`: that it opens, every name, kind and size,
    // and that every accepted entry decompresses to exactly its size with a
    // good checksum, handing the accepted entries to `sink` (if any) as they
    // are verified. Stops at the first problem.
    virtual Report inspect_file(const QString& path, const Limits& limits, const Sink* sink) = 0;
    // Writing an archive leaves state behind for the calling thread; a worker
    // thread calls this when its archive work is done (see
    // BackupManager::release_thread_state).
    virtual void release_thread_state() = 0;

protected:
    ~Module() = default;
};

using EntryFunction = Module* (*)();

}  // namespace platform::archive_api
