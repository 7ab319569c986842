#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include "platform/save_files.h"
#include "core/save/save_layout.h"

// The player's contact list: a copy of the roster holding each character's
// lock state, the character touched last at the front. Every change is
// written to virtualphone/messenger/contacts_list at once.
class ChatAppChatsHelper {
public:
    static inline const QString FILE_NAME = core::save_layout::CONTACTS_LIST;

    // Starts from the roster and loads the saved list over it.
    ChatAppChatsHelper();

    const QList<QJsonObject>& state() const { return _state; }

    // Position of the first entry named `char_name` ignoring case; -1 if none.
    int get_char_index(const QString& char_name) const;
    // The list's own record named exactly `char_name`, or null. Valid until
    // the list next changes.
    QJsonObject* get_character(const QString& char_name);
    const QJsonObject* get_character(const QString& char_name) const;

    void update_character(const QString& char_name);
    void set_character_state(const QString& char_name, const QString& new_state);
    void lock_character(const QString& char_name);
    void unlock_character(const QString& char_name);
    bool is_character_unlocked(const QString& character) const;

    void reset();
    void save_characters_to_file();
    void load_characters_from_file();

    static QString file_path();

private:
    QList<QJsonObject> _state;
    platform::save_files::DamagedFile _damaged;
};
