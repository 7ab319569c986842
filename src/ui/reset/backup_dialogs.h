#pragma once

#include <QString>

#include <functional>

#include "core/save/backup_manager.h"

class QWidget;
class Services;

// The three file dialogs of the save: write a backup, load one, export the
// logs. Each opens in the downloads folder, logs what the player chose and
// runs the BackupManager on it. A restore that fails says why in a popup and
// leaves the save as it was.
namespace ui::backup_dialogs {

enum class Kind { CreateBackup, LoadBackup, ExportLogs };

struct Request {
    Kind kind;
    QString directory;
    QString proposed_name;
};

// Headless runs (tests) answer the dialogs here instead of showing them: the
// answer is the chosen full path, or empty for cancel. Empty: real dialogs.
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

// True while an archive is being written or restored.
bool busy();

// The short reason shown to the player, in the current language.
QString reason_text(BackupManager::Error error);

}  // namespace ui::backup_dialogs
