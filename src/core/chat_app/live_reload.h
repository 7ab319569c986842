#pragma once

#include <QObject>
#include <QString>

#include <functional>

#include "core/chat_app/script_watcher.h"

class ChatData;
class ConversationController;

// Live reload of an open chat for developer builds: when a writer saves one
// of the chat's scripts and it parses, the controller reloads it in place (the
// history is checked against the new text as when the chat opens, so the
// lines whose ids did not change keep their place) and a short notice says
// so. A text with errors reloads nothing: the notice shows the first
// diagnostic and the log has them all.
class LiveReload : public QObject {
    Q_OBJECT

public:
    using Notice = std::function<void(const QString& text)>;

    // `controller` and `chat` outlive this object.
    LiveReload(ConversationController& controller, ChatData* chat, Notice notice, QObject* parent = nullptr);

    // The chat's scripts: the one it stands in and those its history passed.
    QStringList scripts() const;
    const ScriptWatcher& watcher() const { return _watcher; }

private:
    void _rewatch();
    void _on_changed(const QString& asset_path);
    void _on_broken(const QString& asset_path, const dialogue::ScriptPtr& script);

    ConversationController& _controller;
    ChatData* _chat;
    Notice _notice;
    ScriptWatcher _watcher;
};
