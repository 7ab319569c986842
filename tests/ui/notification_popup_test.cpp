/*
 * Drives a notification_popup on a plain host widget through its cycle of sliding in, waiting and
 * sliding out, and through the clicks that open its target. The first two tests follow the
 * animations and the timer by their signals and states, with time shortened by FastTime. The other
 * two give the popup a RecordingChatAppDM and compare the calls it received. A target has to be
 * passed to show_notification before the click, since the popup keeps it until the next
 * notification.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>

#include "platform/clock.h"
#include "platform/log.h"
#include "ui/chat_app/notification_popup.h"
#include "ui_test_helpers.h"

namespace {

struct Screen {
    Screen() : popup(&host) {
        host.resize(540, 960);
        host.show();
    }
    // Declared before the popup, which takes it as parent: the host exists when the popup is made,
    // and the popup is destroyed first, so the host doesn't delete a child that is a member.
    QWidget host;
    notification_popup popup;
};

TEST(NotificationPopup, SlidesInWaitsThreeSecondsAndSlidesOut) {
    test::FastTime fast(0.02);
    Screen s;
    QStringList sequence;
    // Connected before the notification is shown, so that no end of a phase is missed. The order
    // in the list is what the test compares at the end.
    QObject::connect(s.popup.slide_in(), &QPropertyAnimation::finished, &s.popup, [&] { sequence << "slide_in done"; });
    QObject::connect(s.popup.timer(), &QTimer::timeout, &s.popup, [&] { sequence << "timer"; });
    QObject::connect(s.popup.slide_out(), &QPropertyAnimation::finished, &s.popup,
                     [&] { sequence << "slide_out done"; });
    EXPECT_TRUE(s.popup.isHidden());

    s.popup.show_notification(QStringLiteral("Cathryn is online"));
    EXPECT_TRUE(s.popup.isVisible());
    EXPECT_EQ(s.popup.label()->text(), QStringLiteral("Cathryn is online"));
    EXPECT_EQ(s.popup.slide_in()->state(), QAbstractAnimation::Running);
    // The wait starts only after the slide has ended, so the time spent moving isn't taken from
    // the three seconds.
    EXPECT_FALSE(s.popup.timer()->isActive());

    QTRY_VERIFY(s.popup.timer()->isActive());
    // Compared through the platform clock and not with 3000, as the test runs on shortened time.
    EXPECT_EQ(s.popup.timer()->interval(), platform::clock::timer_ms(3.0));
    EXPECT_EQ(s.popup.pos().y(), 10);
    EXPECT_TRUE(s.popup.isVisible());
    QTRY_VERIFY(s.popup.isHidden());
    EXPECT_EQ(sequence, (QStringList{"slide_in done", "timer", "slide_out done"}));
    // The bottom edge is y + height - 1, so a popup 80 high has to reach y = -80, giving -1, to be
    // wholly above its host.
    EXPECT_LT(s.popup.geometry().bottom(), 0);
}

TEST(NotificationPopup, ANewNotificationStartsOverFromAnyState) {
    test::FastTime fast(0.02);
    test::TempAssets assets;
    const QString icon = assets.picture("assets/images/icon.png", {20, 20}, Qt::red, Qt::red);
    Screen s;
    s.popup.show_notification(QStringLiteral("first"), icon, QStringLiteral("chatapp:rachel"));
    QTRY_VERIFY(s.popup.timer()->isActive());
    // Waits for the last phase, so the second notification has a running animation to interrupt.
    QTRY_COMPARE(s.popup.slide_out()->state(), QAbstractAnimation::Running);

    s.popup.show_notification(QStringLiteral("second"));
    EXPECT_EQ(s.popup.slide_out()->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(s.popup.slide_in()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(s.popup.label()->text(), QStringLiteral("second"));
    // A target left over from the first notification would make a tap on the second one open the
    // wrong chat.
    EXPECT_EQ(s.popup.scene_target, QString());
    // No icon path: the previous icon stays.
    EXPECT_EQ(s.popup.icon()->pixmap().size(), QSize(20, 20));
    QTRY_VERIFY(s.popup.isHidden());
}

struct TargetCase {
    const char* name;
    QString target;
    bool with_screen;
    QStringList calls;
    QString log_line;
};

TEST(NotificationPopup, TapsOpenTheTarget) {
    // What follows "chatapp:" is trimmed and opened as a chat, after the present one is saved,
    // while the log keeps the target as given. "gallery" has no such prefix and goes to
    // change_scene unchanged.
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
            s.popup.chat_app_dm_node = &dm;
        s.popup.show_notification(QStringLiteral("tap me"), QString(), c.target);
        // Started after the notification is shown, so the lines compared come from the tap.
        platform::log::Capture log;
        QTest::mouseClick(&s.popup, Qt::LeftButton, {}, QPoint(30, 20));
        EXPECT_EQ(dm.calls, c.calls) << c.name;
        EXPECT_TRUE(log.texts().contains(c.log_line)) << c.name << ": " << log.texts().join("|").toStdString();
        if (!c.with_screen) {
            EXPECT_EQ(log.texts(platform::log::Stream::Err), QStringList{c.log_line}) << c.name;
        }
    }
}

TEST(NotificationPopup, DragsAndOtherButtonsAreNoTaps) {
    Screen s;
    test::RecordingChatAppDM dm;
    s.popup.chat_app_dm_node = &dm;
    s.popup.show_notification(QStringLiteral("tap me"), QString(), QStringLiteral("gallery"));
    // Pressed at x = 30 and released at x = 41: a move of 11 pixels is a drag. The middle click
    // and the release without a press after it must not count either.
    QTest::mousePress(&s.popup, Qt::LeftButton, {}, QPoint(30, 20));
    QTest::mouseRelease(&s.popup, Qt::LeftButton, {}, QPoint(41, 20));
    QTest::mouseClick(&s.popup, Qt::MiddleButton, {}, QPoint(30, 20));
    QTest::mouseRelease(&s.popup, Qt::LeftButton, {}, QPoint(50, 20));
    EXPECT_EQ(dm.calls, QStringList());
    QTest::mouseClick(&s.popup, Qt::RightButton, {}, QPoint(30, 20));
    // The right button does count as a tap, and the list holding one call shows that the earlier
    // attempts left nothing behind.
    EXPECT_EQ(dm.calls, QStringList{"change_scene gallery"});
}

}  // namespace
