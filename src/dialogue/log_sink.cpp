#include "dialogue/log_sink.h"

#include <cstdio>

namespace dialogue {

namespace {
LogSink& sink() {
    static LogSink s;
    return s;
}
}  // namespace

void set_log_sink(LogSink s) {
    sink() = std::move(s);
}

void log_error(const QString& line) {
    if (sink()) {
        sink()(line);
        return;
    }
    std::fputs(line.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

}  // namespace dialogue
