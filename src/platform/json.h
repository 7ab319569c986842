#pragma once

#include <QByteArray>
#include <QJsonValue>

#include <optional>

#include "platform/log.h"

namespace platform::json {

// The game's JSON writer with its defaults: compact text, the keys of every
// object in sorted order. Works for any value, not only objects and arrays.
QByteArray stringify(const QJsonValue& value);

// Parses `text`. On failure logs the parse_error_line on `stream` and returns
// nothing. Any JSON value is accepted at the top.
std::optional<QJsonValue> parse(const QByteArray& text, log::Stream stream);

// "JSON Parse Error: <message> in <text> at line <n>", where a text longer
// than QUOTED_BYTES is cut there and followed by how much was left out: a
// damaged 100 MB file must not flood the log.
QString parse_error_line(const QString& message, const QByteArray& text, qsizetype offset);
constexpr qsizetype QUOTED_BYTES = 2048;

// The 1-based line of a byte offset into `text`.
int line_of_offset(const QByteArray& text, qsizetype offset);

}  // namespace platform::json
