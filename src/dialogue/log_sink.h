#pragma once

#include <QString>

#include <functional>

namespace dialogue {

enum class LogLevel { Warning, Error };

// The runtime cannot reach the game's logging module, so whoever embeds it
// decides where its lines go; the sink gets the level and the message without
// its level word. Without a sink the whole line goes to standard error.
using LogSink = std::function<void(LogLevel level, const QString& message)>;

void set_log_sink(LogSink sink);
void log_at(LogLevel level, const QString& message);
inline void log_error(const QString& message) {
    log_at(LogLevel::Error, message);
}

// The line as the game writes it: "ERROR: " or "WARNING: ", then `message`.
QString log_line(LogLevel level, const QString& message);

}  // namespace dialogue
