#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Which save files can be used as they are. One place answers "is this file
// damaged?", so the start screen, the terminal tool and the loaders agree.
namespace core::save_check {

struct Finding {
    // Relative to the user data root, e.g. "virtualphone/messenger/chat_alice".
    QString file;
    QString reason;
};

// Why the save file at `relative` cannot be used (it does not parse, or holds
// the wrong kind of document for its name), or empty when it can. A missing
// file is no damage.
QString damage_reason(const QString& relative);

// Every file of the save that is damaged or of the wrong shape: save_info and
// the files below virtualphone/, in alphabetical order.
QList<Finding> find_damaged();

// The copies that loaders kept of files they could not read, under damaged/
// of the user data root, named "<relative path with / as _>.<date stamp>".
QStringList damaged_copies();

}  // namespace core::save_check
