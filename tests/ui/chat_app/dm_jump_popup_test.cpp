#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>
#include <QTest>

#include "ui/chat_app/dm_jump_popup.h"
#include "ui/chat_app/msg_bubble_generic.h"
#include "../ui_test_helpers.h"

namespace {

TEST(DmJumpPopup, OnlyTheLatestRequestStaysBound) {
    QWidget screen;
    screen.resize(540, 960);
    dm_jump_popup popup(&screen);
    screen.show();
    EXPECT_TRUE(popup.isHidden());
    test::RecordingChatAppDM first, second;
    popup.show_popup(3, &first);
    popup.show_popup(5, &second);
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.geometry(), screen.rect());
    QTest::mouseClick(popup.button_yes(), Qt::LeftButton);
    EXPECT_EQ(first.calls, QStringList());
    EXPECT_EQ(second.calls, QStringList{"roll_back_to_history_index 5"});
    EXPECT_TRUE(popup.isHidden());

    // Shown again for the same screen: one rollback per confirmation.
    popup.show_popup(2, &second);
    popup.show_popup(2, &second);
    popup.button_yes()->click();
    EXPECT_EQ(second.calls, (QStringList{"roll_back_to_history_index 5", "roll_back_to_history_index 2"}));
}

TEST(DmJumpPopup, ClosingWithoutConfirmingRollsNothingBack) {
    QWidget screen;
    screen.resize(540, 960);
    dm_jump_popup popup(&screen);
    screen.show();
    test::RecordingChatAppDM dm;
    popup.show_popup(4, &dm);
    popup.button_no()->click();
    EXPECT_TRUE(popup.isHidden());
    popup.show_popup(4, &dm);
    // A tap on the dimmed backdrop, far from the card.
    QTest::mouseClick(&popup, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(popup.isHidden());
    EXPECT_EQ(dm.calls, QStringList());
    // The popup follows the screen's size.
    screen.resize(600, 1000);
    EXPECT_EQ(popup.size(), QSize(600, 1000));
}

}  // namespace

// The tapped message is the one lit through the backdrop; it stays lit only
// while the popup asks, and a request for a message not on screen lights none.
TEST(DmJumpPopup, MarksTheTappedMessageWhileItAsks) {
    test::ThemedApp theme;
    QWidget host;
    host.resize(540, 960);
    auto* column = new QVBoxLayout(&host);
    auto* earlier = new msg_bubble_generic(msg_bubble_generic::CHARACTER, &host);
    earlier->set_text("Earlier");
    earlier->history_index = 2;
    auto* tapped = new msg_bubble_generic(msg_bubble_generic::PLAYER, &host);
    tapped->set_text("This one");
    tapped->history_index = 4;
    column->addWidget(earlier);
    column->addWidget(tapped);
    column->addStretch(1);
    host.show();
    dm_jump_popup popup(&host);
    test::RecordingChatAppDM dm;

    popup.show_popup(4, &dm);
    EXPECT_EQ(popup.marked_bubble(), tapped);
    QApplication::processEvents();
    const QImage shot = host.grab().toImage();
    const QPoint inside = tapped->frame()->mapTo(&host, tapped->frame()->rect().center());
    const QPoint other = earlier->frame()->mapTo(&host, earlier->frame()->rect().center());
    // The tapped bubble keeps its colour; the other one is dimmed.
    EXPECT_EQ(shot.pixelColor(inside), tapped->frame()->grab().toImage().pixelColor(tapped->frame()->rect().center()));
    EXPECT_LT(shot.pixelColor(other).lightness(),
              earlier->frame()->grab().toImage().pixelColor(earlier->frame()->rect().center()).lightness());

    popup.button_no()->click();
    EXPECT_EQ(popup.marked_bubble(), nullptr);
    popup.show_popup(9, &dm);
    EXPECT_EQ(popup.marked_bubble(), nullptr);
}
