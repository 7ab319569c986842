#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include "core/save/save_layout.h"

// The characters that ship with the game and where the messenger keeps its
// files. Every record holds text only: `name`, `state`, `dialogue`, `image`,
// and for creator-app chats the four `rd_` fields.
class ChatAppConstants {
public:
    // The messenger's save directory below the user data root, with its
    // trailing separator so file names can be appended directly.
    static inline const QString SAVE_DIR = core::save_layout::MESSENGER_DIR;

    // The roster, in the order the contact list starts with.
    static const QList<QJsonObject>& characters();

    // The roster's ids in roster order; ids beginning with "dev_" only when
    // `include_dev_chars` is set.
    static QStringList get_character_list(bool include_dev_chars = false);

    // `file_name` inside SAVE_DIR, as a path on this system.
    static QString save_path(const QString& file_name);
};
