#pragma once

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "dialogue/dialogue_script.h"

// Watches the scripts of an open chat so a developer build can reload them
// while a writer edits. Editors that save by writing a new file and renaming
// it over the old one replace the watched file; the watcher then follows the
// new one (it watches the folders as well). A change is looked at once the
// files have been quiet for a moment, and only a change of the text counts:
// the new text is parsed as the game parses it, and either signal comes once.
class ScriptWatcher : public QObject {
    Q_OBJECT

public:
    // How long the files must be quiet before they are read.
    static constexpr double SETTLE_SECONDS = 0.15;

    explicit ScriptWatcher(QObject* parent = nullptr);

    // Full asset paths; replaces what was watched before. Paths that resolve
    // to no file under the asset root are left out.
    void watch(const QStringList& asset_paths);
    QStringList watched() const { return _files.values(); }

signals:
    // The text changed and parses: `script` is ready to use.
    void script_changed(const QString& asset_path, dialogue::ScriptPtr script);
    // The text changed and has errors: `script` holds the diagnostics only.
    void script_broken(const QString& asset_path, dialogue::ScriptPtr script);

private:
    void _schedule();
    void _check();

    QFileSystemWatcher _watcher;
    QTimer _settle;
    QHash<QString, QString> _files;     // resolved file -> asset path
    QHash<QString, QByteArray> _texts;  // resolved file -> last text seen
};
