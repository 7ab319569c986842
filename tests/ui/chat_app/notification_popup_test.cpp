/*
 * Follows a notification banner through its life: it slides in, waits on a timer, slides out and
 * hides, and a tap on it is turned into calls on the conversation screen. The tests hook into the
 * popup's own animations and timer, or click it and compare the calls that a recording screen
 * collected with the expected list. Handlers are connected before show_notification(), which
 * starts the sequence at once. Where the full sequence is played, time is scaled down to keep the
 * waits short.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>

#include <optional>

#include "platform/clock.h"
#include "platform/log.h"
#include "support/eventually.h"
#include "ui/chat_app/notification_popup.h"
#include "../ui_test_helpers.h"

namespace {

// Member order matters: popup is a child of host but also a member, so it must be destroyed first
// and leave its parent. The other way round, host would try to delete a child that was not
// allocated on its own. host is shown because a child of a hidden parent is never visible.
struct Screen {
    Screen() : popup(&host) {
        host.resize(540, 960);
        host.show();
    }
    QWidget host;
    notification_popup popup;
};

// Sped up, the popup stays on show for 60 ms, less than a loaded machine may
// take between two looks; so what each step leaves behind is read in the
// handler of the step itself.
TEST(NotificationPopup, SlidesInWaitsThreeSecondsAndSlidesOut) {
    // At 0.02 of normal time, the three seconds on show become 3000 * 0.02 = 60 ms.
    test::FastTime fast(0.02);
    Screen s;
    QStringList sequence;
    // The popup's state at the moment the slide-in ends, the one point where the timer is sure to
    // have just started.
    struct Shown {
        bool timer_active;
        int interval;
        int y;
        bool visible;
    };
    std::optional<Shown> shown;
    // The popup's own handlers were connected first and have run when these do.
    QObject::connect(s.popup.slide_in(), &QPropertyAnimation::finished, &s.popup, [&] {
        sequence << "slide_in done";
        shown = Shown{s.popup.timer()->isActive(), s.popup.timer()->interval(), s.popup.pos().y(), s.popup.isVisible()};
    });
    QObject::connect(s.popup.timer(), &QTimer::timeout, &s.popup, [&] { sequence << "timer"; });
    QObject::connect(s.popup.slide_out(), &QPropertyAnimation::finished, &s.popup,
                     [&] { sequence << "slide_out done"; });
    EXPECT_TRUE(s.popup.isHidden());

    s.popup.show_notification(QStringLiteral("Cathryn is online"));
    EXPECT_TRUE(s.popup.isVisible());
    EXPECT_EQ(s.popup.label()->text(), QStringLiteral("Cathryn is online"));
    EXPECT_EQ(s.popup.slide_in()->state(), QAbstractAnimation::Running);
    // The waiting time starts after the slide-in, not with the call, so the timer must still be
    // idle here.
    EXPECT_FALSE(s.popup.timer()->isActive());

    ASSERT_EVENTUALLY(s.popup.isHidden());
    // Comparing the whole list checks the order and also that each step happened exactly once.
    EXPECT_EQ(sequence, (QStringList{"slide_in done", "timer", "slide_out done"}));
    ASSERT_TRUE(shown.has_value());
    EXPECT_TRUE(shown->timer_active);
    // The timer holds the scaled interval, so the expected value goes through the same clock
    // conversion.
    EXPECT_EQ(shown->interval, platform::clock::timer_ms(3.0));
    EXPECT_EQ(shown->y, 10);
    EXPECT_TRUE(shown->visible);
    // A negative bottom edge puts the whole banner above the host's top.
    EXPECT_LT(s.popup.geometry().bottom(), 0);
}

TEST(NotificationPopup, ANewNotificationStartsOverFromAnyState) {
    test::FastTime fast(0.02);
    test::TempAssetRoot assets{test::TempAssetRoot::WithSprites};
    const QString icon = test::write_picture(assets, "assets/images/icon.png", {20, 20}, Qt::red, Qt::red);
    Screen s;
    struct Restart {
        QAbstractAnimation::State out_before, out_after, in_after;
        QString text, target;
        QSize icon;
    };
    std::optional<Restart> restart;
    // The second notification comes just as the first starts sliding out.
    QObject::connect(s.popup.timer(), &QTimer::timeout, &s.popup, [&] {
        // The second notification runs into this timeout as well. Without the guard it would be
        // shown again each time and the popup would never hide.
        if (restart)
            return;
        // Must be read before show_notification(), which stops the slide-out that the popup's own
        // timeout handler has just started.
        const QAbstractAnimation::State before = s.popup.slide_out()->state();
        s.popup.show_notification(QStringLiteral("second"));
        restart = Restart{before,
                          s.popup.slide_out()->state(),
                          s.popup.slide_in()->state(),
                          s.popup.label()->text(),
                          s.popup.scene_target,
                          s.popup.icon()->pixmap().size()};
    });
    s.popup.show_notification(QStringLiteral("first"), icon, QStringLiteral("chatapp:rachel"));
    // The checks below dereference restart, so the test ends here if the timeout never came.
    ASSERT_TRUE(QTest::qWaitFor([&] { return restart.has_value(); }, 5000));

    EXPECT_EQ(restart->out_before, QAbstractAnimation::Running);
    EXPECT_EQ(restart->out_after, QAbstractAnimation::Stopped);
    EXPECT_EQ(restart->in_after, QAbstractAnimation::Running);
    EXPECT_EQ(restart->text, QStringLiteral("second"));
    // The target does not carry over as the icon does: a tap on the second notification must not
    // open the first one's chat.
    EXPECT_EQ(restart->target, QString());
    // No icon path: the previous icon stays.
    EXPECT_EQ(restart->icon, QSize(20, 20));
    ASSERT_EVENTUALLY(s.popup.isHidden());
}

// One target string, the calls a tap on it must make in order, and the line it must log.
// with_screen decides whether the popup is connected to a conversation screen at all.
struct TargetCase {
    const char* name;
    QString target;
    bool with_screen;
    QStringList calls;
    QString log_line;
};

TEST(NotificationPopup, TapsOpenTheTarget) {
    // The part before the colon selects a chat: "chatapp: rachel " is cut to "rachel" and opened
    // after the current chat is saved, while the log keeps the string with its blanks. A target
    // without that prefix is taken as a scene name.
    const QList<TargetCase> cases{
        {"no target", "", true, {}, "INFO: notification pressed, no scene target"},
        {"a chat, blanks trimmed",
         "chatapp: rachel ",
         true,
         {"save_chat", "open_chat rachel"},
         "INFO: notification pressed, scene target: chatapp: rachel "},
        {"a screen", "gallery", true, {"change_scene gallery"}, "INFO: notification pressed, scene target: gallery"},
        {"no conversation screen",
         "gallery",
         false,
         {},
         "ERROR: could not find ChattAppDMs scene (parent), aborting loading of scene target."},
    };
    for (const TargetCase& c : cases) {
        Screen s;
        test::RecordingChatAppDM dm;
        if (c.with_screen)
            connect_notification_targets(&s.popup, &s.popup, &dm);
        s.popup.show_notification(QStringLiteral("tap me"), QString(), c.target);
        // Starts after the notification is shown, so the capture holds what the tap logs.
        platform::log::Capture log;
        // The point is relative to the popup, so the click lands even while the banner is still
        // sliding in.
        QTest::mouseClick(&s.popup, Qt::LeftButton, {}, QPoint(30, 20));
        EXPECT_EQ(dm.calls, c.calls) << c.name;
        EXPECT_TRUE(log.texts().contains(c.log_line)) << c.name << ": " << log.texts().join("|").toStdString();
        if (!c.with_screen) {
            // The exact list shows that the missing screen is reported once, with no other error
            // beside it.
            EXPECT_EQ(log.texts(platform::log::Stream::Err), QStringList{c.log_line}) << c.name;
        }
    }
}

TEST(NotificationPopup, DragsAndOtherButtonsAreNoTaps) {
    Screen s;
    test::RecordingChatAppDM dm;
    connect_notification_targets(&s.popup, &s.popup, &dm);
    s.popup.show_notification(QStringLiteral("tap me"), QString(), QStringLiteral("gallery"));
    // From x = 30 to 41 is 11 px, too far for a tap. The middle click and the later release
    // without a press must be ignored too.
    QTest::mousePress(&s.popup, Qt::LeftButton, {}, QPoint(30, 20));
    QTest::mouseRelease(&s.popup, Qt::LeftButton, {}, QPoint(41, 20));
    QTest::mouseClick(&s.popup, Qt::MiddleButton, {}, QPoint(30, 20));
    QTest::mouseRelease(&s.popup, Qt::LeftButton, {}, QPoint(50, 20));
    EXPECT_EQ(dm.calls, QStringList());
    // The right button does open the target, which also proves that the silence before was not due
    // to a missing connection.
    QTest::mouseClick(&s.popup, Qt::RightButton, {}, QPoint(30, 20));
    EXPECT_EQ(dm.calls, QStringList{"change_scene gallery"});
}

}  // namespace

// A notification that never had a picture starts its text at the banner's
// edge; the banner hides what is under it.
TEST(NotificationPopup, WithoutAPictureTheTextHasNoGapBeforeIt) {
    test::ThemedApp theme;
    test::TempAssetRoot assets{test::TempAssetRoot::WithSprites};
    const QString icon = test::write_picture(assets, "assets/images/icon.png", {20, 20}, Qt::red, Qt::red);
    Screen s;
    s.popup.show_notification(QStringLiteral("Cathryn is online"));
    // Waits for the end of the slide-in; a slide-out already running is accepted, in case the
    // timer's active phase was missed.
    ASSERT_EVENTUALLY(s.popup.timer()->isActive() || s.popup.slide_out()->state() == QAbstractAnimation::Running);
    EXPECT_TRUE(s.popup.icon()->isHidden());
    EXPECT_LT(s.popup.label()->x(), 20);
    s.popup.show_notification(QStringLiteral("Cathryn sent a picture"), icon);
    EXPECT_FALSE(s.popup.icon()->isHidden());
    // The label moves aside for the icon when the layout runs, so its position would be out of
    // date before this.
    QApplication::processEvents();
    EXPECT_GT(s.popup.label()->x(), s.popup.icon()->geometry().right());
    EXPECT_EQ(ui::theme::color(QStringLiteral("notification")).alpha(), 255);
}
