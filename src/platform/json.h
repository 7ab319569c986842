#pragma once

#include <QByteArray>
#include <QJsonValue>

#include <optional>

#include "platform/log.h"

namespace platform::json {

// The game's JSON writer with its defaults: compact text, the keys of every
// object in sorted order. Works for any value, not only objects and arrays.
QByteArray stringify(const QJsonValue& value);

// Parses `text`. On failure logs "JSON Parse Error: <message> in <text> at line
// <n>" on `stream` and returns nothing. Any JSON value is accepted at the top.
std::optional<QJsonValue> parse(const QByteArray& text, log::Stream stream);

// The 1-based line of a byte offset into `text`.
int line_of_offset(const QByteArray& text, qsizetype offset);

}  // namespace platform::json
