/*
 * Takes each save operation from file choice to result. ask() gets a path from the picker or the
 * answerer, run_busy() does the archive work on a worker thread, and a completion lambda reports
 * back on the game loop. The opening call has long returned by then, so lambdas hold paths and
 * callbacks by value, the host through a QPointer and the services by reference. Loading adds a
 * confirmation before the work and a reload of the globals after it. The answerer and the job
 * count are shared by all callers, and the last folder is stored only after a success.
 */
#include "ui/reset/backup_dialogs.h"

#include <QDir>
#include <QApplication>
#include <QFutureWatcher>
#include <QtConcurrent>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "core/services.h"
#include "core/settings/user_settings.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/translation_server.h"
#include "ui/reset/backup_picker.h"
#include "ui/reset/busy_overlay.h"
#include "ui/reset/message_popup.h"
#include "ui/reset/reset_confirm_popup.h"
#include "ui/scene_paths.h"
#include "ui/theme.h"
#include "ui/toast.h"

namespace ui::backup_dialogs {

namespace {

using platform::tr_ctx;

// Returns a reference, so set_answerer() writes the same object that ask() reads. It starts out
// empty, which sends ask() to the picker.
Answerer& answerer() {
    static Answerer instance;
    return instance;
}

// The manager is given pointers reached through `services`, one reason why the services must
// outlive a running job.
BackupManager manager_for(Services& services) {
    return BackupManager(&services.chat_app_global, &services.gallery_global);
}

QString downloads() {
    const QString dir = platform::paths::downloads_dir();
    // A fresh system may not have the folder yet; the dialog would open elsewhere.
    QDir().mkpath(dir);
    return dir;
}

// The folder the pickers open in: the one the player last used while it is
// still there, else the downloads folder.
QString start_folder() {
    // A remembered folder that is missing is skipped but not forgotten: a drive that is plugged in
    // again is used the next time.
    const QString remembered = core::user_settings::backup_folder();
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    return downloads();
}

void remember_folder_of(const QString& path) {
    // Stores the directory without the file: "/saves/a.zip" is remembered as "/saves".
    core::user_settings::set_backup_folder(QFileInfo(path).absolutePath());
}

// Shows the phone's picker (or asks the test's answerer) and hands the chosen path on.
void ask(QWidget* host, const Request& request, std::function<void(const QString&)> chosen) {
    QPointer<QWidget> guard(host);
    if (answerer()) {
        // Answered after the caller returns, like a real dialog.
        QTimer::singleShot(0, host, [guard, request, chosen] {
            // The answerer is looked up again here, since it may have been taken away while the
            // timer waited. An empty path then counts as a cancel.
            const QString path = answerer() ? answerer()(request) : QString();
            if (guard && !path.isEmpty())
                chosen(path);
        });
        return;
    }
    BackupPicker* picker = BackupPicker::open(host, request);
    // Only `chosen` is connected, so a cancelled picker ends the operation without a callback.
    // With `host` as the context, the connection goes when the host does.
    QObject::connect(picker, &BackupPicker::chosen, host, [guard, chosen](const QString& path) {
        if (guard)
            chosen(path);
    });
}

// The file's name on a line of its own: a long name breaks there, not inside.
QString with_file_name(const QString& text, const QString& path) {
    return text + QLatin1Char('\n') + QFileInfo(path).fileName();
}

// A plain int is enough: run_busy() raises it in the caller and the finished handler lowers it on
// the game loop, so the worker doesn't touch it.
int& running_jobs() {
    static int count = 0;
    return count;
}

// Archive work reads and writes the whole save, which takes long enough on a
// big one to freeze the phone: it runs on a worker while a card covers the
// screen, and `done` follows on the game loop (whether or not `host` lives).
void run_busy(QWidget* host, const QString& text, std::function<BackupManager::Result()> work,
              std::function<void(const BackupManager::Result&)> done) {
    // The card may go with its screen before the work ends, hence the QPointer. Without a host the
    // work runs with no card.
    QPointer<BusyOverlay> busy = host ? BusyOverlay::show(host, text) : nullptr;
    // Owned by the application and not by `host`: if the watcher went with the screen, the count
    // would never come down and `done` would never run.
    auto* watcher = new QFutureWatcher<BackupManager::Result>(qApp);
    ++running_jobs();
    // Connected before setFuture() below, so that even work which ends at once is noticed.
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, busy, done] {
        // Lowered before `done` runs, so a callback that asks busy() no longer counts the job it
        // is being told about.
        --running_jobs();
        if (busy)
            busy->deleteLater();
        // The result is copied out before the watcher is given up. deleteLater() waits for the
        // event loop, so the watcher isn't destroyed inside its own signal.
        const BackupManager::Result result = watcher->result();
        watcher->deleteLater();
        done(result);
    });
    // `work` runs off the game loop and must not touch widgets; what it has to say goes back
    // through the Result.
    watcher->setFuture(QtConcurrent::run([work = std::move(work)] {
        BackupManager::Result result = work();
        // Called on the worker itself, once the work is over, because the finished handler runs on
        // another thread and couldn't do this for the worker.
        BackupManager::release_thread_state();
        return result;
    }));
}

}  // namespace

// Covers the time from run_busy() to the finished handler, log exports included. An open picker or
// confirmation doesn't count.
bool busy() {
    return running_jobs() > 0;
}

// An empty function brings the picker back.
void set_answerer(Answerer a) {
    answerer() = std::move(a);
}

// The switch has no default, so compilers can warn when a new Error lacks a text. The last return
// serves values outside the enum; None gives an empty text as well.
QString reason_text(BackupManager::Error error) {
    switch (error) {
        case BackupManager::Error::None:
            return {};
        case BackupManager::Error::BadPath:
        case BackupManager::Error::NotABackup:
            return tr_ctx("This is not a ZEL Phone backup", "reset");
        case BackupManager::Error::Damaged:
            return tr_ctx("This backup is damaged", "reset");
        case BackupManager::Error::TooLarge:
            return tr_ctx("This backup is too large to be a save", "reset");
        case BackupManager::Error::WriteFailed:
            return tr_ctx("The save couldn't be written (is the disk full?)", "reset");
        case BackupManager::Error::Unavailable:
            return tr_ctx("Backups aren't available: part of the game is missing", "reset");
    }
    return {};
}

void open_create_backup_dialog(QWidget* host, Services& services, std::function<void(bool)> done) {
    const QString dir = start_folder();
    platform::log::info(QStringLiteral("browsing backups (create) in downloads directory: ") + dir);
    QPointer<QWidget> guard(host);
    ask(host, {Kind::CreateBackup, dir, BackupManager::proposed_backup_name()},
        [guard, &services, done](const QString& path) {
            platform::log::info(QStringLiteral("create backup - file selected: ") + path);
            // The work lambda gets its own copy of the manager. std::function needs a copyable
            // callable, so BackupManager has to stay copyable.
            BackupManager manager = manager_for(services);
            run_busy(
                guard, tr_ctx("Writing the backup…", "reset"),
                [manager, path]() mutable { return manager.create_backup_zip(path); },
                [guard, done, path](const BackupManager::Result& result) {
                    if (!result.ok()) {
                        platform::log::error(QStringLiteral("couldn't write the backup ") + path +
                                             QStringLiteral(": ") + result.detail);
                        // A player who believes a backup exists may go on to reset
                        // everything, so a failed one is said, not swallowed.
                        if (guard)
                            MessagePopup::show(guard, [] {
                                return MessagePopup::Texts{
                                    tr_ctx("No backup written", "reset"),
                                    tr_ctx("The backup couldn't be written there. Try another folder.", "reset")};
                            });
                    } else {
                        // Done even when the screen has gone, but only after a success, so a
                        // folder that couldn't be written doesn't become the next starting point.
                        remember_folder_of(path);
                        if (guard)
                            ui::toast::show(guard, with_file_name(tr_ctx("Backup written", "reset"), path));
                    }
                    // Not tied to `guard`: it runs after the host is gone too, so a caller must
                    // guard whatever its callback uses.
                    if (done)
                        done(result.ok());
                });
        });
}

// Takes the same course as writing a backup but has no callback: the outcome goes to the log and,
// while the host lives, to a toast or popup.
void open_export_logs_dialog(QWidget* host, Services& services) {
    const QString dir = start_folder();
    platform::log::info(QStringLiteral("browsing downloads directory for logs export: ") + dir);
    QPointer<QWidget> guard(host);
    ask(host, {Kind::ExportLogs, dir, BackupManager::proposed_logs_name()}, [guard, &services](const QString& path) {
        platform::log::info(QStringLiteral("export logs - file selected: ") + path);
        BackupManager manager = manager_for(services);
        run_busy(
            guard, tr_ctx("Exporting the logs…", "reset"),
            [manager, path]() mutable { return manager.create_logs_zip(path); },
            [guard, path](const BackupManager::Result& result) {
                if (!result.ok()) {
                    platform::log::error(QStringLiteral("couldn't export the logs to ") + path + QStringLiteral(": ") +
                                         result.detail);
                    if (guard)
                        MessagePopup::show(guard, [] {
                            return MessagePopup::Texts{
                                tr_ctx("Logs not exported", "reset"),
                                tr_ctx("The log archive couldn't be written there. Try another folder.", "reset")};
                        });
                } else {
                    // Logs and backups share one remembered folder, so the next backup dialog
                    // opens here too.
                    remember_folder_of(path);
                    if (guard)
                        ui::toast::show(guard, with_file_name(tr_ctx("Logs exported", "reset"), path));
                }
            });
    });
}

void load_backup(QWidget* host, Services& services, const QString& path, std::function<void(bool ok)> finished) {
    QPointer<QWidget> guard(host);
    // Copied twice: one copy restores the files on the worker, the other reloads the globals in
    // the completion lambda.
    BackupManager manager = manager_for(services);
    run_busy(
        host, tr_ctx("Loading the backup…", "reset"), [manager, path]() mutable { return manager.restore_files(path); },
        [guard, manager, finished, &services](const BackupManager::Result& result) mutable {
            if (result.ok()) {
                // The files are in place by now and this is the game loop again. The reload comes
                // before the navigator is called, so the start screen finds the restored data.
                manager.reload_globals();
                platform::log::info(QStringLiteral("backup loaded, going back to start screen"));
                services.navigator().open(ui::scene_paths::START_ZEL_PHONE);
                // Said over whatever screen comes next, so the player knows it worked.
                if (guard)
                    ui::toast::show(guard, tr_ctx("Backup loaded", "reset"));
            } else if (guard) {
                // Copied out of `result`, because the popup keeps the function and may call it
                // after the result is gone.
                const BackupManager::Error error = result.error;
                MessagePopup::show(guard, [error] {
                    return MessagePopup::Texts{
                        tr_ctx("Backup not loaded", "reset"),
                        reason_text(error) + QLatin1Char('\n') + tr_ctx("Your save is as it was.", "reset")};
                });
            }
            if (finished)
                finished(result.ok());
        });
}

void confirm_and_load_backup(QWidget* host, Services& services, const QString& path,
                             std::function<void(bool ok)> finished, std::function<void()> declined) {
    // Without a screen there is nobody to ask, so this counts as a no.
    if (!host) {
        if (declined)
            declined();
        return;
    }
    ResetConfirmPopup* popup = ResetConfirmPopup::ask(
        host,
        [] {
            return ResetConfirmPopup::Texts{
                tr_ctx("Load this backup?", "reset"),
                tr_ctx("It replaces your current progress: every chat, the contacts, the gallery and the "
                       "settings go back to how they were in the backup.",
                       "reset"),
                tr_ctx("Load backup", "reset")};
        },
        false);
    // Several signals can follow one answer, and the first one wins. After a yes the popup's
    // destruction finds the flag set and `declined` stays silent; after a no the later destruction
    // doesn't report it a second time.
    auto answered = std::make_shared<bool>(false);
    QPointer<QWidget> guard(host);
    QObject::connect(popup, &ResetConfirmPopup::confirmed, host, [guard, &services, path, finished, answered] {
        *answered = true;
        load_backup(guard, services, path, finished);
    });
    // Cancel, a tap beside the card, or the screen going away: nothing is loaded.
    const auto decline = [answered, declined] {
        if (*answered)
            return;
        *answered = true;
        if (declined)
            declined();
    };
    // Bound to the application, so the answer still arrives when the host is being torn down along
    // with the popup. `declined` must therefore not rely on the host.
    QObject::connect(popup->button_no(), &QPushButton::clicked, qApp, decline);
    QObject::connect(popup, &QObject::destroyed, qApp, decline);
}

void open_load_backup_dialog(QWidget* host, Services& services) {
    const QString dir = start_folder();
    platform::log::info(QStringLiteral("browsing backups (load) in downloads directory: ") + dir);
    QPointer<QWidget> guard(host);
    // The proposed name is the folder's newest backup, which the picker looks up in its list to
    // preselect a row.
    ask(host, {Kind::LoadBackup, dir, BackupManager::newest_backup_name(dir)}, [guard, &services](const QString& path) {
        platform::log::info(QStringLiteral("load backup - file selected: ") + path);
        // A restore replaces the present save, so it is said first. The folder
        // is remembered once the restored settings are in place; a failed
        // restore leaves every file as it was, the settings too.
        confirm_and_load_backup(guard, services, path, [path](bool ok) {
            if (ok)
                remember_folder_of(path);
        });
    });
}

}  // namespace ui::backup_dialogs
