/*
 * Sends each log line to the open log file, if there is one, and then either to the active capture
 * or to the terminal. The write overloads all end in Writer::write, which works on one
 * process-wide State under its mutex. Opening or closing the file and starting or ending a capture
 * take the same mutex, so none of them can happen in the middle of a line. That mutex is not
 * recursive: code that holds it must not log.
 */
#include "platform/log.h"

#include "platform/dev_build.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>
#include <memory>

namespace platform::log {
namespace {

struct State {
    QMutex mutex;
    std::unique_ptr<QFile> file;
    Capture* capture = nullptr;
};

State& state() {
    // Built on first use, so a line can be logged before any set-up has run.
    static State s;
    return s;
}

QString run_file_name(int age) {
    return age == 0 ? QStringLiteral("zel-phone.log") : QStringLiteral("zel-phone.%1.log").arg(age);
}

}  // namespace

QLatin1StringView prefix(Level level) {
    switch (level) {
        case Level::Info:
            return QLatin1StringView("INFO: ");
        case Level::Warning:
            return QLatin1StringView("WARNING: ");
        case Level::Error:
            return QLatin1StringView("ERROR: ");
        case Level::Dev:
            return QLatin1StringView("DEV: ");
    }
    return {};
}

Stream stream_of(Level level) {
    return level == Level::Info || level == Level::Dev ? Stream::Out : Stream::Err;
}

QString line_text(Level level, const QString& message) {
    return QString(prefix(level)) + message;
}

std::optional<Level> level_of(const QString& line) {
    // No prefix is the start of another, so the order of the levels does not matter. The match is
    // exact and at the start: "ERROR: x" gives Error, "JSON Parse Error: x" gives nothing.
    for (Level level : {Level::Info, Level::Warning, Level::Error, Level::Dev}) {
        if (line.startsWith(prefix(level)))
            return level;
    }
    return std::nullopt;
}

// A struct rather than a free function because Capture names it as a friend, which lets it append
// to _lines.
struct Writer {
    static void write(Stream stream, const QString& line, std::optional<Level> level) {
        State& s = state();
        QMutexLocker lock(&s.mutex);
        const QByteArray bytes = line.toUtf8();
        if (s.file) {
            s.file->write(bytes);
            s.file->write("\n", 1);
            // Flushed after each line, so that lines already logged do not wait in the buffer if
            // the game ends abruptly.
            s.file->flush();
        }
        if (s.capture) {
            s.capture->_lines.append({stream, line, level});
            return;
        }
        FILE* target = stream == Stream::Out ? stdout : stderr;
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), target);
        std::fputc('\n', target);
        std::fflush(target);
    }
};

void write(Level level, const QString& message) {
    write(level, stream_of(level), message);
}

void write(Level level, Stream stream, const QString& message) {
    Writer::write(stream, line_text(level, message), level);
}

void write(Stream stream, const QString& line) {
    Writer::write(stream, line, level_of(line));
}

void dev(const QString& message) {
    if (platform::is_dev_build())
        write(Level::Dev, message);
}

bool open_file(const QString& user_data_root) {
    State& s = state();
    QMutexLocker lock(&s.mutex);
    // Closes the current file before the renames below touch it. When a later step fails, no file
    // is open and lines go on to the terminal or capture alone.
    s.file.reset();
    QDir dir(user_data_root);
    if (!dir.mkpath(QLatin1String(LOGS_DIR)) || !dir.cd(QLatin1String(LOGS_DIR)))
        return false;
    dir.remove(run_file_name(KEPT_RUNS - 1));
    // Goes from the oldest to the newest, because a rename does not replace an existing file. With
    // KEPT_RUNS at 5, .4 is removed, then .3 becomes .4, .2 becomes .3, .1 becomes .2 and the
    // unnumbered file becomes .1, which frees its name for this run.
    for (int age = KEPT_RUNS - 2; age >= 0; --age) {
        if (dir.exists(run_file_name(age)))
            dir.rename(run_file_name(age), run_file_name(age + 1));
    }
    auto file = std::make_unique<QFile>(dir.filePath(run_file_name(0)));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    s.file = std::move(file);
    return true;
}

void close_file() {
    State& s = state();
    QMutexLocker lock(&s.mutex);
    s.file.reset();
}

QString file_path() {
    State& s = state();
    QMutexLocker lock(&s.mutex);
    return s.file ? s.file->fileName() : QString();
}

Capture::Capture() {
    State& s = state();
    QMutexLocker lock(&s.mutex);
    // Captures nest: only the innermost records, and its end brings back the one before. They must
    // therefore end in the reverse order of their start.
    _previous = s.capture;
    s.capture = this;
}

Capture::~Capture() {
    State& s = state();
    QMutexLocker lock(&s.mutex);
    s.capture = _previous;
}

QStringList Capture::texts() const {
    QStringList result;
    for (const Line& line : _lines)
        result.append(line.text);
    return result;
}

QStringList Capture::texts(Stream stream) const {
    QStringList result;
    for (const Line& line : _lines) {
        if (line.stream == stream)
            result.append(line.text);
    }
    return result;
}

QString Line::message() const {
    // For "WARNING: low" at Warning, the 9 characters of the prefix are dropped and "low" is left.
    return level ? text.mid(prefix(*level).size()) : text;
}

QStringList Capture::texts(Level level) const {
    QStringList result;
    for (const Line& line : _lines) {
        if (line.level == level)
            result.append(line.message());
    }
    return result;
}

bool Capture::has(Level level, const QString& message) const {
    return texts(level).contains(message);
}

bool Capture::has_fragment(Level level, const QString& fragment) const {
    for (const QString& message : texts(level)) {
        if (message.contains(fragment))
            return true;
    }
    return false;
}

bool Capture::contains(const QString& fragment) const {
    for (const Line& line : _lines) {
        if (line.text.contains(fragment))
            return true;
    }
    return false;
}

}  // namespace platform::log
