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
    static State s;
    return s;
}

QString run_file_name(int age) {
    return age == 0 ? QStringLiteral("zel-phone.log") : QStringLiteral("zel-phone.%1.log").arg(age);
}

}  // namespace

void write(Stream stream, const QString& line) {
    State& s = state();
    QMutexLocker lock(&s.mutex);
    const QByteArray bytes = line.toUtf8();
    if (s.file) {
        s.file->write(bytes);
        s.file->write("\n", 1);
        s.file->flush();
    }
    if (s.capture) {
        s.capture->_lines.append({stream, line});
        return;
    }
    FILE* target = stream == Stream::Out ? stdout : stderr;
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), target);
    std::fputc('\n', target);
    std::fflush(target);
}

void dev(const QString& text) {
    if (platform::is_dev_build())
        write(Stream::Out, QStringLiteral("DEV: ") + text);
}

bool open_file(const QString& user_data_root) {
    State& s = state();
    QMutexLocker lock(&s.mutex);
    s.file.reset();
    QDir dir(user_data_root);
    if (!dir.mkpath(QLatin1String(LOGS_DIR)) || !dir.cd(QLatin1String(LOGS_DIR)))
        return false;
    dir.remove(run_file_name(KEPT_RUNS - 1));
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

bool Capture::contains(const QString& fragment) const {
    for (const Line& line : _lines) {
        if (line.text.contains(fragment))
            return true;
    }
    return false;
}

}  // namespace platform::log
