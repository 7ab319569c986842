/*
 * Checks the popup that confirms a jump back in a chat. A request binds an index and a chat, Yes
 * sends a single rollback to the chat bound last, and No or a tap on the backdrop hides the popup
 * without any call.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "ui/chat_app/dm_jump_popup.h"
#include "ui_test_helpers.h"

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
    // Repeating a request must not stack a second handler on the button, or one click would record
    // index 2 twice.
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
    // Closing with No leaves the popup usable, so it is opened again before the other way out is
    // tried.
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
