/*
 * Checks how the style sheet is prepared for the application and how live widgets take up a new
 * scale. The first tests treat `expand_colors` and `scale_sizes` as plain text functions,
 * comparing whole strings so that an unwanted change elsewhere in the sheet shows too. The last
 * one applies the packaged theme, measures bubbles on screen, and compares the measurements after
 * scaling up and back down.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QTest>

#include "platform/log.h"
#include "ui/chat_app/msg_bubble_generic.h"
#include "ui/theme.h"
#include "ui_test_helpers.h"

namespace {

// A known name is replaced by its colour, while an unknown one stays in the text as written and is
// reported in the log.
TEST(Theme, StyleSheetNamesColoursOfTheTable) {
    platform::log::Capture log;
    const QString expanded = ui::theme::expand_colors(
        QStringLiteral("QWidget { color: @text; background: @accent; } QFrame { border: 1px solid @no_such_colour; }"));
    EXPECT_EQ(expanded, QStringLiteral("QWidget { color: #f2f3f5; background: #3b82f6; } "
                                       "QFrame { border: 1px solid @no_such_colour; }"));
    EXPECT_TRUE(log.contains(QStringLiteral("@no_such_colour")));
}

TEST(Theme, SizesScaleAndHairlinesStay) {
    const QString sheet =
        QStringLiteral("a { font-size: 16px; margin: 0px; border: 1px solid; width: 1.5px; } b { x: 12 }");
    // Only numbers followed by px are touched, so `x: 12` stays. At 0.5 the 1px border would be
    // half a pixel and comes out as 1px, not 0, while a true 0px remains 0.
    EXPECT_EQ(ui::theme::scale_sizes(sheet, 1.0), sheet);
    EXPECT_EQ(ui::theme::scale_sizes(sheet, 2.0),
              QStringLiteral("a { font-size: 32px; margin: 0px; border: 2px solid; width: 3px; } b { x: 12 }"));
    EXPECT_EQ(ui::theme::scale_sizes(sheet, 0.5),
              QStringLiteral("a { font-size: 8px; margin: 0px; border: 1px solid; width: 1px; } b { x: 12 }"));
}

// Qt squares a box whose corner radii add up to more than its side, so a
// radius never rounds up past half of the size it was drawn for.
TEST(Theme, RadiiRoundDownSoPillsStayRound) {
    const QString sheet = QStringLiteral(
        "h { width: 52px; height: 52px; border-radius: 26px; } "
        "g { height: 60px; border-top-left-radius: 30px; border-radius: 30px 30px; margin: 4px; }");
    // 52 * 0.68 = 35.36 gives 35, and the radius 17.68 goes down to 17; rounded up, two radii of
    // 18 would make 36, more than the side. Other sizes go to the nearest pixel: 60 gives 40.8 and
    // so 41, and the margin 2.72 becomes 3.
    EXPECT_EQ(
        ui::theme::scale_sizes(sheet, 0.68),
        QStringLiteral("h { width: 35px; height: 35px; border-radius: 17px; } "
                       "g { height: 41px; border-top-left-radius: 20px; border-radius: 20px 20px; margin: 3px; }"));
}

// A window shown at twice the logical size: bubbles already on screen grow
// with it, their text, their padding and an emoji's extra size alike.
TEST(Theme, ShownBubblesFollowTheScale) {
    test::ThemedApp theme;
    msg_bubble_generic text(msg_bubble_generic::CHARACTER);
    text.set_text(QStringLiteral("hello"));
    msg_bubble_generic emoji(msg_bubble_generic::CHARACTER);
    emoji.set_text(QStringLiteral("\U0001F44D"));
    text.show();
    emoji.show();
    // The style sheet's font reaches a label only when it is polished, so this must come before
    // the sizes are read.
    text.text_label()->ensurePolished();
    emoji.text_label()->ensurePolished();
    const int base = text.text_label()->font().pixelSize();
    // Qt reports -1 as the pixel size of a font set in points, and the multiples below would mean
    // nothing then.
    ASSERT_GT(base, 0);
    EXPECT_EQ(emoji.text_label()->font().pixelSize(), 3 * base);
    const int padding = text.frame()->layout()->contentsMargins().left();

    ui::theme::set_scale(*qApp, 2.0);
    EXPECT_EQ(ui::theme::px(10), 20);
    // Lets the events that the new scale has posted arrive before anything is measured.
    QApplication::processEvents();
    text.text_label()->ensurePolished();
    emoji.text_label()->ensurePolished();
    EXPECT_EQ(text.text_label()->font().pixelSize(), 2 * base);
    EXPECT_EQ(emoji.text_label()->font().pixelSize(), 6 * base);
    EXPECT_EQ(text.frame()->layout()->contentsMargins().left(), 2 * padding);

    // Going back must give the very first values, which shows that each scale is worked out from
    // the original sizes and not from the last result.
    ui::theme::set_scale(*qApp, 1.0);
    QApplication::processEvents();
    EXPECT_EQ(emoji.text_label()->font().pixelSize(), 3 * base);
    EXPECT_EQ(text.frame()->layout()->contentsMargins().left(), padding);
}

}  // namespace
