/*
 * Holds the picker's state without any widgets: the archives of a folder, a name and the selected
 * row. A new folder or name leads to a fresh search for the row by name, which keeps the two in
 * step. When loading, the row decides the path; when writing, the name does.
 */
#include "ui/reset/backup_picker_model.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include "core/save/backup_manager.h"

namespace ui::backup_picker {

namespace {

using backup_dialogs::Kind;

// Text before the known prefix is allowed. Digits such as 99999999-9999 match but make no valid
// date, so the caller falls back to the file's time.
QDateTime stamp_date(const QString& name) {
    static const QRegularExpression stamp(
        QStringLiteral(R"((?:ZEL-Phone-backup-|ZEL-Phone-logs-)(\d{8}-\d{4})\.(?:zelbckp|zip)$)"));
    const QRegularExpressionMatch match = stamp.match(name);
    if (!match.hasMatch())
        return {};
    return QDateTime::fromString(match.captured(1), QStringLiteral("yyyyMMdd-HHmm"));
}

// Without separators a name can't lead out of the folder; names with a leading dot wouldn't be
// listed.
bool usable_name(const QString& name) {
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\'));
}

}  // namespace

QString ending_for(Kind kind) {
    return kind == Kind::ExportLogs ? QStringLiteral(".zip") : BackupManager::BACKUP_EXTENSION;
}

QList<Entry> list_archives(const QString& dir, const QString& ending) {
    QList<Entry> entries;
    const QFileInfoList files = QDir(dir).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        if (!file.fileName().endsWith(ending) || file.fileName().startsWith(QLatin1Char('.')))
            continue;
        const QDateTime stamped = stamp_date(file.fileName());
        entries.append(
            {file.fileName(), file.filePath(), stamped.isValid() ? stamped : file.lastModified(), file.size()});
    }
    // Stable, so archives with equal dates stay in name order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.date > b.date; });
    return entries;
}

Model::Model(Kind kind, const QString& folder, const QString& proposed)
    : _kind(kind), _folder(folder), _name(proposed) {
    refresh();
}

void Model::set_folder(const QString& folder) {
    _folder = folder;
    if (!writes())
        _name = BackupManager::newest_backup_name(folder);
    refresh();
}

void Model::refresh() {
    _entries = list_archives(_folder, ending_for(_kind));
    _select_by_name();
}

void Model::select(int row) {
    if (row < 0 || row >= _entries.size()) {
        _selected = -1;
        // When writing, the typed name survives losing its row.
        if (!writes())
            _name.clear();
        return;
    }
    _selected = row;
    _name = _entries[row].name;
}

void Model::set_name(const QString& name) {
    _name = name;
    _select_by_name();
}

void Model::_select_by_name() {
    _selected = -1;
    for (int row = 0; row < _entries.size(); ++row)
        if (_entries[row].name == _name)
            _selected = row;
}

QString Model::chosen_path() const {
    if (!writes())
        return _selected >= 0 ? _entries[_selected].path : QString();
    QString name = _name.trimmed();
    if (!usable_name(name))
        return {};
    const QString ending = ending_for(_kind);
    // " old " becomes "old.zip" for logs, while "old.zip" stays as it is.
    if (!name.endsWith(ending))
        name += ending;
    return QDir(_folder).filePath(name);
}

bool Model::replaces_existing() const {
    const QString path = chosen_path();
    return writes() && !path.isEmpty() && QFileInfo::exists(path);
}

}  // namespace ui::backup_picker
