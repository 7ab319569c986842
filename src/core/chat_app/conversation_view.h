#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "platform/task.h"

// What the conversation controller needs of the screen that shows it: a list
// of bubbles, the choices panel, one auto-advance timer, and two measurements
// that only a laid-out screen can give. The conversation screen implements it;
// tests put a recorder in its place and drive the controller without a display.
//
// New presentation (a typing bubble, an end-of-chapter marker) belongs here as
// further calls with a default that does nothing, so that existing views and
// recorders keep compiling.
class ConversationView {
public:
    virtual ~ConversationView() = default;

    enum class Placement {
        LIVE,         // a line shown now: at the end, scrolled to, its picture loaded at once
        HISTORY_END,  // rebuilt from history at the end, picture in the background
        HISTORY_TOP,  // rebuilt from history above the others, the view holding still
    };
    // `speaker` as the script names it; `history_index` is the entry it shows.
    virtual void add_bubble(const QString& text, const QString& speaker, int history_index, Placement placement) = 0;
    // From the newest bubble back, removes each one that shows `history_index`
    // or a later entry; stops at the first earlier one.
    virtual void remove_bubbles_from(int history_index) = 0;
    virtual void clear_bubbles() = 0;
    struct ShownBubble {
        int history_index = -1;
        bool is_player = false;
    };
    // None while the list is empty.
    virtual std::optional<ShownBubble> newest_bubble() const = 0;
    virtual void scroll_to_end() = 0;

    // The choices panel.
    virtual void show_disabled_panel() = 0;
    virtual void show_advance_control() = 0;
    virtual void show_responses(const QStringList& texts) = 0;
    virtual void show_reset_control() = 0;

    // The one-shot auto-advance timer; its expiry calls the controller's
    // on_autoadvance_timeout. Starting it again restarts it.
    virtual void start_autoadvance(double seconds) = 0;
    virtual void stop_autoadvance() = 0;
    virtual bool autoadvance_running() const = 0;

    // Whether the bubbles that came after `last_manual_advance_history_index`
    // no longer fit on the screen (with no player bubble among them), measured
    // once the screen has laid them out.
    virtual platform::Task<bool> screen_filled_since(int last_manual_advance_history_index) = 0;
    // The pause after the player's reply bubble, before the next line.
    virtual platform::Task<> pause(double seconds) = 0;

    // The character is typing the line that comes next: the typing bubble
    // shows until the next bubble or panel change. `speaker` is the line's
    // speaker as the script names it, empty where no name is shown.
    virtual void show_typing(const QString& speaker) { (void)speaker; }
    // The chat waits for another chat: the waiting panel says so.
    virtual void show_blocked_hint() {}

    // Why a chat is only shown and never changed or saved.
    enum class ReadOnly {
        // Its script cannot be read; the history is shown as saved.
        SCRIPT_UNREADABLE,
        // Its save file is larger than the game opens; it is kept as it is.
        CHAT_TOO_LARGE,
    };
    virtual void show_read_only_notice(ReadOnly why) = 0;

    // For the chat's commands.
    virtual void show_notification(const QString& text, const QString& icon_path, const QString& scene_target) = 0;
    virtual void change_scene(const QString& scene_path) = 0;
};
