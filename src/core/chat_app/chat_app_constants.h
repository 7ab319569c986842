#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include "core/save/save_layout.h"

#include "core/chat_app/character.h"
#include "core/chat_app/roster.h"

// The characters of the story in the asset root and where the messenger keeps
// its files. The roster is the asset root's roster file (core::roster), read
// once per asset root: the first reader logs what is wrong with it, every
// later one gets the same rows.
class ChatAppConstants {
public:
    // The messenger's save directory below the user data root, with its
    // trailing separator so file names can be appended directly.
    static inline const QString SAVE_DIR = core::save_layout::MESSENGER_DIR;

    // The roster of the current asset root, in the order the contact list
    // starts with. Empty when the roster file cannot be read.
    static const QList<Character>& roster();
    // The same rows as the records the contact list and its file hold.
    static const QList<QJsonObject>& characters();
    // The whole reading of the current asset root's roster file, with what
    // was wrong in it: the start screen refuses a story it cannot read.
    static const core::roster::Roster& roster_file();
    // The roster of another asset root (the writers' tool lints a story
    // folder it is given), read and logged once like the current one.
    static const core::roster::Roster& roster_file(const QString& asset_root_dir);

    // The roster's ids in roster order; ids beginning with "dev_" only when
    // `include_dev_chars` is set.
    static QStringList get_character_list(bool include_dev_chars = false);

    // `file_name` inside SAVE_DIR, as a path on this system.
    static QString save_path(const QString& file_name);
};
