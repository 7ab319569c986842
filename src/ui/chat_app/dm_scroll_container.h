#pragma once

#include "core/chat_app/chat_history.h"

#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QScrollArea>

#include <deque>

// The conversation's scroll view. It keeps only a window of the history's
// bubbles alive: every frame it asks its host for the next shown entry when
// the player nears the bottom, for earlier ones when the player nears the top,
// and frees bubbles that have drifted far out of view. It never builds a
// bubble itself; the host hands them back through append_bubble and
// prepend_bubble, each tagged with the history index it shows.
//
// It listens to the frame clock only while something may need windowing: a
// bubble came or went, the offset or size changed, or a drag began or ended.
// A few frames that find nothing to do put it to sleep again, so a still
// conversation takes no frames at all.
class dm_scroll_container : public QScrollArea {
    Q_OBJECT

public:
    // What the windowing needs of the conversation controller.
    class Host {
    public:
        virtual ~Host() = default;
        virtual const ChatHistory& windowed_history() const = 0;
        // Builds the entry's bubble and puts it into the list before it returns;
        // an entry that shows nothing (a reply without a speaker) adds none.
        virtual void load_bubble_from_history_index(int index, bool prepend_instead_of_append) = 0;
        // A bubble the windowing has scrolled far out of view, hidden and out
        // of the list. A host that keeps it to show another entry later says
        // so and owns it from then on; otherwise it is freed.
        virtual bool keep_unloaded_bubble(QWidget* bubble) {
            (void)bubble;
            return false;
        }
    };

    static constexpr int LOAD_MARGIN_VIEWS = 6;
    static constexpr int UNLOAD_MARGIN_VIEWS = 10;
    static constexpr int MAX_PREPENDS_PER_FRAME = 25;
    static constexpr qint64 PREPEND_BUDGET_US = 16000;
    static constexpr int SEPARATION = 8;

    explicit dm_scroll_container(QWidget* parent = nullptr);

    void set_host(Host* host) { _host = host; }
    // On by default: the windowing runs on the frame clock's frames while it
    // is awake. Tests and benchmarks turn it off and call process_frame themselves.
    void set_frame_driven(bool on);
    // Frames that find nothing to do before the list stops listening.
    static constexpr int IDLE_FRAMES_BEFORE_SLEEP = 3;
    bool listens_to_frames() const { return static_cast<bool>(_frame_connection); }
    // Something the list cannot see may need windowing (the history grew
    // without a bubble being added): listen to frames again.
    void wake();

    // After a wait of 0.001 s: the offset that shows the end of the list.
    void scroll_to_end();

    // One frame of windowing.
    void process_frame();

    // True while the player drags the view (scroll bar or touch).
    bool is_scrolling = false;
    // How long one frame may spend loading above. Tests that count bubbles
    // lift it: on a loaded machine it would cut a frame's batch short.
    qint64 prepend_budget_us = PREPEND_BUDGET_US;

    // The bubble list, oldest first.
    QWidget* bubble_list() const { return _list; }
    int separation() const { return SEPARATION; }
    void append_bubble(QWidget* bubble, int history_index);
    void prepend_bubble(QWidget* bubble, int history_index);
    // Takes the bubble out of the list and frees it at the end of the frame.
    void remove_bubble(QWidget* bubble);
    void clear_bubbles();
    int bubble_count() const { return static_cast<int>(_bubbles.size()); }
    QWidget* bubble_at(int position) const { return _bubbles[static_cast<size_t>(position)].widget; }
    int history_index_at(int position) const { return _bubbles[static_cast<size_t>(position)].history_index; }
    QWidget* first_bubble() const { return _bubbles.empty() ? nullptr : _bubbles.front().widget; }
    QWidget* last_bubble() const { return _bubbles.empty() ? nullptr : _bubbles.back().widget; }

    int view_height() const;
    // Lays the list out first if a bubble came, went or changed size.
    int content_height();
    int scroll_offset() const;
    void set_scroll_offset(int offset);
    // Brings the list's size and the scroll range up to date now.
    void ensure_layout();

    // Most bubbles held at once since the last reset (benchmarks).
    int peak_bubble_count() const { return _peak_bubbles; }
    void reset_peak_bubble_count() { _peak_bubbles = bubble_count(); }

    // Messages and chosen replies: the entries that may have a bubble.
    static bool is_history_item_visible(const QJsonObject& item);
    static bool is_history_type_visible(int type);
    int get_next_visible_history_index(int index) const;
    int get_previous_visible_history_index(int index) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Bubble {
        QWidget* widget;
        int history_index;
    };
    void _adopt(QWidget* bubble);
    void _note_added();
    // `unloaded`: taken by the windowing, so the host may keep it for reuse.
    void _take(size_t position, bool unloaded = false);
    int _history_size() const;
    void _forget_quiet_ends();
    void _listen(bool on);
    void _window_frame();

    Host* _host = nullptr;
    QWidget* _list;
    std::deque<Bubble> _bubbles;
    bool _layout_dirty = true;
    bool _move_pending = false;
    int _peak_bubbles = 0;
    // Where a frame last found nothing to load: the last bubble's entry with
    // the history's size, and the first bubble's entry.
    struct Ends {
        int last_index = -1;
        int history_size = -1;
        bool operator==(const Ends&) const = default;
    };
    Ends _quiet_below;
    int _quiet_above = -1;
    bool _frame_driven = false;
    int _idle_frames = 0;
    QMetaObject::Connection _frame_connection;
};
