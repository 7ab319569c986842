#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "platform/json.h"
#include "platform/log.h"

// The only way save files under the user data root are read and written.
// Every read and write refuses a path that leaves the root or passes through a
// symbolic link below it, so a file placed in the save (by a restored backup,
// say) can never make the game read or overwrite something elsewhere. Writes
// are atomic (platform/atomic_file.h); a failed one tells SaveFailures, which
// the shell turns into one notice for the player.
namespace platform::save_files {

// Two bounds on a save file's size, both settings of the build.
//
// A file read whole (the settings, the contact list, the gallery) costs
// several times its size in memory to read, and none of them comes anywhere
// near max_file_size() (ZEL_MAX_SAVE_FILE_MIB, 64 MiB): one larger than that
// is damage, and is refused as damaged before it is read.
//
// A file read in runs (a chat, whose history is handed over run by run) costs
// a run's worth of reading memory however long it is, and a long chat is
// played, not damaged: 100 MB is some 600,000 history entries. Its bound,
// max_file_size_in_runs() (ZEL_MAX_CHAT_FILE_MIB, 1 GiB, some six million
// entries or thousands of hours in one chat), is there only so that no file
// can make the game hold more than that. A file over it is no damage but more
// than this build opens: load() gives TooLarge and the file is kept as it is.
// Above max_file_size() such a file is only ever read in runs; one that cannot
// be (its long array missing or cut) is damage, never read whole.
qint64 default_max_file_size();
qint64 max_file_size();
void set_max_file_size(qint64 bytes);
qint64 default_max_file_size_in_runs();
qint64 max_file_size_in_runs();
void set_max_file_size_in_runs(qint64 bytes);

// Why `path` may not be used as a save file, or an empty text if it may.
QString refusal(const QString& path);

enum class ReadResult {
    Ok,
    // Nothing at the path: a save not written yet.
    Missing,
    // Something is there but cannot be used (a link, too large, unreadable);
    // `error` says why. The caller treats the file as damaged.
    Failed,
};
ReadResult read(const QString& path, QByteArray* bytes, QString* error);

// Writes a whole save file; false (and `error`) when it could not be written,
// in which case the old file is untouched. Waits for a background write of
// the same file first, so an older snapshot never lands on top of it.
bool write(const QString& path, const QByteArray& bytes, QString* error);

// A save that must not hold the game loop: `make_bytes` runs on the save
// worker, which writes one file at a time in the order they were asked for,
// as write() does. When the bytes are those this run last wrote to `path` and
// the file is still there at that size, nothing is written. `done` then runs
// on the main thread's event loop (or in wait_for_background_writes) with
// the outcome, unless `context` has been destroyed. `make_bytes` must only read
// copies of what it saves: the game goes on changing the originals meanwhile.
using WriteDone = std::function<void(bool written, const QString& error)>;
void write_in_background(const QString& path, std::function<QByteArray()> make_bytes, QObject* context, WriteDone done);
// Blocks until every background write asked for so far is on disk or has
// failed, and its `done` has run. Before the game exits and before anything
// reads, copies or replaces the save as a whole.
void wait_for_background_writes();
bool background_writes_pending();
// The size of the save file at `path` as it stands, or -1 when it is missing
// or a background write of it has not finished yet.
qint64 settled_size(const QString& path);

// Where copies of damaged files go, below the user data root but outside
// virtualphone/, where a copy could pass for a save file.
inline constexpr auto DAMAGED_DIR = "damaged";
constexpr int KEPT_DAMAGED_COPIES = 3;

// Copies `path` (a save file below the root) to
// damaged/<relative path with / as _>.<YYYYMMDD-HHMM>, dropping the oldest
// copies of the same file beyond KEPT_DAMAGED_COPIES. Returns the copy's path,
// or an empty text and `error`.
QString keep_damaged_copy(const QString& path, QString* error);

// Deletes temporary files that a killed write left below the user data root.
void remove_stale_temp_files();

// Remembers that a save file failed to load, so that a copy of it is kept
// before anything first replaces it.
class DamagedFile {
public:
    void mark() { _marked = true; }
    bool is_marked() const { return _marked; }
    // Call before writing `path`. When the file was marked and is still there,
    // copies it away and logs an ERROR naming the copy. False when the copy
    // could not be made: the caller must not overwrite the file then.
    bool before_overwrite(const QString& path);

private:
    bool _marked = false;
};

// The shape a save file's JSON has at its top.
enum class Shape { Object, List };

// What a loader logs when its file cannot be used: every loader keeps its own
// words and streams.
struct LoadReport {
    struct Line {
        log::Stream stream;
        QString text;
    };
    // The INFO line for a file not written yet.
    Line missing;
    // Followed by why the file could not be read.
    Line unreadable;
    // Where the reader's "JSON Parse Error: " line goes.
    log::Stream parse_errors;
    // A file whose JSON has the other shape.
    Line wrong_shape;
};

enum class LoadResult {
    Loaded,
    Missing,
    Damaged,
    // Read in runs and larger than max_file_size_in_runs(): logged as an
    // unreadable file but not marked as damaged. The caller must not write
    // over it, and no copy of it is made.
    TooLarge,
};

// Reads a save file, parses it with the game's one JSON reader and checks the
// shape at its top: the single place that decides whether a save file can be
// used at all. Anything but Loaded is logged as `report` says; Damaged also
// marks `damaged`, so that a copy is kept before the file is replaced. With
// `runs`, the long array they name is handed over in runs as it is read, and
// the file's bound is max_file_size_in_runs().
LoadResult load(const QString& path, Shape shape, const LoadReport& report, DamagedFile& damaged,
                std::optional<json::Document>* document, const json::Document::Runs* runs = nullptr);

// Told of every save write that failed, after the ERROR line is logged.
class SaveFailures : public QObject {
    Q_OBJECT

public:
    static SaveFailures& instance();

signals:
    void write_failed(const QString& path, const QString& error);
};

}  // namespace platform::save_files
