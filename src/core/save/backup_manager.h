#pragma once

#include <QRegularExpression>
#include <QString>

#include <memory>

#include "core/save/backup_archive.h"
#include "core/save/file_steps.h"
#include "core/save/restore_journal.h"

class ChatAppGlobal;
class GalleryGlobal;

// Writes the whole save (save_info and everything under virtualphone/) into
// one ZIP archive, restores such an archive, and packs the logs for support.
// One short-lived object per operation; it keeps no state between them.
//
// A restore never risks the save it replaces: the archive is checked whole and
// unpacked into a staging folder first, forced to the disk, and only then
// swapped in place of the current save_info and virtualphone/ by the restore
// journal, which a kill at any step leaves finishable or undoable whole (see
// restore_journal.h). An archive that fails any check changes nothing on disk.
//
// An archive is written under a hidden name of its own beside its target
// (PARTIAL_MARK) and renamed to the target only once it is complete and on
// the disk: a kill or a failure never leaves half an archive under the name
// the player chose, and what a killed one left is cleared the next time.
class BackupManager {
public:
    // Unavailable: the backup module cannot be loaded (see core/save/archives.h).
    enum class Error { None, BadPath, NotABackup, Damaged, TooLarge, WriteFailed, Unavailable };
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
    static inline const QString STAGING_DIR = core::save::restore_journal::STAGING;
    static inline const QString PREVIOUS_DIR = core::save::restore_journal::PREVIOUS;
    // An archive being written to "<folder>/<name>" is ".<name>" + this, and
    // the archive library's own temporary file that name + ".XXXXXX".
    static inline const QString PARTIAL_MARK = QStringLiteral(".zelpart");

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

    // A restore cut off by a crash or a power cut leaves its journal; this
    // puts the save back as it was before that restore, or finishes it if the
    // swap had completed. Safe to call at any time no restore is running.
    // True when the save files changed, so anything loaded from them before
    // is stale.
    static bool recover_interrupted_restore(core::save::FileSteps& steps = core::save::FileSteps::system());
    // What the game does first at its start: recover_interrupted_restore,
    // then clear the partial archives in the downloads folder and in logs/.
    static void clean_up_after_interruptions();
    // Removes what killed archive writes left in `dir`: only our own partial
    // names, and files that earlier versions' archive writer left there under
    // a proposed backup or log archive name followed by ".XXXXXX" that are
    // not complete archives. Nothing else is touched.
    static void remove_partial_archives(const QString& dir,
                                        core::save::FileSteps& steps = core::save::FileSteps::system());

    // Writing an archive makes libzip (in the backup module) draw random
    // temporary names from OpenSSL, which then keeps state for the calling
    // thread until that thread ends. A pool thread ends only as the application tears down, racing
    // OpenSSL's own cleanup at exit (a double free, or a leak). Work run on
    // such a thread calls this when it is done, so nothing is left to race.
    static void release_thread_state();

    core::backup_archive::Limits limits;
    // Every change to the disk that a restore or a backup makes goes through
    // here; tests count, fail or stop those steps.
    core::save::FileSteps* file_steps = &core::save::FileSteps::system();

private:
    // Adds the files below `path` (a full path ending with "/") to `writer`,
    // named relative to the user data root.
    void _add_dir_to_zip(const QString& path, platform::archive_api::Writer& writer);

    Result _stage(platform::archive_api::Module& archives, const QString& zip_path, const QString& staging);
    // Opens the archive writer on the partial name of `target`; null (with
    // `failed` set) when there is none.
    std::unique_ptr<platform::archive_api::Writer> _open_partial(const QString& target, Result* failed);
    // Closes `writer` and moves the archive to `target` once it is on the disk.
    Result _commit_partial(platform::archive_api::Writer& writer, const QString& target);
    ChatAppGlobal* _chat_app;
    GalleryGlobal* _gallery;
};
