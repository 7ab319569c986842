#pragma once

#include <QString>
#include <QStringList>

#include "core/store/kv_store.h"
#include "core/save/save_layout.h"

// One creator's page in the creator app: whether the player is a fan and which
// pictures the creator has posted, oldest first. Kept in a key-value file per
// creator; short-lived objects are made for each command.
class CreatorProfileData {
public:
    static inline const QString BASE_PATH = core::save_layout::ROSEDROP_DIR;
    static inline const QString KEY_FAN_STATUS = QStringLiteral("fan_status");
    static inline const QString KEY_IMAGE_PATHS = QStringLiteral("image_paths");

    // `chat_name` is the creator's chat, taken as it is (no change of case).
    // Creates the file with both keys when they are missing.
    explicit CreatorProfileData(const QString& chat_name);

    bool get_fan_status();
    void set_fan_status(bool fan);

    QStringList get_image_paths();
    // Appends a path not posted yet and writes; a posted path changes nothing.
    void add_image_path(const QString& path);
    // Removes the first occurrence, if any, and writes in either case.
    void remove_image_path(const QString& path);
    void clear_image_paths();

    static QString file_path_for(const QString& chat_name);

private:
    QStringList _stored_paths();

    QString _chat_name;
    KVStore _store;
};
