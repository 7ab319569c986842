/*
 * Reads and changes one creator's fan flag and list of posted pictures in a key-value store.
 * Values are checked for their type on reading, so a wrong one gives false or an empty list and a
 * warning. The list is changed by reading it, editing the copy and writing it back whole; setters
 * that need no old value touch the store with exists() first.
 */
#include "core/rosedrop/creator_profile_data.h"

#include <QJsonArray>

#include "platform/log.h"

CreatorProfileData::CreatorProfileData(const QString& chat_name)
    : _chat_name(chat_name), _store(file_path_for(chat_name)) {
    _store.init(KEY_FAN_STATUS, false);
    _store.init(KEY_IMAGE_PATHS, QJsonArray());
}

QString CreatorProfileData::file_path_for(const QString& chat_name) {
    return core::save_layout::creator_profile_file(chat_name);
}

bool CreatorProfileData::get_fan_status() {
    const QJsonValue value = _store.read(KEY_FAN_STATUS);
    if (!value.isBool()) {
        platform::log::warning_to_stdout(QStringLiteral("fan_status of creator profile ") + _chat_name +
                                         QStringLiteral(" is not a boolean, taking false"));
        return false;
    }
    return value.toBool();
}

void CreatorProfileData::set_fan_status(bool fan) {
    // A write saves the store's own copy; take in what another object on this
    // creator wrote first, or its posted pictures would be lost.
    _store.exists(KEY_FAN_STATUS);
    _store.write(KEY_FAN_STATUS, fan);
}

QStringList CreatorProfileData::_stored_paths() {
    const QJsonValue value = _store.read(KEY_IMAGE_PATHS);
    if (!value.isArray()) {
        platform::log::warning_to_stdout(QStringLiteral("image_paths of creator profile ") + _chat_name +
                                         QStringLiteral(" is not a list, taking it as empty"));
        return {};
    }
    QStringList paths;
    for (const QJsonValue& element : value.toArray()) {
        // Elements that are not strings are dropped here, so the next add or remove writes the
        // list back without them: ["a", 3, "b"] becomes ["a", "b"].
        if (element.isString())
            paths.append(element.toString());
    }
    return paths;
}

QStringList CreatorProfileData::get_image_paths() {
    return _stored_paths();
}

void CreatorProfileData::add_image_path(const QString& path) {
    QStringList paths = _stored_paths();
    if (paths.contains(path))
        return;
    paths.append(path);
    _store.write(KEY_IMAGE_PATHS, QJsonArray::fromStringList(paths));
}

void CreatorProfileData::remove_image_path(const QString& path) {
    QStringList paths = _stored_paths();
    paths.removeOne(path);
    _store.write(KEY_IMAGE_PATHS, QJsonArray::fromStringList(paths));
}

void CreatorProfileData::clear_image_paths() {
    // Called for its effect, as in set_fan_status; here it is the fan flag written by another
    // object that would be lost.
    _store.exists(KEY_IMAGE_PATHS);
    _store.write(KEY_IMAGE_PATHS, QJsonArray());
}
