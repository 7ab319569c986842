/*
 * Connects a script watcher to an open chat. A change that parses goes to the controller as a
 * reload and ends in a short notice; one with errors goes to the log and a notice and leaves the
 * chat's script alone. The list of watched scripts is worked out from the chat's current dialogue
 * file and the jumps in its history, and again after each reload and whenever the chat signals a
 * new dialogue file.
 */
#include "core/chat_app/live_reload.h"

#include "core/chat_app/chat_data.h"
#include "core/chat_app/conversation_controller.h"
#include "platform/log.h"

LiveReload::LiveReload(ConversationController& controller, ChatData* chat, Notice notice, QObject* parent)
    : QObject(parent), _controller(controller), _chat(chat), _notice(std::move(notice)) {
    connect(&_watcher, &ScriptWatcher::script_changed, this,
            [this](const QString& asset_path, const dialogue::ScriptPtr&) { _on_changed(asset_path); });
    connect(&_watcher, &ScriptWatcher::script_broken, this, &LiveReload::_on_broken);
    connect(_chat, &ChatData::dialogue_file_changed, this, &LiveReload::_rewatch);
    _rewatch();
}

QStringList LiveReload::scripts() const {
    // The contains check below keeps each path once: a chat that jumped from a to b and back to a
    // gives a, b.
    QStringList files{_chat->dialogue_file};
    const ChatHistory& history = _chat->history;
    for (qsizetype i = 0; i < history.size(); ++i) {
        if (history.type(i) != ChatData::JUMP_DIALOGUE)
            continue;
        // A jump's text is the script it left, its file the one it led to.
        for (const QString& file : {history.text(i), history.file(i)}) {
            if (!file.isEmpty() && !files.contains(file))
                files.append(file);
        }
    }
    return files;
}

void LiveReload::_rewatch() {
    _watcher.watch(scripts());
}

void LiveReload::_on_changed(const QString& asset_path) {
    platform::log::info(QStringLiteral("live reload: ") + asset_path + QStringLiteral(" changed; reloading the chat"));
    _controller.reload_scripts();
    // The reload checks the history against the new text, so the jumps that scripts() reads may
    // differ afterwards.
    _rewatch();
    if (_notice)
        _notice(tr("script reloaded"));
}

void LiveReload::_on_broken(const QString& asset_path, const dialogue::ScriptPtr& script) {
    platform::log::error(QStringLiteral("live reload: ") + asset_path +
                         QStringLiteral(" has errors; the chat keeps the script it has"));
    for (const dialogue::Diagnostic& d : script->diagnostics())
        platform::log::write(
            d.severity == dialogue::Severity::Error ? platform::log::Level::Error : platform::log::Level::Warning,
            d.to_string());
    // Warnings are passed over: with a warning first and an error second, the notice shows the
    // error.
    for (const dialogue::Diagnostic& d : script->diagnostics()) {
        if (d.severity == dialogue::Severity::Error && _notice) {
            _notice(d.to_string());
            break;
        }
    }
}
