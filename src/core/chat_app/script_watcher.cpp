/*
 * Watches script files together with their folders and reports a file once its bytes differ from
 * those last read. Notifications of either kind start the settle timer; when it runs out, each
 * file is read again, the changed ones are parsed, and one signal per file tells whether the new
 * text has errors. The maps of paths and of last texts share their keys, and watch replaces both.
 */
#include "core/chat_app/script_watcher.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>

#include "core/chat_app/command_table.h"
#include "dialogue/parser.h"
#include "platform/clock.h"
#include "platform/paths.h"

namespace {

QByteArray read_bounded(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The extra byte lets a file over the limit be told from one exactly at it, while the read
    // stays bounded.
    return f.read(dialogue::MAX_SCRIPT_BYTES + 1);
}

}  // namespace

ScriptWatcher::ScriptWatcher(QObject* parent) : QObject(parent) {
    _settle.setSingleShot(true);
    connect(&_settle, &QTimer::timeout, this, &ScriptWatcher::_check);
    connect(&_watcher, &QFileSystemWatcher::fileChanged, this, &ScriptWatcher::_schedule);
    connect(&_watcher, &QFileSystemWatcher::directoryChanged, this, &ScriptWatcher::_schedule);
}

void ScriptWatcher::watch(const QStringList& asset_paths) {
    if (!_watcher.files().isEmpty())
        _watcher.removePaths(_watcher.files());
    if (!_watcher.directories().isEmpty())
        _watcher.removePaths(_watcher.directories());
    _files.clear();
    _texts.clear();
    for (const QString& asset_path : asset_paths) {
        const QString file = platform::paths::resolve_asset(asset_path);
        if (file.isEmpty() || !QFileInfo(file).isFile() || _files.contains(file))
            continue;
        _files.insert(file, asset_path);
        // This text is the baseline, so only changes made after this call are reported.
        _texts.insert(file, read_bounded(file));
        _watcher.addPath(file);
        const QString dir = QFileInfo(file).absolutePath();
        if (!_watcher.directories().contains(dir))
            _watcher.addPath(dir);
    }
}

void ScriptWatcher::_schedule() {
    // Starting a running timer restarts it, so a burst of notifications leads to one check after
    // the last of them.
    _settle.start(platform::clock::timer_ms(SETTLE_SECONDS));
}

void ScriptWatcher::_check() {
    dialogue::ParseOptions options;
    options.commands = &core::command_table::game_commands();
    const QStringList watched_files = _watcher.files();
    // Signalled after the look at every file: a receiver may watch other files.
    QList<QPair<QString, dialogue::ScriptPtr>> found;
    for (auto it = _files.cbegin(); it != _files.cend(); ++it) {
        const QString& file = it.key();
        if (!QFileInfo(file).isFile())
            continue;  // mid-rename: the folder's next change brings it back
        // A file replaced by a rename is a new file the watcher does not know.
        if (!watched_files.contains(file))
            _watcher.addPath(file);
        const QByteArray text = read_bounded(file);
        if (text == _texts.value(file))
            continue;
        // Stored whether or not the text parses, so a broken text is reported once and not again
        // until it changes.
        _texts.insert(file, text);
        found.append({it.value(), dialogue::parse_script_utf8(text, it.value(), options)});
    }
    for (const auto& [asset_path, script] : found) {
        if (script->has_errors())
            emit script_broken(asset_path, script);
        else
            emit script_changed(asset_path, script);
    }
}
