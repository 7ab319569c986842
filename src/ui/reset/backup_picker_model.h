#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "ui/reset/backup_request.h"

// What the phone's backup picker shows and answers, without a widget: the
// archives of one folder newest first, which one is selected and the name
// the player is about to write or load.
//
// An archive's date is the stamp in its proposed name when it has one (what
// the player sees in the name is what orders the list), else the file's last
// change. Loading preselects the newest backup by the stamp rule of
// BackupManager::newest_backup_name; writing proposes a fresh name that the
// player may edit. A typed name is a plain file name in the folder: one with
// a folder separator, or hidden (a leading dot, as the partial archives
// are), is refused rather than written somewhere else; a name without the
// kind's ending gets it, so a written backup can always be loaded again.
namespace ui::backup_picker {

struct Entry {
    QString name;
    QString path;
    QDateTime date;
    qint64 size = 0;
};

// The archives of `dir` with `ending` (case-sensitive, as loading checks it),
// newest first, equal dates by name. Folders and hidden files are left out;
// an unreadable folder lists nothing.
QList<Entry> list_archives(const QString& dir, const QString& ending);

// The ending a kind writes or loads: ".zelbckp", or ".zip" for the logs.
QString ending_for(backup_dialogs::Kind kind);

class Model {
public:
    // `proposed`: the name to offer first (the new backup's name, or for
    // loading the newest backup's; empty for none).
    Model(backup_dialogs::Kind kind, const QString& folder, const QString& proposed);

    backup_dialogs::Kind kind() const { return _kind; }
    bool writes() const { return _kind != backup_dialogs::Kind::LoadBackup; }
    QString folder() const { return _folder; }
    const QList<Entry>& entries() const { return _entries; }

    // Lists `folder` instead. Loading preselects its newest backup; writing
    // keeps the name typed so far.
    void set_folder(const QString& folder);
    // Lists the folder again, keeping the selection by name.
    void refresh();

    // -1 for none.
    int selected() const { return _selected; }
    // Writing takes the entry's name, to replace it; loading takes the entry.
    void select(int row);

    QString name() const { return _name; }
    // What the player typed; selects the entry of that name, if any.
    void set_name(const QString& name);

    // The full path to write or load, or empty while the name cannot be
    // used (nothing selected for loading; an empty or refused name).
    QString chosen_path() const;
    // Writing over a file that is already there.
    bool replaces_existing() const;

private:
    void _select_by_name();

    backup_dialogs::Kind _kind;
    QString _folder;
    QList<Entry> _entries;
    int _selected = -1;
    QString _name;
};

}  // namespace ui::backup_picker
