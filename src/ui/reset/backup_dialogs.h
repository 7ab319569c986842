#pragma once

#include <QString>

#include <functional>

#include "core/save/backup_manager.h"
#include "ui/reset/backup_request.h"

class QWidget;
class Services;

// The three file choices of the save: write a backup, load one, export the
// logs. Each opens the phone's picker (backup_picker.h) in the folder the
// player last used, or the downloads folder, logs what the player chose and
// runs the BackupManager on it. What was written or restored is confirmed in
// a toast; a restore asks first, since it replaces the present progress. A
// restore that fails says why in a popup and leaves the save as it was.
namespace ui::backup_dialogs {

// Headless runs (tests) answer here instead of showing the picker: the
// answer is the chosen full path, or empty for cancel. Empty: the picker.
using Answerer = std::function<QString(const Request&)>;
void set_answerer(Answerer answerer);

// Each runs on `services`, which outlive the operation.
// `done(ok)` runs once a chosen file has been handled (not on cancel).
void open_create_backup_dialog(QWidget* host, Services& services, std::function<void(bool ok)> done = {});
void open_export_logs_dialog(QWidget* host, Services& services);
// On success logs "INFO: backup loaded, going back to start screen" and opens
// the start screen at the end of the frame.
void open_load_backup_dialog(QWidget* host, Services& services);

// Restores `path` as the load dialog does once a file is chosen: off to the
// start screen on success, else the reason over `host`. The archive work runs
// away from the game loop; `finished` follows once it is over.
void load_backup(QWidget* host, Services& services, const QString& path, std::function<void(bool ok)> finished = {});

// Asks whether to replace the present progress with the backup at `path`;
// on yes restores it as load_backup does. `declined` follows a cancel (or
// the popup going with its screen); `finished` follows a restore.
void confirm_and_load_backup(QWidget* host, Services& services, const QString& path,
                             std::function<void(bool ok)> finished = {}, std::function<void()> declined = {});

// True while an archive is being written or restored.
bool busy();

// The short reason shown to the player, in the current language.
QString reason_text(BackupManager::Error error);

}  // namespace ui::backup_dialogs
