#pragma once

#include <QString>

#include <functional>

namespace dialogue {

// The runtime cannot reach the game's logging module, so whoever embeds it
// decides where its lines go. Without a sink they go to standard error.
using LogSink = std::function<void(const QString& line)>;

void set_log_sink(LogSink sink);
void log_error(const QString& line);

}  // namespace dialogue
