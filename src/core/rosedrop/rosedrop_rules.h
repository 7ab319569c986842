#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The creator app's decisions that need no widgets.
namespace core::rosedrop_rules {

// The creator-app chats of `contacts`, in its order, that the app lists:
// state "unlocked", or "dev" in a developer build.
QList<QJsonObject> listed_creators(const QList<QJsonObject>& contacts, bool dev_build);

// True when `record` (null: none) is a creator the app can show: the same
// states as listed_creators.
bool creator_open(const QJsonObject* record, bool dev_build);

// Stepping on a profile. `stored` is oldest first, the grid newest first, so
// next goes to the older picture and previous to the newer, stopping at both
// ends; a path not posted shows the oldest for both.
QString profile_step(const QStringList& stored, const QString& shown, bool next);

}  // namespace core::rosedrop_rules
