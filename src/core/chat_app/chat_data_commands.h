#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include "dialogue/command_object.h"

class ChatAppGlobal;
class ChatData;
class ConversationHost;

// The commands that act on the open chat: its variables, chapter jumps,
// markers, rollback actions, screen switches and notifications. One per open
// conversation, made by its controller and ended with it. What goes through the
// chat is recorded in its undo history.
class ChatDataCommands : public QObject, public dialogue::CommandObject {
    Q_OBJECT

public:
    ChatDataCommands(ChatData* chat_data, ConversationHost* chat_app_dms, ChatAppGlobal* chat_app_global,
                     QObject* parent = nullptr);

    QJsonValue read(const QString& key);
    bool exists(const QString& key) const;
    void write(const QString& key, const QJsonValue& value);
    void init(const QString& key, const QJsonValue& value);
    void jump_chapter(const QString& filepath);
    // Saves the chat, waits a moment and has the screen switch; the returned
    // handle finishes once the switch has been asked for.
    std::shared_ptr<dialogue::PendingCommand> change_scene(const QString& scene_path);
    void no_reset_chat_button();
    void show_notification(const QString& text, const QString& icon_path = {}, const QString& scene_target = {});
    void register_marker(const QString& marker_name = {});
    void rd_add_img(const QString& chat_name, const QString& media_path);
    // Records `function` to run with `args` when the player jumps back past
    // this point; only the operations of ChatAppGlobal::rollback_operations,
    // each with its exact number of arguments. False when refused.
    bool on_rollback(const QString& function, const QJsonValue& args = QJsonArray());

    static constexpr double CHANGE_SCENE_WAIT = 0.0001;

    bool has_command(const QString& name) const override;
    std::optional<dialogue::Arity> arity(const QString& name) const override;
    dialogue::CommandResult call(const QString& name, const QJsonArray& args) override;

private:
    ChatData* _chat_data;
    ConversationHost* _chat_app_dms;
    ChatAppGlobal* _chat_app_global;
    dialogue::CommandTable _commands;
};
