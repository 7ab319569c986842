#pragma once

#include <QString>

#include "platform/log.h"
#include "platform/save_files.h"

// Every path under the user data root, relative to it, in one place: these
// names are the save's format, which backups, conversions, the checks and
// zel-save all read, so they are spelled only here (tests keep literal copies
// on purpose: they pin the format).
//
// What a backup holds and a restore replaces is SAVE_INFO and SAVE_TREE;
// everything else here lives beside them and is never part of a save:
// derived data that can be rebuilt, the logs, damaged copies, the lock and
// the restore's journal. Derived data never takes a name another kind of
// save file can have (no CHAT_PREFIX outside the chats).
namespace core::save_layout {

// The save's version; its absence means a fresh save.
inline const QString SAVE_INFO = QStringLiteral("save_info");
// Everything else of the save.
inline const QString SAVE_TREE = QStringLiteral("virtualphone");

// The messenger: one file per chat, the contact list, the scripts' globals
// and the derived previews of the contacts screen.
inline const QString MESSENGER_DIR = QStringLiteral("virtualphone/messenger/");
inline const QString CHAT_PREFIX = QStringLiteral("chat_");
inline const QString CONTACTS_LIST = QStringLiteral("contacts_list");
inline const QString PERSISTENT_DATA = QStringLiteral("persistent_data");
inline const QString PREVIEWS = QStringLiteral("virtualphone/messenger/previews");
// Where earlier versions kept the previews, inside the chats' names.
inline const QString LEGACY_PREVIEWS = QStringLiteral("virtualphone/messenger/chat_activity");

// The gallery's unlocked media.
inline const QString GALLERY_DIR = QStringLiteral("virtualphone/gallery/");
inline const QString UNLOCKED_PHOTOS = QStringLiteral("unlocked_photos");

// The creator app: one profile per creator.
inline const QString ROSEDROP_DIR = QStringLiteral("virtualphone/rosedrop/");
inline const QString CREATOR_PROFILE_PREFIX = QStringLiteral("profile_");

// The Settings app's choices; in the save, so a backup takes them along.
inline const QString SETTINGS = QStringLiteral("virtualphone/settings");

// Beside the save.
inline const QString LOGS_DIR = QLatin1String(platform::log::LOGS_DIR);
inline const QString DAMAGED_DIR = QLatin1String(platform::save_files::DAMAGED_DIR);
inline const QString LOCK_FILE = QStringLiteral(".zel-phone.lock");
// The restore's journal (see restore_journal.h).
inline const QString RESTORE_STAGING = QStringLiteral(".restore-staging");
inline const QString RESTORE_PREVIOUS = QStringLiteral(".restore-previous");
inline const QString RESTORE_TRASH = QStringLiteral(".restore-trash");

inline QString chat_file(const QString& chat_name) {
    return MESSENGER_DIR + CHAT_PREFIX + chat_name;
}
inline QString contacts_list_file() {
    return MESSENGER_DIR + CONTACTS_LIST;
}
inline QString persistent_data_file() {
    return MESSENGER_DIR + PERSISTENT_DATA;
}
inline QString unlocked_photos_file() {
    return GALLERY_DIR + UNLOCKED_PHOTOS;
}
inline QString creator_profile_file(const QString& chat_name) {
    return ROSEDROP_DIR + CREATOR_PROFILE_PREFIX + chat_name;
}

}  // namespace core::save_layout
