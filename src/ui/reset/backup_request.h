#pragma once

#include <QString>

// What the save's file choices ask the player for: the picker answers it,
// the dialogs make it (backup_dialogs.h).
namespace ui::backup_dialogs {

enum class Kind { CreateBackup, LoadBackup, ExportLogs };

struct Request {
    Kind kind;
    QString directory;
    QString proposed_name;
};

}  // namespace ui::backup_dialogs
