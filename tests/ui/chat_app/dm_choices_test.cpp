/*
 * Drives the reply area of a conversation by amount: `show_buttons` picks which named controls
 * appear and fills their captions, a click reports a number through a signal, and `shown_button`
 * leads from a number back to the button on display. The object names of the controls are the
 * contract these tests hold on to. The same widget is reused across calls, so much of the checking
 * is that a new amount fully replaces the state left by the one before.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "ui/chat_app/dm_choices.h"

namespace {

// Asks `isHidden` rather than `isVisible`, so it also works on a widget that was never shown
// itself. The result follows the order of `control_names()`, which is why the expected list for 5
// starts with "Response5".
QStringList visible_controls(const dm_choices& choices) {
    QStringList shown;
    for (const QString& name : dm_choices::control_names()) {
        auto* control = choices.findChild<QWidget*>(name);
        EXPECT_NE(control, nullptr) << name.toStdString();
        if (control && !control->isHidden())
            shown.append(name);
    }
    return shown;
}

// The control must exist, as it is used unchecked. The marker text tells a missing label apart
// from a caption that is merely blank.
QString caption(const dm_choices& choices, const QString& control) {
    auto* label = choices.findChild<QWidget*>(control)->findChild<QLabel*>(QStringLiteral("Caption"));
    return label ? label->text() : QStringLiteral("<no caption>");
}

// One text more than the largest layout takes, so an amount of 7 shows nothing because of the
// amount, not for lack of texts.
const QStringList texts{QStringLiteral("one"),  QStringLiteral("two"), QStringLiteral("three"), QStringLiteral("four"),
                        QStringLiteral("five"), QStringLiteral("six"), QStringLiteral("seven")};

TEST(DmChoices, ShowButtonsForEveryAmount) {
    // Negative amounts are states without replies, 0 is the plain advance, and 4 to 6 switch from
    // single to paired controls. The first and last rows lie just outside the range and show
    // nothing.
    const QList<std::pair<int, QStringList>> table{
        {-3, {}},
        {-2, {"Reset"}},
        {-1, {"Disabled"}},
        {0, {"Advance"}},
        {1, {"Response1"}},
        {2, {"Response1", "Response2"}},
        {3, {"Response1", "Response2", "Response3"}},
        {4, {"Response1-1", "Response1-2", "Response2-1", "Response2-2"}},
        {5, {"Response5", "Response1-1", "Response1-2", "Response2-1", "Response2-2"}},
        {6, {"Response1-1", "Response1-2", "Response2-1", "Response2-2", "Response3-1", "Response3-2"}},
        {7, {}},
    };
    dm_choices choices;
    // The rows below name 13 different controls between them; a control added later fails here
    // until the table covers it.
    EXPECT_EQ(dm_choices::control_names().size(), 13);
    EXPECT_EQ(visible_controls(choices), QStringList());
    // Every amount after every other: nothing of the previous call survives.
    for (const auto& [before, unused] : table) {
        // Eleven rows give 121 ordered pairs, each amount after itself included. For example, 6
        // then 1 must leave "Response1" alone.
        for (const auto& [amount, expected] : table) {
            choices.show_buttons(before, texts);
            choices.show_buttons(amount, texts);
            EXPECT_EQ(visible_controls(choices), expected) << before << " then " << amount;
        }
    }
}

// Paired controls count through the pairs: "Response2-1" is 2 * (2 - 1) + 1 = 3, and "Response3-2"
// is 2 * (3 - 1) + 2 = 6.
TEST(DmChoices, CaptionsFollowTheResponseNumbers) {
    dm_choices choices;
    choices.show_buttons(5, texts);
    EXPECT_EQ(caption(choices, "Response1-1"), "one");
    EXPECT_EQ(caption(choices, "Response1-2"), "two");
    EXPECT_EQ(caption(choices, "Response2-1"), "three");
    EXPECT_EQ(caption(choices, "Response2-2"), "four");
    EXPECT_EQ(caption(choices, "Response5"), "five");
    choices.show_buttons(6, texts);
    // The fifth text has two homes: "Response5" when there are five replies, "Response3-1" when
    // there are six.
    EXPECT_EQ(caption(choices, "Response3-1"), "five");
    EXPECT_EQ(caption(choices, "Response3-2"), "six");
    choices.show_buttons(3, texts);
    EXPECT_EQ(caption(choices, "Response3"), "three");
    // Fewer texts than buttons leaves the rest blank rather than failing.
    choices.show_buttons(2, {QStringLiteral("only")});
    EXPECT_EQ(caption(choices, "Response1"), "only");
    // The previous call left "two" here, so blank means the old caption was cleared.
    EXPECT_EQ(caption(choices, "Response2"), "");
}

TEST(DmChoices, EachButtonSendsItsNumber) {
    const QList<std::pair<QString, int>> table{
        {"Advance", 0},     {"Response1", 1},   {"Response2", 2},   {"Response3", 3},
        {"Response5", 5},   {"Response1-1", 1}, {"Response1-2", 2}, {"Response2-1", 3},
        {"Response2-2", 4}, {"Response3-1", 5}, {"Response3-2", 6},
    };
    dm_choices choices;
    choices.resize(540, 300);
    choices.show();
    QSignalSpy replies(&choices, &dm_choices::reply_pressed);
    QSignalSpy resets(&choices, &dm_choices::reset_pressed);
    // No amount has been chosen, so these controls are still hidden; `click()` works on a hidden
    // button as long as it is enabled. The number belongs to the control, which is why "Response1"
    // and "Response1-1" both send 1.
    for (const auto& [control, number] : table) {
        auto* button = choices.findChild<QWidget*>(control)->findChild<QPushButton*>();
        ASSERT_NE(button, nullptr) << control.toStdString();
        // Cleared for each row so that the count of one covers this click alone.
        replies.clear();
        button->click();
        ASSERT_EQ(replies.size(), 1) << control.toStdString();
        EXPECT_EQ(replies.at(0).at(0).toInt(), number) << control.toStdString();
    }
    EXPECT_EQ(resets.size(), 0);
    choices.findChild<QWidget*>("Reset")->findChild<QPushButton*>()->click();
    EXPECT_EQ(resets.size(), 1);
    // The one reply is left from the last row of the table, so the reset click added none.
    EXPECT_EQ(replies.size(), 1);
}

TEST(DmChoices, ShownButtonFindsOnlyVisibleControls) {
    dm_choices choices;
    choices.show_buttons(5, texts);
    ASSERT_NE(choices.shown_button(5), nullptr);
    // Number 5 also belongs to "Response3-1", which is hidden in this layout, so the lookup has to
    // go by what is shown.
    EXPECT_EQ(choices.shown_button(5)->parentWidget()->objectName(), "Response5");
    EXPECT_EQ(choices.shown_button(6), nullptr);
    EXPECT_EQ(choices.shown_button(0), nullptr);
    choices.show_buttons(0, {});
    ASSERT_NE(choices.shown_button(0), nullptr);
    EXPECT_EQ(choices.shown_button(1), nullptr);
    choices.show_buttons(-1, {});
    // The disabled state does show a control, but it offers no button to press.
    EXPECT_EQ(choices.shown_button(-1), nullptr);
}

}  // namespace

// On a desktop each response shows the number key that sends it; the end of
// a chapter says the story goes on, above the restart control only.
TEST(DmChoices, KeysOnResponsesAndToBeContinuedAtTheEnd) {
    dm_choices choices;
    choices.resize(540, 400);
    // `isVisible` is true only when the parents are shown as well, so the marker checks below need
    // the widget on screen.
    choices.show();
    // One amount from the single layout and one from the paired layout; with 3, the texts beyond
    // the third go unused.
    for (int amount : {3, 6}) {
        choices.show_buttons(amount, {"a", "b", "c", "d", "e", "f"});
        for (int number = 1; number <= amount; ++number) {
            QPushButton* button = choices.shown_button(number);
            ASSERT_NE(button, nullptr);
            auto* key = button->findChild<QLabel*>("KeyHint");
            ASSERT_NE(key, nullptr) << number;
            EXPECT_EQ(key->text(), QString::number(number));
            // The spoken name is the text alone, without the key: number 3 gives "c".
            EXPECT_EQ(button->accessibleName(), QString(QChar('a' + number - 1)));
        }
    }
    auto* marker = choices.findChild<QLabel*>("ToBeContinued");
    ASSERT_NE(marker, nullptr);
    EXPECT_FALSE(marker->isVisible());
    choices.show_buttons(-2);
    EXPECT_TRUE(marker->isVisible());
    EXPECT_TRUE(marker->text().contains("To be continued"));
    EXPECT_EQ(choices.shown_button(0), nullptr);
    choices.show_buttons(-1);
    EXPECT_FALSE(marker->isVisible());
}

TEST(DmChoices, ABlockedChatSaysWhyInsteadOfShowingDots) {
    dm_choices choices;
    choices.show();
    auto* waiting = choices.findChild<QLabel*>("DisabledLabel");
    ASSERT_NE(waiting, nullptr);
    // Works without an earlier `show_buttons` call: the hint brings up the waiting label itself.
    choices.show_blocked_hint("Continue other chats to hear more from Rachel");
    EXPECT_TRUE(waiting->isVisible());
    EXPECT_EQ(waiting->text(), "Continue other chats to hear more from Rachel");
    // The hint lasts only until the next call; the ordinary disabled state puts the dots back, so
    // a caller that still wants the hint must set it again afterwards.
    choices.show_buttons(-1);
    EXPECT_EQ(waiting->text(), QString::fromUtf8("•  •  •"));
}
