#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <memory>

#include "platform/save_files.h"

// One JSON object in one file under the user data root, such as `save_info` or
// a creator profile. The file is tab-indented and keeps its keys in the order
// they were first written, so players (and support) can read and diff it.
//
// Several stores may live on one file. While a store is the only one on its
// file it trusts its own copy (lazy mode) and never reads the file again; as
// soon as a second store opens the same file, every read first reloads it so
// that each sees what the others wrote. Writes always save this store's own
// copy, whole.
class KVStore {
public:
    // `file_path` is relative to the user data root; the file is loaded at once.
    explicit KVStore(const QString& file_path);
    ~KVStore();
    KVStore(const KVStore&) = delete;
    KVStore& operator=(const KVStore&) = delete;
    // A moved store hands its place in the count over; the moved-from one is
    // inert (empty, touches no file) until it is destroyed.
    KVStore(KVStore&& other) noexcept;
    KVStore& operator=(KVStore&& other) noexcept;

    // The value of `key`, or null when it is absent. Numbers come back as reals.
    QJsonValue read(const QString& key);
    bool exists(const QString& key);
    // Sets `key` and saves the whole document at once, without reloading first.
    void write(const QString& key, const QJsonValue& value);
    // Writes `value` only when `key` is absent; a present key is left alone and
    // the file is not touched.
    void init(const QString& key, const QJsonValue& value);
    // Takes `key` out and saves, as write does; an absent key leaves the file
    // untouched.
    void remove(const QString& key);
    // A copy of the whole document.
    QJsonObject get_data();
    // Empties the document and saves it: the file stays, holding {}.
    void delete_data();

    const QString& file_path() const { return _file_path; }

    // Whether the file is there but its last load failed (unreadable, not
    // JSON, not an object). This store is the one judge of that: the save
    // check asks it instead of reading the file its own way.
    bool load_failed() const { return _load_failed; }

    // How many stores are alive per relative path; a path is present only
    // while at least one store uses it.
    static const QHash<QString, int>& open_stores();

private:
    struct Document;

    bool is_lazy() const;
    void reload_unless_lazy();
    void load();
    void save();
    void release();
    void _mark_damaged();

    QString _file_path;
    std::unique_ptr<Document> _data;
    // False when the path would leave the user data root (and in a moved-from
    // store): such a store never touches the disk.
    bool _path_ok = false;
    // Whether this store holds one of its path's places in the count.
    bool _counted = false;
    bool _load_failed = false;
    platform::save_files::DamagedFile _damaged;
};
