#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonObject>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include <functional>
#include <limits>
#include <vector>

#include "platform/frame_clock.h"
#include "ui/chat_app/dm_scroll_container.h"

namespace {

constexpr int BUBBLE_HEIGHT = 100;
constexpr int MESSAGE = 2;
constexpr int DATA_CHANGED = 3;
constexpr int CHOICE = 7;

// A bubble that counts how often it was painted.
class PaintedBubble : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// Stands in for the conversation controller: builds fixed-height bubbles and
// corrects the offset for a prepended one a frame later, as the real one does
// after its short wait.
class FakeHost : public dm_scroll_container::Host {
public:
    explicit FakeHost(dm_scroll_container& view) : view(view) {}

    const ChatHistory& windowed_history() const override { return history; }
    void load_bubble_from_history_index(int index, bool prepend) override {
        requests.push_back(index);
        if (silent.contains(index))
            return;
        auto* bubble = new PaintedBubble;
        bubble->setFixedHeight(BUBBLE_HEIGHT);
        if (prepend) {
            view.prepend_bubble(bubble, index);
            ++pending_corrections;
        } else {
            view.append_bubble(bubble, index);
        }
    }

    // A frame: last frame's corrections land first, then the windowing runs.
    void frame() {
        for (; pending_corrections > 0; --pending_corrections)
            view.set_scroll_offset(view.scroll_offset() + BUBBLE_HEIGHT + view.separation());
        view.process_frame();
    }

    dm_scroll_container& view;
    ChatHistory history;
    // Entries that show nothing, as a chosen response without a speaker.
    QSet<int> silent;
    std::vector<int> requests;
    int pending_corrections = 0;
};

ChatHistory::Entry entry(int type) {
    ChatHistory::Entry e;
    e.type = type;
    return e;
}

class DmScrollContainerTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.set_frame_driven(false);
        // These tests count the bubbles a frame brings; how many fit into the
        // frame's time on this machine is not theirs to decide.
        view.prepend_budget_us = std::numeric_limits<qint64>::max();
        view.set_host(&host);
        view.resize(360, 640);
        view.show();
        QCoreApplication::processEvents();
    }

    // `count` entries; every third is a data entry and every tenth a choice,
    // every other choice one that was shown without a bubble.
    void make_history(int count) {
        for (int i = 0; i < count; ++i) {
            host.history.append(entry(i % 10 == 9 ? CHOICE : i % 3 == 2 ? DATA_CHANGED : MESSAGE));
            if (i % 20 == 19)
                host.silent.insert(i);
        }
    }
    static bool shown(const QJsonObject& e) { return dm_scroll_container::is_history_item_visible(e); }

    // The list must always hold every entry with a bubble between its ends,
    // oldest first.
    void expect_contiguous() {
        for (int p = 1; p < view.bubble_count(); ++p) {
            int next = view.get_next_visible_history_index(view.history_index_at(p - 1));
            while (host.silent.contains(next))
                next = view.get_next_visible_history_index(next);
            ASSERT_EQ(next, view.history_index_at(p)) << "gap or disorder at position " << p;
        }
    }

    void add_bubbles_at_end(int count) {
        QList<int> shown_indexes;
        for (int i = host.history.size() - 1; i >= 0 && shown_indexes.size() < count; --i)
            if (shown(host.history[i]) && !host.silent.contains(i))
                shown_indexes.prepend(i);
        for (int i : shown_indexes)
            host.load_bubble_from_history_index(i, false);
        host.requests.clear();
    }

    int view_height() const { return view.view_height(); }

    dm_scroll_container view;
    FakeHost host{view};
};

// A chosen response may have been shown as a bubble, so choices count as shown.
TEST_F(DmScrollContainerTest, NextAndPreviousShownIndexesSkipDataButNotChoices) {
    host.history = {entry(0), entry(DATA_CHANGED), entry(CHOICE), entry(1), entry(5), entry(2), entry(4)};
    EXPECT_EQ(view.get_next_visible_history_index(0), 2);
    EXPECT_EQ(view.get_next_visible_history_index(2), 3);
    EXPECT_EQ(view.get_next_visible_history_index(3), 5);
    EXPECT_EQ(view.get_next_visible_history_index(5), -1);
    EXPECT_EQ(view.get_previous_visible_history_index(5), 3);
    EXPECT_EQ(view.get_previous_visible_history_index(3), 2);
    EXPECT_EQ(view.get_previous_visible_history_index(2), 0);
    EXPECT_EQ(view.get_previous_visible_history_index(0), -1);
    EXPECT_FALSE(dm_scroll_container::is_history_item_visible(QJsonObject{}));
}

TEST_F(DmScrollContainerTest, ScrollingALongHistoryUpAndDownWindowsTheBubbles) {
    make_history(3000);
    add_bubbles_at_end(20);
    view.set_scroll_offset(view.content_height());

    // Up to the top at 3,000 px a second, then back down at the same pace.
    constexpr int STEP = 50;
    int peak = 0;
    for (int frame = 0; frame < 10000 && view.scroll_offset() > 0; ++frame) {
        view.set_scroll_offset(view.scroll_offset() - STEP);
        host.frame();
        peak = std::max(peak, view.bubble_count());
        ASSERT_NO_FATAL_FAILURE(expect_contiguous());
    }
    EXPECT_EQ(view.history_index_at(0), 0) << "loading above reaches the first entry";
    // Far from the bottom the newest bubbles were freed again: the list spans
    // no more than the margins allow.
    EXPECT_LT(view.content_height(), 17 * view_height());
    EXPECT_LT(view.history_index_at(view.bubble_count() - 1), 2000);
    const size_t before = host.requests.size();
    host.frame();
    EXPECT_EQ(host.requests.size(), before) << "nothing above entry 0";

    for (int frame = 0; frame < 20000 && view.history_index_at(view.bubble_count() - 1) < 2998; ++frame) {
        view.set_scroll_offset(view.scroll_offset() + STEP);
        host.frame();
        peak = std::max(peak, view.bubble_count());
        ASSERT_NO_FATAL_FAILURE(expect_contiguous());
    }
    EXPECT_EQ(view.history_index_at(view.bubble_count() - 1), 2998) << "the last shown entry is back";
    EXPECT_GT(view.history_index_at(0), 2000) << "the oldest bubbles were freed";
    // Bubbles above the view stay within the load margin (plus one frame's
    // batch), those below within the unload margin.
    const int margins = dm_scroll_container::LOAD_MARGIN_VIEWS + dm_scroll_container::UNLOAD_MARGIN_VIEWS + 1;
    EXPECT_LE(peak, margins * view_height() / BUBBLE_HEIGHT + dm_scroll_container::MAX_PREPENDS_PER_FRAME);
}

TEST_F(DmScrollContainerTest, LoadingAboveIsBoundedPerFrame) {
    make_history(300);
    add_bubbles_at_end(1);
    view.set_scroll_offset(0);
    host.frame();
    EXPECT_EQ(view.bubble_count(), 1 + dm_scroll_container::MAX_PREPENDS_PER_FRAME);

    // A frame whose time is spent stops after the bubble that spent it.
    view.prepend_budget_us = 0;
    const int before = view.bubble_count();
    host.pending_corrections = 0;
    view.set_scroll_offset(0);
    host.frame();
    EXPECT_EQ(view.bubble_count(), before + 1);
}

TEST_F(DmScrollContainerTest, NothingBelowWhenOnlyDataEntriesFollow) {
    host.history = {entry(MESSAGE), entry(MESSAGE), entry(DATA_CHANGED), entry(5), entry(6)};
    host.load_bubble_from_history_index(1, false);
    host.requests.clear();
    for (int i = 0; i < 3; ++i)
        host.frame();
    // Entry 0 comes in above; nothing comes from below.
    EXPECT_EQ(host.requests, std::vector<int>{0});
    EXPECT_EQ(view.history_index_at(view.bubble_count() - 1), 1);
}

// A chosen reply shown as a bubble comes back like a message; one that showed
// nothing is asked for once and passed over, in both directions.
TEST_F(DmScrollContainerTest, ChosenRepliesLoadAndSilentOnesArePassedOver) {
    host.history = {entry(MESSAGE), entry(CHOICE), entry(DATA_CHANGED), entry(CHOICE),
                    entry(MESSAGE), entry(CHOICE), entry(MESSAGE)};
    host.silent = {3, 5};
    host.load_bubble_from_history_index(4, false);
    host.requests.clear();
    for (int i = 0; i < 4; ++i)
        host.frame();
    EXPECT_EQ(host.requests, std::vector<int>({5, 6, 3, 1, 0}));
    std::vector<int> loaded;
    for (int p = 0; p < view.bubble_count(); ++p)
        loaded.push_back(view.history_index_at(p));
    EXPECT_EQ(loaded, std::vector<int>({0, 1, 4, 6}));
}

// A silent reply at either end is asked for once, not on every frame, and a
// new entry after it is loaded again.
TEST_F(DmScrollContainerTest, SilentEndsAreNotAskedForEveryFrame) {
    host.history = {entry(CHOICE), entry(MESSAGE), entry(CHOICE)};
    host.silent = {0, 2};
    host.load_bubble_from_history_index(1, false);
    host.requests.clear();
    for (int i = 0; i < 3; ++i)
        host.frame();
    EXPECT_EQ(host.requests, std::vector<int>({2, 0}));
    host.history.append(entry(MESSAGE));
    host.frame();
    EXPECT_EQ(host.requests, std::vector<int>({2, 0, 2, 3}));
    EXPECT_EQ(view.history_index_at(view.bubble_count() - 1), 3);
}

TEST_F(DmScrollContainerTest, FirstBubbleAtZeroStopsLoadingAbove) {
    host.history = {entry(MESSAGE), entry(MESSAGE)};
    host.load_bubble_from_history_index(0, false);
    host.load_bubble_from_history_index(1, false);
    host.requests.clear();
    host.frame();
    EXPECT_TRUE(host.requests.empty());
}

TEST_F(DmScrollContainerTest, DraggingHoldsTheTopButNotTheBottom) {
    make_history(600);
    add_bubbles_at_end(1);
    for (int frame = 0; frame < 3; ++frame) {
        view.set_scroll_offset(0);
        host.frame();
    }
    const int top_index = view.history_index_at(0);
    ASSERT_GT(top_index, 0);
    const int bottom_count = view.bubble_count();

    view.is_scrolling = true;
    host.pending_corrections = 0;
    view.set_scroll_offset(0);
    host.requests.clear();
    view.process_frame();
    EXPECT_TRUE(host.requests.empty()) << "nothing loads above while dragging";
    EXPECT_EQ(view.history_index_at(0), top_index);
    EXPECT_LT(view.bubble_count(), bottom_count) << "the bottom still unloads";

    // Dragged far down: nothing leaves the top, but the bottom loads.
    view.set_scroll_offset(view.content_height());
    host.requests.clear();
    view.process_frame();
    EXPECT_EQ(view.history_index_at(0), top_index);
    EXPECT_EQ(host.requests.size(), 1u);
}

TEST_F(DmScrollContainerTest, TopBubbleLeavesOnlyBeyondTenViewsAndTheContentStaysPut) {
    host.history.clear();
    for (int i = 0; i < 300; ++i)
        host.history.append(entry(MESSAGE));
    // Bubbles 100..299, far more than 10 views; offset well inside so no loading.
    for (int i = 100; i < 300; ++i)
        host.load_bubble_from_history_index(i, false);
    host.requests.clear();
    const int margin = dm_scroll_container::UNLOAD_MARGIN_VIEWS * view_height();
    ASSERT_GT(view.content_height() - view_height(), margin + dm_scroll_container::LOAD_MARGIN_VIEWS * view_height());

    view.set_scroll_offset(margin);
    view.process_frame();
    EXPECT_EQ(view.history_index_at(0), 100) << "at exactly ten views it stays";

    view.set_scroll_offset(margin + 1);
    QWidget* second = view.bubble_at(1);
    const int second_y_on_screen = second->y() - view.scroll_offset();
    view.process_frame();
    EXPECT_EQ(view.history_index_at(0), 101);
    EXPECT_EQ(view.scroll_offset(), margin + 1 - BUBBLE_HEIGHT - view.separation());
    view.ensure_layout();
    EXPECT_EQ(second->y() - view.scroll_offset(), second_y_on_screen) << "what the player sees does not move";
}

TEST_F(DmScrollContainerTest, ScrollToEndWaitsAndHandlesShortContent) {
    host.history = {entry(MESSAGE)};
    host.load_bubble_from_history_index(0, false);
    view.set_scroll_offset(0);
    view.scroll_to_end();
    QTest::qWait(20);
    EXPECT_EQ(view.scroll_offset(), 0) << "an offset below 0 is the top";

    for (int i = 1; i < 30; ++i) {
        host.history.append(entry(MESSAGE));
        host.load_bubble_from_history_index(i, false);
    }
    view.set_scroll_offset(0);
    view.scroll_to_end();
    EXPECT_EQ(view.scroll_offset(), 0) << "not before the wait";
    const int end = view.content_height() - view_height();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.scroll_offset() == end; }, 2000));
}

// A scroll moves what is on screen and paints only the strip that comes into
// view, also with the list's background from the theme's style sheet (a
// widget the style sheet paints counts as see-through, and the whole view was
// painted again at every step of a scroll).
TEST_F(DmScrollContainerTest, AScrollPaintsOnlyTheStripThatComesIntoView) {
    view.setStyleSheet(QStringLiteral("QWidget#BubbleList { background-color: #101217; }"));
    make_history(100);
    add_bubbles_at_end(30);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.set_scroll_offset(view.content_height() - view_height() - 5 * BUBBLE_HEIGHT);
    QTest::qWait(50);
    for (int p = 0; p < view.bubble_count(); ++p)
        static_cast<PaintedBubble*>(view.bubble_at(p))->paints = 0;

    const int before = view.scroll_offset();
    constexpr int STEP = 20;
    view.set_scroll_offset(before - STEP);
    QTest::qWait(50);
    int strip_paints = 0;
    for (int p = 0; p < view.bubble_count(); ++p) {
        const auto* bubble = static_cast<PaintedBubble*>(view.bubble_at(p));
        const int top = bubble->y();
        const int bottom = top + bubble->height();
        const bool in_view_before_and_after = top >= before && bottom <= before - STEP + view_height();
        if (in_view_before_and_after) {
            EXPECT_EQ(bubble->paints, 0) << "bubble at " << top << " was painted again";
        } else if (top < before && bottom > before - STEP) {
            strip_paints += bubble->paints;
        }
    }
    EXPECT_GT(strip_paints, 0) << "the strip that came into view was painted";
}

// The frame clock drives the windowing while there is something to window,
// and a list with nothing left to do stops listening, so a still
// conversation costs no frames; anything that may need windowing wakes it.
TEST_F(DmScrollContainerTest, TheFrameClockDrivesItOnlyUntilTheListIsStill) {
    make_history(100);
    add_bubbles_at_end(1);
    view.set_frame_driven(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !host.requests.empty(); }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.listens_to_frames(); }, 5000)) << "still listening";
    EXPECT_TRUE(QTest::qWaitFor([] { return !platform::FrameClock::instance().running(); }, 2000))
        << "the clock runs on for nobody";

    const std::vector<std::pair<const char*, std::function<void()>>> wakers = {
        {"offset changed", [&] { view.set_scroll_offset(view.scroll_offset() == 0 ? 1 : 0); }},
        {"bubble added", [&] { host.load_bubble_from_history_index(0, true); }},
        {"bubble removed", [&] { view.remove_bubble(view.first_bubble()); }},
        {"resized", [&] { view.resize(view.width(), view.height() + 10); }},
        {"drag ended",
         [&] {
             view.verticalScrollBar()->setSliderDown(true);
             view.verticalScrollBar()->setSliderDown(false);
         }},
    };
    for (const auto& [what, wake] : wakers) {
        SCOPED_TRACE(what);
        wake();
        EXPECT_TRUE(view.listens_to_frames());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !view.listens_to_frames(); }, 5000));
    }

    // At the end, an entry the history gained without a bubble is loaded once the host wakes the list.
    view.set_scroll_offset(view.content_height());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.listens_to_frames(); }, 5000));
    host.history.append(entry(MESSAGE));
    view.wake();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return view.history_index_at(view.bubble_count() - 1) == host.history.size() - 1; }, 5000));

    // Without frames the list neither listens nor goes back to listening.
    view.set_frame_driven(false);
    view.set_scroll_offset(0);
    EXPECT_FALSE(view.listens_to_frames());
}

}  // namespace
