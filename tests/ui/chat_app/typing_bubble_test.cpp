/*
 * Checks when the typing indicator animates and what it announces. show_typing() starts the pulse
 * unless reduced motion is set, hide() stops it, and an optional name adds a label and changes the
 * accessible text.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "core/settings/user_settings.h"
#include "support/eventually.h"
#include "support/test_support.h"
#include "ui/chat_app/typing_bubble.h"

// The dots pulse on the frame clock while the bubble is shown, one after the
// other; hidden, the bubble listens to no frame at all.
TEST(TypingBubble, PulsesOnlyWhileShown) {
    test::TempUserData user;
    QWidget host;
    host.resize(540, 200);
    host.show();
    TypingBubble bubble(&host);
    bubble.hide();
    EXPECT_FALSE(bubble.animating());

    bubble.show_typing();
    EXPECT_TRUE(bubble.isVisible());
    EXPECT_TRUE(bubble.animating());
    const double start = bubble.phase();
    ASSERT_EVENTUALLY(bubble.phase() != start);
    // Dots pulsing one after the other sit at different levels at the same phase.
    EXPECT_NE(bubble.dot_level(0), bubble.dot_level(2));
    EXPECT_EQ(bubble.accessibleName(), "Typing…");
    EXPECT_TRUE(bubble.findChild<QLabel*>("TypingName")->isHidden());

    bubble.hide();
    EXPECT_FALSE(bubble.animating());
    // Any frame still reaching the hidden bubble during the wait would move the phase on.
    const double stopped = bubble.phase();
    QTest::qWait(50);
    EXPECT_EQ(bubble.phase(), stopped);
}

TEST(TypingBubble, NamesTheSpeakerInGroupsAndStaysStillWithReducedMotion) {
    test::TempUserData user;
    // Set before show_typing(), which is where the animation would start.
    core::user_settings::set_reduced_motion(true);
    QWidget host;
    host.resize(540, 200);
    host.show();
    TypingBubble bubble(&host);
    bubble.show_typing("cathryn");
    EXPECT_FALSE(bubble.animating());
    auto* name = bubble.findChild<QLabel*>("TypingName");
    EXPECT_FALSE(name->isHidden());
    EXPECT_EQ(name->text(), "Cathryn");
    EXPECT_EQ(bubble.accessibleName(), "Cathryn is typing…");
    // The visible name needs extra height compared with a bubble without one.
    EXPECT_GT(bubble.sizeHint().height(), TypingBubble().sizeHint().height());
}
