#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/chat_app/conversation_controller.h"
#include "core/chat_app/conversation_view.h"
#include "dialogue/dialogue.h"
#include "platform/screen.h"
#include "platform/task.h"
#include "ui/chat_app/chat_app_dm_interface.h"
#include "ui/chat_app/dm_choices.h"
#include "ui/chat_app/dm_scroll_container.h"

class ChatAppGlobal;
class ChatData;
class ChatDataCommands;
class GalleryGlobal;
class LiveReload;
class MediaViewer;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTimer;
class Services;
class dm_jump_popup;
class msg_bubble_generic;
class notification_popup;
class TypingBubble;
class ResetPopup;

// The conversation screen of one chat: the widgets, keys and popups around a
// ConversationController, which holds the conversation's state machine. The
// screen builds and windows the bubbles the controller asks for, shows its
// panel states, runs its timer and measures what only a laid-out screen can;
// everything it is asked by the player it forwards. It saves the chat whenever
// it goes away or the game is paused or closed.
class ChatAppDM : public platform::Screen,
                  public ConversationView,
                  public ChatAppDMInterface,
                  public dm_scroll_container::Host {
    Q_OBJECT

public:
    static constexpr int INITIAL_BUBBLE_COUNT = ConversationController::INITIAL_BUBBLE_COUNT;
    static constexpr double SKIP_MODE_DELAY = ConversationController::SKIP_MODE_DELAY;
    static constexpr double CHAPTER_JUMP_DELAY = ConversationController::CHAPTER_JUMP_DELAY;
    static constexpr double PREPEND_CORRECTION_WAIT = 0.0001;
    static constexpr double JUMP_BACK_LONG_PRESS = 0.8;

    explicit ChatAppDM(Services& services, QWidget* parent = nullptr);
    ~ChatAppDM() override;

    // Opens `new_chat_name`; `new_dialogue_path` (a full asset path) is the
    // script a new or reset chat starts with.
    virtual void initialize(const QString& new_chat_name, const QString& new_dialogue_path = QString());

    ConversationController& controller() { return *_controller; }

    platform::Task<> advance() { return _controller->advance(); }
    platform::Task<> show_buttons() { return _controller->show_buttons(); }
    void roll_back_to_history_index(int rollback_index) override;
    void roll_back_to_previous_history_index() { _controller->roll_back_to_previous_history_index(); }
    void roll_back_to_last_choice() { _controller->roll_back_to_last_choice(); }
    void load_last_bubbles() { _controller->load_last_bubbles(); }
    void load_bubble_from_history_index(int index, bool prepend_instead_of_append = false) override;
    msg_bubble_generic* append_bubble(const QString& text, const QString& speaker, int history_index = -1,
                                      bool scroll = true);
    msg_bubble_generic* prepend_bubble(const QString& text, const QString& speaker, int history_index = -1);
    platform::Task<bool> should_pause_auto_advance_due_to_ui_fill();

    ChatData* chat_data() { return _controller->chat_data(); }
    // ConversationView, for the controller.
    void add_bubble(const QString& text, const QString& speaker, int history_index, Placement placement) override;
    void remove_bubbles_from(int history_index) override;
    void clear_bubbles() override;
    std::optional<ShownBubble> newest_bubble() const override;
    void scroll_to_end() override;
    void show_disabled_panel() override { _show_choices(dm_choices::DISABLED); }
    void show_advance_control() override { _show_choices(dm_choices::ADVANCE); }
    void show_responses(const QStringList& texts) override { _show_choices(static_cast<int>(texts.size()), texts); }
    void show_reset_control() override { _show_choices(dm_choices::RESET); }
    void show_typing(const QString& speaker) override;
    void show_blocked_hint() override;
    void start_autoadvance(double seconds) override;
    void stop_autoadvance() override;
    bool autoadvance_running() const override;
    platform::Task<bool> screen_filled_since(int last_manual_advance_history_index) override;
    platform::Task<> pause(double seconds) override;
    void show_read_only_notice(ReadOnly why) override;
    void show_notification(const QString& text, const QString& icon_path, const QString& scene_target) override;
    void change_scene(const QString& scene_path) override;
    // ChatAppDMInterface, for the widgets.
    void save_chat() override;
    void save_chat_and_wait();
    void open_chat(const QString& chat_name) override;
    // dm_scroll_container::Host.
    const ChatHistory& windowed_history() const override;
    bool keep_unloaded_bubble(QWidget* bubble) override;

    // The input actions, in the order in which they are tried.
    enum class Action {
        ADVANCE,
        CHOICE_1,
        CHOICE_2,
        CHOICE_3,
        CHOICE_4,
        CHOICE_5,
        CHOICE_6,
        JUMP_BACK,
        RESET_CHAT,
        TOGGLE_SKIP
    };
    // Runs the action if its condition holds; true when it ran.
    bool trigger_action(Action action);

private:
    Services& _services;
    ConversationController* _controller;

public:
    // What the choices panel shows (a dm_choices::State or a number of
    // responses); none before the first decision.
    std::optional<int> choices_state() const { return _choices_state; }
    dm_scroll_container* scroll_container() const { return _scroll; }
    dm_choices* choices() const { return _choices; }
    QTimer* autoadvance_timer() const { return _autoadvance_timer; }
    QPushButton* skip_mode_button() const { return _skip_mode_button; }
    QPushButton* jump_back_button() const { return _jump_back_button; }
    ResetPopup* reset_popup_widget() const { return _reset_popup; }
    dm_jump_popup* jump_popup() const { return _jump_popup; }
    notification_popup* notification_popup_widget() const { return _notification_popup; }
    MediaViewer* media_viewer() const { return _media_viewer; }
    QLabel* character_name_label() const { return _character_name; }
    // "typing...", "online", "last seen 14:05" under a one-to-one chat's name.
    QLabel* presence_label() const { return _presence; }
    dialogue::DialogueRuntime& runtime() { return _controller->runtime(); }
    // True once the chat's script has arrived and the conversation went on.
    bool resumed() const { return _controller->resumed(); }
    // A script the chat needs could not be read: the history is shown as it
    // stands, nothing moves it and, when it was so from the opening, nothing
    // is saved over the chat's file.
    bool read_only() const { return _controller->read_only(); }
    msg_bubble_generic* read_only_notice() const { return _read_only_notice; }

    // A game closed or sent to the background may be ended any moment after:
    // the chat is on disk before these return.
    void on_close_request() override { save_chat_and_wait(); }
    void on_app_paused() override { save_chat_and_wait(); }
    void on_screen_exited() override { save_chat(); }
    void on_screen_entered() override;

signals:
    // The script arrived and the conversation goes on (tests, timing).
    void chat_resumed();
    // Each state the choices panel is put in, and each auto-advance wait in
    // game seconds, so that tests can follow the conversation's pace.
    void choices_shown(int amount);
    void autoadvance_started(double seconds);

protected:
    virtual void _on_leave_pressed();

    void keyPressEvent(QKeyEvent* event) override;
    // Tab goes through the messages on screen, top to bottom, then the
    // answers under them; Shift+Tab the other way, answers first; past
    // either end the chat has the keys again. A focused message takes Return
    // or Space as a tap, a focused answer as a press; Escape gives the keys back.
    bool focusNextPrevChild(bool next) override;
    void changeEvent(QEvent* event) override;
    // The heading; the creator app's conversation names its creator its own way.
    virtual QString _character_display_name() const;
    QLabel* _title_label() const { return _character_name; }
    Services& services() const { return _services; }

private:
    void _on_reply_pressed(int id = 0);
    void _on_skip_mode_button_toggled(bool toggled_on);
    void _on_jump_back_button_pressed();
    void _on_jump_back_button_long_press();
    void _hide_typing();
    void _show_choices(int amount, const QStringList& texts = {});
    void _build_ui();
    void _retranslate();
    msg_bubble_generic* _make_bubble(const QString& text, const QString& speaker, int history_index,
                                     bool async_loading);
    void _set_profile_picture(const QString& image_path);
    // The time, day divider and "Seen" of the bubble at `position` of the
    // list, from its neighbours there (or, at the ends of the window, the
    // history's entries beyond them).
    void _decorate(int position);
    void _decorate_all();
    void _update_seen();
    void _update_presence();
    void _apply_header_metrics();
    // The phone's sound for a line that has just arrived.
    void _sound_for(const msg_bubble_generic* arrived);

    // Text bubbles the windowing unloaded, hidden in the list until the
    // next entry of their kind needs a bubble.
    static constexpr int MAX_SPARE_BUBBLES = 64;
    QList<QPointer<msg_bubble_generic>> _spare_bubbles;

    std::optional<int> _choices_state;
    qint64 _open_started_us = 0;

    dm_scroll_container* _scroll = nullptr;
    bool _following_end = true;
    dm_choices* _choices = nullptr;
    QLabel* _character_name = nullptr;
    QLabel* _presence = nullptr;
    bool _typing_shown = false;
    // The player's reply the character started typing after, and when.
    int _typing_after_reply = -1;
    qint64 _typing_started_at = 0;
    QPointer<msg_bubble_generic> _seen_bubble;
    // Each group speaker's picture from the roster, looked up once a chat.
    QHash<QString, QString> _speaker_pictures;
    QLabel* _profile_picture = nullptr;
    QImage _profile_image;
    QHBoxLayout* _header_row = nullptr;
    QPushButton* _leave_button = nullptr;
    QPushButton* _skip_mode_button = nullptr;
    QPushButton* _jump_back_button = nullptr;
    QTimer* _autoadvance_timer = nullptr;
    QTimer* _long_press_timer = nullptr;
    ResetPopup* _reset_popup = nullptr;
    dm_jump_popup* _jump_popup = nullptr;
    notification_popup* _notification_popup = nullptr;
    TypingBubble* _typing = nullptr;
    TypingBubble* _typing_inline = nullptr;
    LiveReload* _live_reload = nullptr;  // developer builds only
    MediaViewer* _media_viewer = nullptr;
    msg_bubble_generic* _read_only_notice = nullptr;
    ReadOnly _read_only_reason = ReadOnly::SCRIPT_UNREADABLE;
};
