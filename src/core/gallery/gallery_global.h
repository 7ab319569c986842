#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <utility>

#include "platform/save_files.h"
#include "core/save/save_layout.h"

enum class GalleryMediaType { IMAGE = 0, AUDIO = 1, VIDEO = 2 };

// The process-wide store of unlocked media: one list of records kept in memory
// and written whole to one file on every change. Each record is a JSON object
// with `filepath`, `character`, `type` (a GalleryMediaType) and `timestamp`.
class GalleryGlobal {
public:
    using Records = QList<QJsonObject>;
    using CatalogueMap = QList<std::pair<QString, QString>>;

    static inline const QString SAVE_DIR = core::save_layout::GALLERY_DIR;
    static inline const QString FILE_NAME = core::save_layout::UNLOCKED_PHOTOS;

    // The catalogue defaults to the asset root's catalogue file; tests and the
    // save conversion may hand in another. A file that is missing or older
    // than the scripts would take a new script's pictures for legacy ones, so
    // the clean-up is then left out and says why.
    GalleryGlobal();
    GalleryGlobal(CatalogueMap path_to_char, int unlockable_total);

    // Loads the file and cleans it against the catalogue.
    void start();

    void unlock_media(const QString& path, const QString& character, GalleryMediaType type);
    void unlock_image(const QString& path, const QString& character);
    bool is_image_unlocked(const QString& path) const;

    // Sorts the held list in place, newest first, and returns it (not a copy).
    Records& get_media_as_list();
    // Character id to its records, characters in the order of their newest media.
    QList<std::pair<QString, Records>> get_media_by_character();

    void reset();

    // The list itself, for the save conversion to edit directly.
    Records& state();
    const Records& state() const { return _state; }

    static QString file_path();

private:
    // Reading, writing and cleaning the file whole belong to start() and to
    // the two that replace the file from outside: the restore of a backup
    // reloads it, the save conversion edits state() and writes it back.
    friend class BackupManager;
    friend class SaveVersionChecker;
    void _remove_legacy_images();
    bool _save_state_to_file();
    void _load_state_from_file();

    void _rebuild_index() const;

    Records _state;
    CatalogueMap _path_to_char;
    // Why the catalogue cannot be trusted for this story; empty when it can.
    QString _catalogue_problem;
    int _unlockable_total = 0;
    // filepath -> number of records holding it; rebuilt after outside edits.
    mutable QHash<QString, int> _path_index;
    mutable bool _index_dirty = true;
    platform::save_files::DamagedFile _damaged;
};
