/*
 * Stands in for the chat screen in controller tests: calls that change the screen leave a trace in
 * public fields, which a test reads afterwards. Bubbles are kept as a live picture of the
 * conversation, while panels, timers, pauses and typing are logs that grow with repeated calls.
 * The current panel is therefore the last entry of its log. What the view answers back comes from
 * the same fields, so a test steers the controller by setting them.
 */
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>

#include "core/chat_app/conversation_view.h"

// The choice panel as the recorder writes it down.
constexpr int RESET = -2;
// Negative codes cannot clash with the entries show_responses adds, which are the number of texts
// offered.
constexpr int DISABLED = -1;
constexpr int ADVANCE = 0;

// Writes down what the controller asks of its screen. Its timer only runs
// when the test fires it, its pauses end at once, and it answers the fill test
// with whatever the test has set.
class RecordingView : public ConversationView {
public:
    struct Bubble {
        QString text;
        QString speaker;
        int history_index;
    };

    void add_bubble(const QString& text, const QString& speaker, int history_index, Placement placement) override {
        if (placement == Placement::HISTORY_TOP)
            bubbles.push_front({text, speaker, history_index});
        else
            bubbles.push_back({text, speaker, history_index});
    }
    void remove_bubbles_from(int history_index) override {
        // Stops at the first smaller index from the back, so it relies on indexes rising from
        // front to back. With 3, 4, 5 and an argument of 4, only 3 stays.
        while (!bubbles.empty() && bubbles.back().history_index >= history_index)
            bubbles.pop_back();
    }
    void clear_bubbles() override { bubbles.clear(); }
    std::optional<ShownBubble> newest_bubble() const override {
        if (bubbles.empty())
            return std::nullopt;
        // Lower-casing lets both "Player" and "player" count as the player's own bubble.
        return ShownBubble{bubbles.back().history_index, bubbles.back().speaker.toLower() == u"player"};
    }
    void scroll_to_end() override {}
    void show_disabled_panel() override { panels.append(DISABLED); }
    void show_advance_control() override { panels.append(ADVANCE); }
    void show_responses(const QStringList& texts) override {
        panels.append(static_cast<int>(texts.size()));
        responses = texts;
    }
    void show_reset_control() override { panels.append(RESET); }
    void start_autoadvance(double seconds) override {
        timers.append(seconds);
        timer_running = true;
    }
    // Only the flag drops; the lengths asked for stay in the log.
    void stop_autoadvance() override { timer_running = false; }
    bool autoadvance_running() const override { return timer_running; }
    platform::Task<bool> screen_filled_since(int) override { co_return filled; }
    platform::Task<> pause(double seconds) override {
        pauses.append(seconds);
        co_return;
    }
    void show_typing(const QString& speaker) override { typing.append(speaker); }
    void show_blocked_hint() override { ++blocked_hints; }
    void show_read_only_notice(ReadOnly why) override {
        notice_shown = true;
        read_only_reason = why;
    }
    void show_notification(const QString& text, const QString&, const QString&) override { notifications.append(text); }
    void change_scene(const QString& scene_path) override { scenes.append(scene_path); }

    QStringList texts() const {
        QStringList out;
        for (const Bubble& b : bubbles)
            out.append(b.text);
        return out;
    }
    // -99 is no panel code, so a test can tell "nothing asked for yet" from a disabled panel.
    int panel() const { return panels.isEmpty() ? -99 : panels.last(); }

    std::deque<Bubble> bubbles;
    QList<int> panels;
    QStringList responses;
    QList<double> timers;
    QList<double> pauses;
    bool timer_running = false;
    bool filled = false;
    bool notice_shown = false;
    std::optional<ReadOnly> read_only_reason;
    QStringList notifications;
    QStringList scenes;
    QStringList typing;
    int blocked_hints = 0;
};
