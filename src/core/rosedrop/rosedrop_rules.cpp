/*
 * Chooses the creators to list or open by the state in their JSON record, and finds the picture a
 * step on a profile leads to. Listing and opening share state_listed, so both accept the same
 * states.
 */
#include "core/rosedrop/rosedrop_rules.h"

#include <algorithm>

#include "core/chat_app/util_dialogue.h"

namespace core::rosedrop_rules {

namespace {

bool state_listed(const QString& state, bool dev_build) {
    return state == QLatin1String("unlocked") || (dev_build && state == QLatin1String("dev"));
}

}  // namespace

QList<QJsonObject> listed_creators(const QList<QJsonObject>& contacts, bool dev_build) {
    QList<QJsonObject> listed;
    for (const QJsonObject& entry : contacts) {
        if (!util_dialogue::is_rosedrop_chat(entry.value(QStringLiteral("name")).toString()))
            continue;
        if (state_listed(entry.value(QStringLiteral("state")).toString(), dev_build))
            listed.append(entry);
    }
    return listed;
}

bool creator_open(const QJsonObject* record, bool dev_build) {
    return record && state_listed(record->value(QStringLiteral("state")).toString(), dev_build);
}

QString profile_step(const QStringList& stored, const QString& shown, bool next) {
    if (stored.isEmpty())
        return shown;
    const qsizetype at = stored.indexOf(shown);  // -1 when not posted
    const qsizetype last = stored.size() - 1;
    // With [a, b, c] and b shown, next gives index 0 (a) and previous index 2 (c). A picture not
    // posted has at = -1, and both directions come to 0.
    const qsizetype to = next ? std::max<qsizetype>(at - 1, 0) : std::min(at + 1, last);
    return stored[std::clamp<qsizetype>(to, 0, last)];
}

}  // namespace core::rosedrop_rules
