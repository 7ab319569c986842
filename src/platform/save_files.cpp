#include "platform/save_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/paths.h"

namespace platform::save_files {

namespace {

#ifndef ZEL_MAX_SAVE_FILE_MIB
#define ZEL_MAX_SAVE_FILE_MIB 64
#endif
#ifndef ZEL_MAX_CHAT_FILE_MIB
#define ZEL_MAX_CHAT_FILE_MIB 1024
#endif

qint64 g_max_file_size = qint64(ZEL_MAX_SAVE_FILE_MIB) * 1024 * 1024;
qint64 g_max_file_size_in_runs = qint64(ZEL_MAX_CHAT_FILE_MIB) * 1024 * 1024;

// A file of fewer runs than this is read into memory as any other: its copy
// is too short to cost anything worth a mapping.
constexpr qint64 MAPPED_FROM_RUNS = 8;

QString root_dir() {
    return QDir::cleanPath(QDir(paths::user_data_root()).absolutePath());
}

// The path below the root, or empty when it is not below it.
QString relative_to_root(const QString& path) {
    const QString root = root_dir();
    const QString clean = QDir::cleanPath(QDir(root).absoluteFilePath(path));
    if (!clean.startsWith(root + QLatin1Char('/')))
        return QString();
    return clean.mid(root.size() + 1);
}

}  // namespace

qint64 default_max_file_size() {
    return qint64(ZEL_MAX_SAVE_FILE_MIB) * 1024 * 1024;
}

qint64 max_file_size() {
    return g_max_file_size;
}

void set_max_file_size(qint64 bytes) {
    g_max_file_size = bytes > 0 ? bytes : default_max_file_size();
}

qint64 default_max_file_size_in_runs() {
    return qint64(ZEL_MAX_CHAT_FILE_MIB) * 1024 * 1024;
}

qint64 max_file_size_in_runs() {
    return g_max_file_size_in_runs;
}

void set_max_file_size_in_runs(qint64 bytes) {
    g_max_file_size_in_runs = bytes > 0 ? bytes : default_max_file_size_in_runs();
}

QString refusal(const QString& path) {
    const QString relative = relative_to_root(path);
    if (relative.isEmpty())
        return QStringLiteral("the path is outside the user data root");
    for (const QChar c : relative) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral("the path holds a control character");
    }
    // Every step below the root, the file itself included, must be what it
    // seems: a link anywhere would take the save somewhere else.
    QString walked = root_dir();
    for (const QString& part : relative.split(QLatin1Char('/'))) {
        walked += QLatin1Char('/') + part;
        const QFileInfo info(walked);
        if (info.isSymLink())
            return walked + QStringLiteral(" is a symbolic link");
        if (!info.exists())
            break;
    }
    return QString();
}

namespace {
void wait_if_being_written(const QString& path);
}  // namespace

namespace {
ReadResult check_readable(const QString& path, QString* error, qint64 bound = g_max_file_size,
                          bool* over_bound = nullptr) {
    // A chat just left may still be on its way to disk; what it holds is read, not the file before it.
    wait_if_being_written(path);
    if (const QString why = refusal(path); !why.isEmpty()) {
        if (error)
            *error = why;
        return ReadResult::Failed;
    }
    const QFileInfo info(path);
    if (!info.exists())
        return ReadResult::Missing;
    if (!info.isFile()) {
        if (error)
            *error = QStringLiteral("not a plain file");
        return ReadResult::Failed;
    }
    if (info.size() > bound) {
        if (error)
            *error = QStringLiteral("the file is %1 bytes, more than the %2 a save file may have")
                         .arg(info.size())
                         .arg(bound);
        if (over_bound)
            *over_bound = true;
        return ReadResult::Failed;
    }
    return ReadResult::Ok;
}
}  // namespace

ReadResult read(const QString& path, QByteArray* bytes, QString* error) {
    const ReadResult readable = check_readable(path, error);
    if (readable != ReadResult::Ok)
        return readable;
    return read_file(path, bytes, error) ? ReadResult::Ok : ReadResult::Failed;
}

namespace {

bool on_main_thread();

struct Finished {
    QPointer<QObject> context;
    WriteDone done;
    bool written;
    QString error;
};

// The save worker: one thread, so writes to one file keep their order.
class BackgroundWriter {
public:
    static BackgroundWriter& instance() {
        static BackgroundWriter* writer = new BackgroundWriter;  // outlives every static that saves
        return *writer;
    }

    void start(const QString& path, std::function<QByteArray()> make_bytes, QObject* context, WriteDone done) {
        {
            std::lock_guard lock(_mutex);
            ++_pending;
            ++_pending_paths[path];
        }
        _pool.start([this, path, make_bytes = std::move(make_bytes), context = QPointer<QObject>(context),
                     done = std::move(done)]() mutable {
            const QByteArray bytes = make_bytes();
            const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
            bool unchanged;
            {
                std::lock_guard lock(_mutex);
                unchanged = _last_written.value(path) == digest && QFileInfo(path).size() == bytes.size();
            }
            QString error;
            const bool written = unchanged || write_now(path, bytes, &error);
            {
                std::lock_guard lock(_mutex);
                if (written)
                    _last_written.insert(path, digest);
                else
                    _last_written.remove(path);
                _finished.push_back({std::move(context), std::move(done), written, error});
                --_pending;
                if (--_pending_paths[path] == 0)
                    _pending_paths.remove(path);
            }
            _idle.notify_all();
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app, [this] { run_finished(); }, Qt::QueuedConnection);
        });
    }

    void wait() {
        {
            std::unique_lock lock(_mutex);
            _idle.wait(lock, [this] { return _pending == 0; });
        }
        // A backup made on a worker waits too, but what was asked for on the
        // main thread is told there.
        if (on_main_thread())
            run_finished();
    }

    bool pending() {
        std::lock_guard lock(_mutex);
        return _pending > 0;
    }

    bool pending(const QString& path) {
        std::lock_guard lock(_mutex);
        return _pending_paths.contains(path);
    }

    void forget(const QString& path) {
        std::lock_guard lock(_mutex);
        _last_written.remove(path);
    }

    static bool write_now(const QString& path, const QByteArray& bytes, QString* error);

private:
    BackgroundWriter() { _pool.setMaxThreadCount(1); }

    void run_finished() {
        std::vector<Finished> batch;
        {
            std::lock_guard lock(_mutex);
            batch.swap(_finished);
        }
        for (Finished& finished : batch)
            if (finished.done && finished.context)
                finished.done(finished.written, finished.error);
    }

    QThreadPool _pool;
    std::mutex _mutex;
    std::condition_variable _idle;
    int _pending = 0;
    QHash<QString, int> _pending_paths;
    std::vector<Finished> _finished;
    // What this run last wrote to each file, so a save of an unchanged chat costs no write.
    QHash<QString, QByteArray> _last_written;
};

}  // namespace

void write_in_background(const QString& path, std::function<QByteArray()> make_bytes, QObject* context,
                         WriteDone done) {
    BackgroundWriter::instance().start(path, std::move(make_bytes), context, std::move(done));
}

void wait_for_background_writes() {
    BackgroundWriter::instance().wait();
}

bool background_writes_pending() {
    return BackgroundWriter::instance().pending();
}

qint64 settled_size(const QString& path) {
    if (BackgroundWriter::instance().pending(path))
        return -1;
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink() ? info.size() : -1;
}

namespace {
bool on_main_thread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void wait_if_being_written(const QString& path) {
    BackgroundWriter& writer = BackgroundWriter::instance();
    if (writer.pending(path) && on_main_thread())
        writer.wait();
}
}  // namespace

LoadResult load(const QString& path, Shape shape, const LoadReport& report, DamagedFile& damaged,
                std::optional<json::Document>* document, const json::Document::Runs* runs) {
    QByteArray text;
    QString error;
    // A file read in runs is mapped rather than copied: a long chat's file is
    // many megabytes, and a copy of it would land in memory fresh from the
    // system, a page fault per page, on every opening, where the file's own
    // pages are mapped many at a time and are mostly in memory already. The
    // mapping is private, so the brackets lent to the runs never reach the
    // file. A mapped file cut short by another program while it is read would
    // stop the game; the game itself only ever replaces save files by
    // renaming a new one over them, which leaves the mapped file whole.
    QFile file(path);
    uchar* mapped = nullptr;
    qint64 mapped_size = 0;
    bool over_bound = false;
    ReadResult result = check_readable(path, &error, runs ? g_max_file_size_in_runs : g_max_file_size, &over_bound);
    if (over_bound && runs) {
        log::write(report.unreadable.stream,
                   report.unreadable.text + error + QStringLiteral("; the file is kept as it is and not written over"));
        return LoadResult::TooLarge;
    }
    if (result == ReadResult::Ok && !file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        result = ReadResult::Failed;
    }
    if (result == ReadResult::Ok && runs && file.size() >= MAPPED_FROM_RUNS * runs->run_bytes) {
        mapped_size = file.size();
        mapped = file.map(0, mapped_size, QFileDevice::MapPrivateOption);
    }
    if (result == ReadResult::Ok && !mapped && !read_file(file, &text, &error))
        result = ReadResult::Failed;
    switch (result) {
        case ReadResult::Missing:
            log::write(report.missing.stream, report.missing.text);
            return LoadResult::Missing;
        case ReadResult::Failed:
            log::write(report.unreadable.stream, report.unreadable.text + error);
            damaged.mark();
            return LoadResult::Damaged;
        case ReadResult::Ok:
            break;
    }
    // A text too long to be read whole in bounded memory is only read in runs.
    std::optional<json::Document::Runs> bounded;
    if (runs) {
        bounded = *runs;
        bounded->whole_limit = g_max_file_size;
    }
    std::optional<json::Document> parsed =
        mapped ? json::Document::parse(reinterpret_cast<char*>(mapped), static_cast<qsizetype>(mapped_size), *bounded,
                                       report.parse_errors)
        : runs ? json::Document::parse(text, *bounded, report.parse_errors)
               : json::Document::parse(text, report.parse_errors);
    if (mapped)
        file.unmap(mapped);
    if (!parsed) {
        damaged.mark();
        return LoadResult::Damaged;
    }
    const json::Value root = parsed->root();
    if (shape == Shape::Object ? !root.is_object() : !root.is_array()) {
        log::write(report.wrong_shape.stream, report.wrong_shape.text);
        damaged.mark();
        return LoadResult::Damaged;
    }
    *document = std::move(parsed);
    return LoadResult::Loaded;
}

bool write(const QString& path, const QByteArray& bytes, QString* error) {
    // Only a pending save of this very file is waited for: the small files a
    // screen change writes must not wait for the chat that was just left.
    wait_if_being_written(path);
    BackgroundWriter& writer = BackgroundWriter::instance();
    writer.forget(path);
    return BackgroundWriter::write_now(path, bytes, error);
}

bool BackgroundWriter::write_now(const QString& path, const QByteArray& bytes, QString* error) {
    QString why = refusal(path);
    if (why.isEmpty() && !write_file_atomic(path, bytes, &why) && why.isEmpty())
        why = QStringLiteral("the write failed");
    if (why.isEmpty())
        return true;
    if (error)
        *error = why;
    emit SaveFailures::instance().write_failed(path, why);
    return false;
}

QString keep_damaged_copy(const QString& path, QString* error) {
    const QString relative = relative_to_root(path);
    if (const QString why = refusal(path); !why.isEmpty() || !QFileInfo(path).isFile()) {
        if (error)
            *error = why.isEmpty() ? QStringLiteral("not a plain file") : why;
        return QString();
    }
    const QString dir = root_dir() + QLatin1Char('/') + QLatin1String(DAMAGED_DIR);
    if (!refusal(dir + QStringLiteral("/x")).isEmpty() || !QDir().mkpath(dir)) {
        if (error)
            *error = QStringLiteral("cannot create ") + dir;
        return QString();
    }
    QString base = relative;
    base.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString stamp = clock::now_local().toString(QStringLiteral("yyyyMMdd-HHmm"));
    QString copy = dir + QLatin1Char('/') + base + QLatin1Char('.') + stamp;
    // Two failures in one minute keep both copies.
    for (int n = 2; QFileInfo::exists(copy) || QFileInfo(copy).isSymLink(); ++n)
        copy = dir + QLatin1Char('/') + base + QLatin1Char('.') + stamp + QLatin1Char('-') + QString::number(n);
    if (!QFile::copy(path, copy)) {
        if (error)
            *error = QStringLiteral("cannot copy it to ") + copy;
        return QString();
    }
    // Oldest first: the stamps sort by time, and "-2" after its own minute.
    QStringList copies = QDir(dir).entryList(QDir::Files | QDir::System, QDir::Name);
    copies.removeIf([&](const QString& name) {
        if (!name.startsWith(base + QLatin1Char('.')))
            return true;
        const QString tail = name.mid(base.size() + 1);
        return tail.size() < 13 || !tail.at(0).isDigit() || tail.contains(QLatin1Char('.'));
    });
    while (copies.size() > KEPT_DAMAGED_COPIES)
        QFile::remove(dir + QLatin1Char('/') + copies.takeFirst());
    return copy;
}

void remove_stale_temp_files() {
    const QString root = root_dir();
    if (!QFileInfo(root).isDir())
        return;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (is_atomic_temp_name(it.fileName()) && refusal(it.filePath()).isEmpty())
            QFile::remove(it.filePath());
    }
}

bool DamagedFile::before_overwrite(const QString& path) {
    if (!_marked)
        return true;
    if (!QFileInfo(path).isFile() || QFileInfo(path).isSymLink()) {
        _marked = false;
        return true;
    }
    QString error;
    const QString copy = keep_damaged_copy(path, &error);
    if (copy.isEmpty()) {
        log::error(QStringLiteral("couldn't keep a copy of the damaged save file ") + path + QStringLiteral(" (") +
                   error + QStringLiteral("), not replacing it"));
        emit SaveFailures::instance().write_failed(path, error);
        return false;
    }
    log::error(QStringLiteral("the save file ") + path + QStringLiteral(" could not be loaded; its text is kept in ") +
               copy);
    _marked = false;
    return true;
}

SaveFailures& SaveFailures::instance() {
    static SaveFailures failures;
    return failures;
}

}  // namespace platform::save_files
