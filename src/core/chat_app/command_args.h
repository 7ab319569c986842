#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include "dialogue/value.h"

// Scripts pass JSON values; names, keys and paths are taken as text, so a
// number where a name belongs still names something instead of nothing.
namespace core::command_args {

inline QString text(const QJsonArray& args, qsizetype index, const QString& fallback = {}) {
    if (index >= args.size() || args.at(index).isUndefined())
        return fallback;
    const QJsonValue value = args.at(index);
    return value.isString() ? value.toString() : dialogue::value::display(value);
}

inline QJsonValue value(const QJsonArray& args, qsizetype index) {
    return index < args.size() ? args.at(index) : QJsonValue();
}

}  // namespace core::command_args
