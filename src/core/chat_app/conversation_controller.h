#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "core/chat_app/conversation_host.h"
#include "core/chat_app/conversation_view.h"
#include "dialogue/dialogue.h"
#include "platform/task.h"

class ChatAppGlobal;
class ChatData;
class ChatDataCommands;
class GalleryGlobal;
namespace platform {
class TaskScope;
}

// The state machine of one open chat. It walks the chat's script line by line
// through the dialogue runtime, turns every line into a history entry and a
// bubble of its view, decides after each line whether to wait for the player
// or to go on by itself, takes replies, skips seen lines on request, rolls
// back to the last choice or a tapped message, follows chapter jumps, and
// checks the history against the present script whenever it builds a bubble.
//
// Several steps wait (the script's load, the runtime, the view's timer and
// measurements); each checks afterwards that the chat still stands where it
// stood, so that overlapping advances and rollbacks never show a line twice
// or lose one. Its waits run in the scope it is given, which its owner
// destroys before it.
//
// A script that cannot be read (errors, or missing) must not judge the
// history: the chat turns read-only, shows what it has and moves no more.
class ConversationController : public QObject, public ConversationHost {
    Q_OBJECT

public:
    static constexpr int INITIAL_BUBBLE_COUNT = 20;
    static constexpr double SKIP_MODE_DELAY = 0.02;
    static constexpr double SKIP_CATCH_UP_DELAY = 0.001;
    static constexpr double CHAPTER_JUMP_DELAY = 0.2;

    // How the chat's script arrives in the background; tests hand it over at once.
    using ScriptLoader = std::function<platform::Task<dialogue::ScriptPtr>(const QString& path)>;

    ConversationController(ConversationView& view, platform::TaskScope& scope, ChatAppGlobal* global,
                           GalleryGlobal* gallery, QObject* parent = nullptr);
    ~ConversationController() override;

    void set_script_loader(ScriptLoader loader) { _loader = std::move(loader); }

    // Opens the chat: loads its file, rebuilds the last bubbles (checking each
    // entry against its script) and goes on once the script has arrived.
    // `new_dialogue_path` is the script of a new or reset chat.
    void open(const QString& chat_name, const QString& new_dialogue_path);
    // The chat's scripts changed on disk (a writer saved them): forgets the
    // loaded ones and checks the history again as an opening does.
    void reload_scripts();

    platform::Task<> advance();
    platform::Task<> show_buttons();
    // Goes back to just before entry `rollback_index`, or to just after the
    // chat's past when that is further back.
    void roll_back_to_history_index(int rollback_index);
    // Whether a tapped message may be gone back to: not one of the chat's past.
    bool can_roll_back_to(int history_index) const;
    void roll_back_to_previous_history_index();
    void roll_back_to_last_choice();
    void load_last_bubbles();
    void load_bubble_from_history_index(int index, bool prepend_instead_of_append = false);

    // The player's input. `id` 0 is the advance control, 1 to 6 a response.
    void reply(int id);
    void set_skip_mode(bool toggled_on);
    // The jump-back control: back to the last choice (or the start).
    void jump_back();
    // Restarts the chat from its first line (the confirmed reset question).
    void restart() { roll_back_to_history_index(0); }
    void on_autoadvance_timeout();

    // Whether the reply `id` can be taken now.
    bool can_reply(int id) const;
    // Writes the chat, unless it was found unreadable at opening.
    void save();

    // ConversationHost, for the chat's commands.
    ChatData* chat_data() override { return _chat_data; }
    void set_reset_button_at_end(bool enabled) override { reset_button_at_end = enabled; }
    void show_notification(const QString& text, const QString& icon_path, const QString& scene_target) override;
    void change_scene(const QString& scene_path) override;

    ChatDataCommands* chat_data_commands = nullptr;
    dialogue::CommandObjects command_objects;
    dialogue::ScriptPtr dialogue_resource;
    QHash<QString, dialogue::ScriptPtr> dialogue_resources_cache;
    std::optional<dialogue::LineRecord> dialogue_line;
    bool is_group_chat = false;
    bool is_dev_build = false;
    bool auto_advance_enabled = true;
    double auto_advance_text_speed = 0.02;
    double auto_advance_bubble_pause = 0.25;
    double auto_advance_min_wait = 0.5;
    int last_manual_advance_history_index = -1;
    bool skip_mode_enabled = false;
    bool skip_flow = false;
    bool reset_button_at_end = true;
    bool should_abort_loading_bubbles = false;

    dialogue::DialogueRuntime& runtime() { return _runtime; }
    bool resumed() const { return _resumed; }
    bool read_only() const { return _read_only; }

signals:
    // The script arrived and the conversation goes on.
    void chat_resumed();

private:
    void _on_dialogue_file_changed(const QString& new_dialogue_filepath);
    void _on_dialogue_ended(const dialogue::ScriptPtr& script);
    platform::Task<> _load_and_resume();
    platform::Task<> _reply(int id);
    platform::Task<> _end_of_script();
    platform::Task<> _show_line(std::optional<dialogue::LineRecord> line);
    platform::Task<std::optional<dialogue::LineRecord>> _next_line(const QString& id, dialogue::Mode mode);
    void _spawn_advance();
    dialogue::ScriptPtr _script(const QString& path);
    bool _step_is_seen() const;
    bool _window_reaches_end();
    bool _guard_unreadable(const dialogue::ScriptPtr& script, const QString& file);
    void _enter_read_only(const dialogue::ScriptPtr& script, const QString& file);
    void _enter_read_only(ConversationView::ReadOnly why);
    // Writes the script's past into a chat opened for the first time.
    void _write_backlog();
    void _load_backlog_bubble(int index, bool prepend);
    void _load_bubble_as_recorded(int type, const QString& tr_key, int index, bool prepend);
    void _add_bubble(const QString& text, const QString& speaker, int index, bool prepend);
    void _show_typing_for(const dialogue::LineRecord& line);

    // Every step that waits notes where the chat stood and drops its result
    // if a chapter jump, another advance or a rollback has moved it since.
    struct Position {
        QString file;
        QString id;
        bool operator==(const Position&) const = default;
    };
    Position _position() const;
    bool _moved_from(const Position& position) const;

    // Where the chat ended: the script's end signal comes queued, and a
    // rollback or a chapter jump may have moved the chat on before it lands.
    struct Place {
        QString file;
        QString id;
        qsizetype history = -1;
        bool operator==(const Place&) const = default;
    };
    Place _place() const;

    ConversationView& _view;
    platform::TaskScope& _scope;
    ChatData* _chat_data;
    ChatAppGlobal* _global;
    GalleryGlobal* _gallery;
    dialogue::DialogueRuntime _runtime;
    ScriptLoader _loader;
    std::optional<Place> _end_reached_at;
    bool _resumed = false;
    bool _read_only = false;
    bool _save_blocked = false;
};
