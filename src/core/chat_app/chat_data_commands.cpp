/*
 * Runs commands, given as a name and a JSON argument list, against the open chat, its screen host
 * and the app-wide state. The constructor fills a table with one lambda per command, which unpacks
 * the arguments and wraps the result; call() then goes through that table. Variables, markers,
 * jumps and rollback records go to ChatData, while scene changes, notifications and the reset
 * button go to the host. Only change_scene ends later, through a pending handle that a timer
 * finishes. The three pointers are plain and used unchecked, so their objects have to be alive
 * while commands run.
 */
#include "core/chat_app/chat_data_commands.h"

#include "core/chat_app/chat_activity.h"

#include <QTimer>

#include "core/chat_app/chat_app_global.h"
#include "core/chat_app/chapter_check.h"
#include "core/chat_app/chat_data.h"
#include "core/chat_app/command_args.h"
#include "core/chat_app/command_table.h"
#include "core/chat_app/conversation_host.h"
#include "platform/clock.h"
#include "platform/dev_build.h"
#include "platform/log.h"
#include "platform/paths.h"

using core::command_args::text;
using core::command_args::value;
using dialogue::CommandResult;

ChatDataCommands::ChatDataCommands(ChatData* chat_data, ConversationHost* chat_app_dms, ChatAppGlobal* chat_app_global,
                                   QObject* parent)
    : QObject(parent), _chat_data(chat_data), _chat_app_dms(chat_app_dms), _chat_app_global(chat_app_global) {
    const dialogue::CommandSignatures& signatures = core::command_table::chat_commands();
    // The signature is looked up under the same name the function is registered with, so a command
    // renamed here has to be renamed in chat_commands() too.
    auto add = [&](const QString& name, dialogue::CommandTable::Function function) {
        _commands.add(name, signatures.value(name), std::move(function));
    };
    add("read", [this](const QJsonArray& a) { return CommandResult(read(text(a, 0))); });
    add("exists", [this](const QJsonArray& a) { return CommandResult(exists(text(a, 0))); });
    add("write", [this](const QJsonArray& a) {
        write(text(a, 0), value(a, 1));
        return CommandResult();
    });
    add("init", [this](const QJsonArray& a) {
        init(text(a, 0), value(a, 1));
        return CommandResult();
    });
    add("jump_chapter", [this](const QJsonArray& a) {
        jump_chapter(text(a, 0));
        return CommandResult();
    });
    add("change_scene", [this](const QJsonArray& a) { return CommandResult::later(change_scene(text(a, 0))); });
    add("no_reset_chat_button", [this](const QJsonArray&) {
        no_reset_chat_button();
        return CommandResult();
    });
    add("show_notification", [this](const QJsonArray& a) {
        show_notification(text(a, 0), text(a, 1), text(a, 2));
        return CommandResult();
    });
    add("register_marker", [this](const QJsonArray& a) {
        register_marker(text(a, 0));
        return CommandResult();
    });
    add("rd_add_img", [this](const QJsonArray& a) {
        rd_add_img(text(a, 0), text(a, 1));
        return CommandResult();
    });
    add("on_rollback", [this](const QJsonArray& a) {
        // Without a second argument the list is empty, which on_rollback accepts only for an
        // operation of zero parameters. Its bool is dropped, so a refusal shows in the log and not
        // in the command's result.
        on_rollback(text(a, 0), a.size() > 1 ? a.at(1) : QJsonValue(QJsonArray()));
        return CommandResult();
    });
}

bool ChatDataCommands::has_command(const QString& name) const {
    return _commands.has_command(name);
}

std::optional<dialogue::Arity> ChatDataCommands::arity(const QString& name) const {
    return _commands.arity(name);
}

CommandResult ChatDataCommands::call(const QString& name, const QJsonArray& args) {
    return _commands.call(name, args);
}

// An unset key and a key holding null both give null here; a caller that must tell them apart asks
// exists().
QJsonValue ChatDataCommands::read(const QString& key) {
    const auto found = _chat_data->data_state.constFind(key);
    if (found == _chat_data->data_state.constEnd()) {
        platform::log::info(QStringLiteral("returning null from read mutation - key ") + key +
                            QStringLiteral(" hasn't been set yet."));
        return QJsonValue();
    }
    return found.value();
}

bool ChatDataCommands::exists(const QString& key) const {
    return _chat_data->data_state.contains(key);
}

void ChatDataCommands::write(const QString& key, const QJsonValue& value) {
    // JSON has no undefined, so a value left out is stored as null.
    _chat_data->set_data(key, value.isUndefined() ? QJsonValue() : value);
}

// Only a key's presence counts, not its value: after write("gold", 0), init("gold", 5) leaves 0,
// and a key holding null is left alone as well.
void ChatDataCommands::init(const QString& key, const QJsonValue& value) {
    if (!exists(key))
        write(key, value);
}

void ChatDataCommands::jump_chapter(const QString& filepath) {
    // A jump to a script that cannot load would leave the chat on an empty
    // script; staying put keeps what the player has read and lets the chat end.
    if (const QString problem = core::chapter_check::problem(filepath, platform::paths::asset_root());
        !problem.isEmpty()) {
        platform::log::error(QStringLiteral("jump_chapter in ") + _chat_data->dialogue_file + QStringLiteral(": ") +
                             problem + QStringLiteral("; the chat stays where it is"));
        return;
    }
    _chat_data->jump_dialogue(filepath);
}

std::shared_ptr<dialogue::PendingCommand> ChatDataCommands::change_scene(const QString& scene_path) {
    auto pending = std::make_shared<dialogue::PendingCommand>();
    // The save comes before the timer starts, so it is done by the time the screen switches. The
    // host may have no chat open, and then there is nothing to save.
    if (ChatData* open = _chat_app_dms->chat_data())
        open->save_to_file();
    // Tied to this object: if the conversation goes away first, the switch it
    // asked for goes with it.
    QTimer::singleShot(platform::clock::timer_ms(CHANGE_SCENE_WAIT), this, [this, pending, scene_path] {
        // The lambda holds its own copies of the path and the handle, as change_scene() has
        // returned by now. When this object is destroyed before the timer fires, finish() is not
        // called from here, so a waiter cannot count on it.
        _chat_app_dms->change_scene(scene_path);
        pending->finish();
    });
    return pending;
}

void ChatDataCommands::no_reset_chat_button() {
    _chat_app_dms->set_reset_button_at_end(false);
}

void ChatDataCommands::show_notification(const QString& text, const QString& icon_path, const QString& scene_target) {
    // The chat a notification names has something new, tapped or not.
    static const QString chat_target = QStringLiteral("chatapp:");
    // The rest of the target is normalised to the chat's key: "chatapp: Anna" loses its first 8
    // characters, then the space, and becomes "anna".
    if (scene_target.startsWith(chat_target))
        core::chat_activity::mark_new(scene_target.mid(chat_target.size()).trimmed().toLower());
    _chat_app_dms->show_notification(text, icon_path, scene_target);
}

void ChatDataCommands::register_marker(const QString& marker_name) {
    _chat_data->set_history_marker(marker_name);
}

void ChatDataCommands::rd_add_img(const QString& chat_name, const QString& media_path) {
    // On the profile at once; off again when the player jumps back past here.
    _chat_app_global->rd_add_img_permanent(chat_name, media_path);
    // The undo step takes the same two arguments as the add. It passes the checks in on_rollback
    // like any script's request, so rollback_operations() has to list this name with a count of 2.
    on_rollback(QStringLiteral("rd_remove_img_permanent"), QJsonArray{chat_name, media_path});
}

// Name and argument count are checked when the action is recorded, so a mistake shows up at the
// command that made it and not at some later jump back. A refused action leaves the history
// untouched.
bool ChatDataCommands::on_rollback(const QString& function, const QJsonValue& args) {
    const auto allowed = ChatAppGlobal::rollback_operations().constFind(function);
    if (allowed == ChatAppGlobal::rollback_operations().constEnd()) {
        const QString text = QStringLiteral("function ") + function + QStringLiteral(" not allowed for on_rollback!");
        platform::log::error(text);
        platform::dev_assert(false, text);
        return false;
    }
    // Arguments that are not a list cannot be spread over the operation's
    // parameters; they count as the wrong number.
    if (!args.isArray() || args.toArray().size() != allowed.value()) {
        const QString text =
            QStringLiteral("function %1 expects %2 arguments!").arg(function, QString::number(allowed.value()));
        platform::log::error(text);
        platform::dev_assert(false, text);
        return false;
    }
    _chat_data->add_on_rollback(function, args.toArray());
    return true;
}
