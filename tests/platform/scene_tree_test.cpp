/*
 * Runs a scene tree window with screens that write what happens to them into a shared list of
 * strings, then compares that list, in order, with the expected one. A screen change is only
 * requested by the call and is carried out later from the event loop, so the tests ask for a
 * switch, poll until the tree reports the new screen, and clear the list where the setup entries
 * do not matter. The list is declared ahead of the tree, because locals die in reverse order and a
 * screen still writes to the list while it is being freed.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QRect>
#include <QTest>

#include <algorithm>
#include <any>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/scene_tree.h"
#include "platform/screen.h"
#include "platform/screen_navigator.h"
#include "platform/waits.h"
#include "support/eventually.h"

using platform::log::Level;

namespace {

using Events = std::vector<std::string>;

class RecordingScreen : public platform::Screen {
public:
    // The list is borrowed, and it must outlive the screen because the destructor writes through
    // it.
    RecordingScreen(std::string name, Events* events) : _name(std::move(name)), _events(events) {}
    ~RecordingScreen() override { _events->push_back(_name + " freed"); }

    // The hooks replace the base versions without calling them; each adds one entry, so the list
    // shows the order in which the tree called them.
    void on_close_request() override { _events->push_back(_name + " close"); }
    void on_app_paused() override { _events->push_back(_name + " paused"); }
    void on_screen_entered() override { _events->push_back(_name + " entered"); }
    void on_screen_exited() override { _events->push_back(_name + " exited"); }

    // A step that waits and then touches this screen.
    platform::Task<> touch_later(double seconds) {
        // Uses members after the wait without checking that the screen still exists. It has to be
        // spawned on this screen, whose end then drops the suspended step.
        co_await platform::wait_seconds(seconds);
        _events->push_back(_name + " resumed");
    }

    // The usual hand-over: prepare the next screen, make it current, go.
    void open_next(const std::string& name) {
        // Ownership passes to the tree, which also frees a screen that is replaced before it was
        // ever entered.
        auto* next = new RecordingScreen(name, _events);
        next->setObjectName(QString::fromStdString(name));
        platform::SceneTree::instance()->change_screen(next);
        // Reads members after asking for the switch, which works because the tree keeps the
        // calling screen alive until the frame ends. An immediate switch would free this object
        // under its own running method.
        _events->push_back(_name + " asked for " + name);
    }

private:
    std::string _name;
    Events* _events;
};

TEST(SceneTreeTest, SwitchTakesEffectAtTheEndOfTheFrameAndFreesTheOldScreen) {
    Events events;
    platform::SceneTree tree;
    tree.show();
    auto* first = new RecordingScreen("first", &events);
    tree.change_screen(first);
    EXPECT_EQ(tree.current_screen(), nullptr) << "not before the end of the frame";
    ASSERT_EVENTUALLY_EQ(tree.current_screen(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->geometry(), tree.viewport()->rect());

    events.clear();
    // A QPointer turns null when its object is deleted, so the test can wait for the deletion
    // without touching freed memory.
    QPointer<platform::Screen> old = first;
    first->open_next("second");
    EXPECT_EQ(tree.current_screen(), first) << "the caller keeps running on a whole screen";
    ASSERT_EVENTUALLY(old.isNull());
    ASSERT_NE(tree.current_screen(), nullptr);
    EXPECT_EQ(tree.current_screen()->objectName(), "second");
    // The old screen is already freed when the new one is entered, so an entering screen cannot
    // reach back to the one before it.
    EXPECT_EQ(events, (Events{"first asked for second", "first exited", "first freed", "second entered"}));
}

// What a window holds at the moment it is shown, just before it is mapped.
class FirstShowSpy : public QObject {
public:
    explicit FirstShowSpy(platform::SceneTree* tree, const Events* events) : _tree(tree), _events(events) {
        // An event filter runs before the watched object's own handling, so the snapshot shows the
        // state in which the Show event arrives.
        tree->installEventFilter(this);
    }
    bool seen = false;
    platform::Screen* current = nullptr;
    bool current_visible = false;
    QRect current_geometry;
    Events events_then;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the first Show counts; a later one would overwrite the snapshot.
        if (watched == _tree && event->type() == QEvent::Show && !seen) {
            seen = true;
            current = _tree->current_screen();
            current_visible = current && current->isVisible();
            current_geometry = current ? current->geometry() : QRect();
            // Copied, so entries written after the show cannot slip into the comparison.
            events_then = *_events;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    platform::SceneTree* _tree;
    const Events* _events;
};

// The first frame a player sees is the first screen, already entered and
// laid out for the window's size, never an empty window that fills later.
TEST(SceneTreeTest, ShowWithMapsTheWindowWithItsFirstScreenEnteredAndSized) {
    Events events;
    platform::SceneTree tree;
    tree.resize(900, 1000);  // sized while hidden, as for the desktop: no resize event yet
    const QRect fitted = tree.viewport_rect();
    // The height is the limit: 1000 * 9 / 16 = 562.5, kept as 562, and (900 - 562) / 2 = 169
    // pixels remain on each side.
    EXPECT_EQ(fitted, QRect(169, 0, 562, 1000));
    // Has to be installed before show_with, or the first Show event would pass unseen.
    FirstShowSpy spy(&tree, &events);
    auto* first = new RecordingScreen("first", &events);
    tree.show_with(first);

    ASSERT_TRUE(spy.seen);
    EXPECT_EQ(spy.current, first);
    EXPECT_TRUE(spy.current_visible);
    EXPECT_EQ(spy.events_then, Events{"first entered"});
    // The screen's position is relative to the viewport, so it sits at 0, 0 while the viewport
    // itself carries the offset of 169.
    EXPECT_EQ(spy.current_geometry, QRect(QPoint(), fitted.size()));
    EXPECT_EQ(tree.viewport()->geometry(), fitted);
    QTest::qWait(10);
    EXPECT_EQ(events, Events{"first entered"}) << "entered once";
    EXPECT_EQ(tree.current_screen(), first);
}

TEST(SceneTreeTest, LastSwitchOfAFrameWinsAndOthersAreFreedUnseen) {
    Events events;
    platform::SceneTree tree;
    tree.change_screen(new RecordingScreen("a", &events));
    tree.change_screen(new RecordingScreen("b", &events));
    ASSERT_EVENTUALLY(tree.current_screen() != nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() >= 2; }, 2000)) << events.size();
    QTest::qWait(10);  // and nothing after them
    // "a" has neither an entered nor an exited entry, because it was replaced while still pending.
    EXPECT_EQ(events, (Events{"a freed", "b entered"}));
}

TEST(SceneTreeTest, ScreensNamedByPath) {
    Events events;
    platform::SceneTree tree;
    platform::ScreenNavigator navigator(tree);
    navigator.add_route(QStringLiteral("asset://scenes/test_home"),
                        [&events](const std::any&) { return new RecordingScreen("home", &events); });
    platform::log::Capture log;
    EXPECT_FALSE(navigator.open(QStringLiteral("asset://scenes/nowhere")));
    EXPECT_TRUE(log.has_fragment(Level::Error, QStringLiteral("no screen at asset://scenes/nowhere")));
    // True means the switch was accepted, not that it has happened.
    EXPECT_TRUE(navigator.open(QStringLiteral("asset://scenes/test_home")));
    EXPECT_EQ(tree.current_screen(), nullptr) << "the switch waits for the end of the frame";
    ASSERT_EVENTUALLY(tree.current_screen() != nullptr);
    EXPECT_EQ(events, (Events{"home entered"}));
}

// A route hands its factory the prepared object; a factory that cannot use
// what it is given, a route taken back and a navigator without routes all
// refuse as an unknown route does, and the current screen stays.
TEST(SceneTreeTest, RoutesHandOverTheirArgsAndRefuseAlike) {
    Events events;
    platform::SceneTree tree;
    platform::ScreenNavigator navigator(tree);
    const QString chat = QStringLiteral("asset://scenes/test_chat");
    navigator.add_route(chat, [&events](const std::any& args) -> platform::Screen* {
        // The pointer form of any_cast gives null for an empty any or another type instead of
        // throwing. The type must match exactly, which is why callers wrap the name in
        // std::string: a bare literal would be stored as a char pointer.
        const auto* name = std::any_cast<std::string>(&args);
        return name ? new RecordingScreen(*name, &events) : nullptr;
    });
    ASSERT_TRUE(navigator.open(chat, std::string("rachel")));
    ASSERT_EVENTUALLY(tree.current_screen() != nullptr);
    EXPECT_EQ(events, (Events{"rachel entered"}));
    platform::Screen* const current = tree.current_screen();

    platform::NoRoutes none;
    platform::log::Capture log;
    EXPECT_FALSE(navigator.open(chat));
    EXPECT_FALSE(navigator.open(chat, 7));
    // An empty factory takes the route back.
    navigator.add_route(chat, {});
    EXPECT_FALSE(navigator.has_route(chat));
    EXPECT_FALSE(navigator.open(chat, std::string("naomi")));
    EXPECT_FALSE(none.open(chat, std::string("naomi")));
    // One line for each refusal: no argument, an int, the removed route, and the navigator without
    // routes.
    EXPECT_EQ(log.texts(platform::log::Stream::Err),
              QStringList(4, QStringLiteral("ERROR: no screen at asset://scenes/test_chat")));
    EXPECT_EQ(tree.pending_screen(), nullptr);
    EXPECT_EQ(tree.current_screen(), current);
}

TEST(SceneTreeTest, WaitsOfAReplacedScreenNeverResume) {
    platform::clock::set_time_scale(0.01);
    Events events;
    platform::SceneTree tree;
    auto* first = new RecordingScreen("first", &events);
    tree.change_screen(first);
    ASSERT_EVENTUALLY_EQ(tree.current_screen(), first);
    first->spawn(first->touch_later(1.0));
    // A zero wait still suspends, and control has not returned to the event loop when the switch
    // is requested, so this step must be dropped as well.
    first->spawn(first->touch_later(0.0));
    first->open_next("second");
    // Lasts longer than the scaled one-second wait, so either step would have resumed by now if it
    // had survived.
    QTest::qWait(platform::clock::timer_ms(1.0) + 50);
    platform::clock::set_time_scale(1.0);
    EXPECT_EQ(std::count(events.begin(), events.end(), "first resumed"), 0);
}

TEST(SceneTreeTest, CloseAndPauseReachTheCurrentScreenFirst) {
    Events events;
    platform::SceneTree tree;
    QObject::connect(&tree, &platform::SceneTree::close_requested, &tree,
                     [&events] { events.push_back("window close"); });
    QObject::connect(&tree, &platform::SceneTree::app_paused, &tree, [&events] { events.push_back("app paused"); });
    tree.change_screen(new RecordingScreen("chat", &events));
    ASSERT_EVENTUALLY(tree.current_screen() != nullptr);
    tree.show();
    events.clear();
    tree.notify_app_paused();
    tree.notify_app_paused();  // a second notice without a resume is the same pause
    tree.notify_app_resumed();
    tree.close();
    // The screen is told before the signal goes out, so a listener on the tree acts after the
    // screen has had its turn.
    EXPECT_EQ(events, (Events{"chat paused", "app paused", "chat close", "window close"}));
}

TEST(SceneTreeTest, OverlaysStayAboveAcrossSwitchesAndTheViewportKeepsNineBySixteen) {
    Events events;
    platform::SceneTree tree;
    tree.show();
    auto* popup = new QLabel(QStringLiteral("popup"));
    tree.add_overlay(popup);
    tree.change_screen(new RecordingScreen("one", &events));
    ASSERT_EVENTUALLY(tree.current_screen() != nullptr);
    // The cast holds because this test gives the tree no other kind of screen.
    static_cast<RecordingScreen*>(tree.current_screen())->open_next("two");
    ASSERT_EVENTUALLY_EQ(tree.current_screen()->objectName(), "two");

    const auto children = tree.viewport()->children();
    // Qt paints later siblings over earlier ones. The popup was added before both screens, so it
    // has to be kept behind them in the child list to stay on top.
    EXPECT_GT(children.indexOf(popup), children.indexOf(tree.current_screen())) << "overlay drawn above the screen";
    EXPECT_EQ(popup->geometry(), tree.viewport()->rect());

    tree.resize(1000, 960);
    // Here too the height decides: 960 * 9 / 16 = 540 wide, centred at (1000 - 540) / 2 = 230.
    ASSERT_EVENTUALLY_EQ(tree.viewport()->size(), QSize(540, 960));
    EXPECT_EQ(tree.viewport()->x(), 230);
    EXPECT_EQ(popup->size(), QSize(540, 960)) << "a filling overlay follows the viewport";
    EXPECT_EQ(tree.current_screen()->size(), QSize(540, 960));
    delete popup;
    EXPECT_TRUE(tree.overlays().isEmpty());
}

}  // namespace
