#pragma once

#include <QRegularExpression>
#include <QString>

#include "core/save/backup_archive.h"

class ChatAppGlobal;
class GalleryGlobal;
struct zip;

// Writes the whole save (save_info and everything under virtualphone/) into
// one ZIP archive, restores such an archive, and packs the logs for support.
// One short-lived object per operation; it keeps no state between them.
//
// A restore never risks the save it replaces: the archive is checked whole and
// unpacked into a staging folder first, and only then swapped in place of the
// current save_info and virtualphone/, the old tree kept aside until the swap
// has succeeded and put back on any failure. An archive that fails any check
// changes nothing on disk.
class BackupManager {
public:
    enum class Error { None, BadPath, NotABackup, Damaged, TooLarge, WriteFailed };
    struct Result {
        Error error = Error::None;
        // The archive writer's or reader's message, or what the check found.
        QString detail;
        bool ok() const { return error == Error::None; }
    };

    static inline const QString BACKUP_EXTENSION = QStringLiteral(".zelbckp");
    static inline const QString BACKUP_PREFIX = QStringLiteral("ZEL-Phone-backup-");
    static inline const QString LOGS_PREFIX = QStringLiteral("ZEL-Phone-logs-");
    // Where a restore stages the new tree and keeps the old one; hidden, so
    // no walk of the save ever lists them.
    static inline const QString STAGING_DIR = QStringLiteral(".restore-staging");
    static inline const QString PREVIOUS_DIR = QStringLiteral(".restore-previous");

    // "ZEL-Phone-backup-" / "ZEL-Phone-logs-" + the date stamp + the ending.
    static QString proposed_backup_name();
    static QString proposed_logs_name();
    static const QRegularExpression& backup_name_pattern();
    // The name in `dir` of the newest backup by its date stamp (the first met
    // among equals), or empty when none matches or `dir` cannot be listed.
    static QString newest_backup_name(const QString& dir);

    // The services are reloaded after a restore; without them (the terminal
    // tool) only the files change.
    BackupManager(ChatAppGlobal* chat_app = nullptr, GalleryGlobal* gallery = nullptr);

    Result create_backup_zip(const QString& save_path);
    // restore_files, then reload_globals once the files are in place.
    Result load_backup_zip(const QString& zip_path);
    // The file half of a restore, without touching the services, so it can
    // run away from the game loop; reload_globals must follow on it.
    Result restore_files(const QString& zip_path);
    Result create_logs_zip(const QString& save_path);
    // Removes save_info and every file under virtualphone/; the folders stay.
    void delete_current_save();
    // Persistent globals, contact list, gallery, in this order.
    void reload_globals();

    // Only checks: what load_backup_zip would find, without writing anything.
    Result check_backup(const QString& zip_path) const;

    // A restore cut off by a crash or a power cut can leave the old tree in
    // PREVIOUS_DIR; this puts the save back as it was before that restore, or
    // finishes it if the swap had completed. Safe to call at any time.
    static void recover_interrupted_restore();

    // Writing an archive makes libzip draw random temporary names from
    // OpenSSL, which then keeps state for the calling thread until that thread
    // ends. A pool thread ends only as the application tears down, racing
    // OpenSSL's own cleanup at exit (a double free, or a leak). Work run on
    // such a thread calls this when it is done, so nothing is left to race.
    static void release_thread_state();

    core::backup_archive::Limits limits;

    // Faults tests inject: staged writes fail once this many bytes are
    // written (-1: never), and the n-th rename of the swap fails (0: never).
    struct Faults {
        qint64 write_limit = -1;
        int failing_rename = 0;
    };
    static Faults& faults();

private:
    // Adds the files below `path` (a full path ending with "/") to `writer`,
    // named relative to the user data root.
    void _add_dir_to_zip(const QString& path, zip* writer);

    Result _stage(const QString& zip_path, const QString& staging);
    Result _swap_in(const QString& staging);
    ChatAppGlobal* _chat_app;
    GalleryGlobal* _gallery;
};
