/*
 * Passes log messages to one shared sink, or to standard error while none is set.
 */
#include "dialogue/log_sink.h"

#include <cstdio>

namespace dialogue {

namespace {
// Built on first use, so logging during static initialisation finds it ready.
LogSink& sink() {
    static LogSink s;
    return s;
}
}  // namespace

void set_log_sink(LogSink s) {
    sink() = std::move(s);
}

void log_at(LogLevel level, const QString& message) {
    if (sink()) {
        sink()(level, message);
        return;
    }
    std::fputs(log_line(level, message).toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

QString log_line(LogLevel level, const QString& message) {
    return (level == LogLevel::Error ? QStringLiteral("ERROR: ") : QStringLiteral("WARNING: ")) + message;
}

}  // namespace dialogue
