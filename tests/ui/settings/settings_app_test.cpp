/*
 * Drives the settings screen through its real controls, found by object name, and checks what
 * comes of it in the stored settings, in the text of an open chat bubble and in the language
 * picker. Each test sets up its user data before it touches a setting or builds a screen. The
 * theme's scale and text size outlast a single widget, so the test that changes them also sets
 * them back.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "core/settings/user_settings.h"
#include "platform/scene_tree.h"
#include "support/test_support.h"
#include "ui/chat_app/msg_bubble_generic.h"
#include "ui/locale/locale_select.h"
#include "ui/settings/settings_app.h"
#include "ui/theme.h"
#include "../ui_test_helpers.h"

using core::user_settings::ChatSpeed;
using core::user_settings::TextSize;

namespace {

// A QFont holds its size in pixels or in points and gives -1 for the other, so points are
// converted to compare sizes in one unit: 12 points at 96 dpi are 12 * 96 / 72 = 16 pixels.
double pixel_size(const QWidget* widget) {
    const QFont font = widget->font();
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * widget->logicalDpiY() / 72.0;
}

}  // namespace

// The screen shows what is saved, and each control saves at once.
TEST(SettingsApp, ShowsTheSavedSettingsAndSavesEachChange) {
    test::TempUserData user;
    // Saved before the screen is built, so the checks below show that it reads stored values.
    core::user_settings::set_chat_speed(ChatSpeed::FAST);
    core::user_settings::set_volume(40);
    test::ScreenServices services;
    SettingsApp screen(services.services);
    EXPECT_TRUE(screen.findChild<QAbstractButton*>("ChatSpeed2")->isChecked());
    // No text size was saved above, so this is the default.
    EXPECT_TRUE(screen.findChild<QAbstractButton*>("TextSize1")->isChecked());
    EXPECT_EQ(screen.findChild<QSlider*>("Volume")->value(), 40);
    EXPECT_EQ(screen.findChild<QLabel*>("VolumeValue")->text(), "40 %");

    screen.findChild<QAbstractButton*>("ChatSpeed3")->click();
    EXPECT_EQ(core::user_settings::chat_speed(), ChatSpeed::INSTANT);
    // The speeds exclude each other: choosing one must release the last.
    EXPECT_FALSE(screen.findChild<QAbstractButton*>("ChatSpeed2")->isChecked());
    screen.findChild<QCheckBox*>("ReducedMotion")->click();
    EXPECT_TRUE(core::user_settings::reduced_motion());
    auto* sounds = screen.findChild<QCheckBox*>("Sounds");
    ASSERT_NE(sounds, nullptr);
    EXPECT_TRUE(sounds->isChecked());
    EXPECT_EQ(sounds->accessibleName(), "Sounds");
    sounds->click();
    EXPECT_FALSE(core::user_settings::sounds());
    // Moving the slider from code emits the same valueChanged signal as a drag.
    screen.findChild<QSlider*>("Volume")->setValue(75);
    EXPECT_EQ(core::user_settings::volume(), 75);
    EXPECT_EQ(screen.findChild<QLabel*>("VolumeValue")->text(), "75 %");
}

// A larger text size grows the bubbles' text at once, and the theme keeps it
// when it is applied again (a new window scale, a new language).
TEST(SettingsApp, TextSizeGrowsOpenBubblesAtOnce) {
    test::TempUserData user;
    test::ThemedApp theme;
    msg_bubble_generic bubble(msg_bubble_generic::CHARACTER);
    bubble.set_text("Hello there");
    bubble.show();
    auto* label = bubble.findChild<QLabel*>("TextLabel");
    ASSERT_NE(label, nullptr);
    // The bubble is open and measured before the settings screen exists, so later growth is a
    // change to a live widget.
    const double normal = pixel_size(label);

    test::ScreenServices services;
    SettingsApp screen(services.services);
    screen.findChild<QAbstractButton*>("TextSize2")->click();
    EXPECT_EQ(core::user_settings::text_size(), TextSize::LARGE);
    QApplication::processEvents();
    // Large is 1.2 times normal; the one pixel of slack allows for rounding.
    EXPECT_NEAR(pixel_size(label), normal * 1.2, 1.0);
    ui::theme::set_scale(*qApp, 2.0);
    QApplication::processEvents();
    // Window scale and text size multiply: 2.0 * 1.2 = 2.4. With a normal size of 16 pixels that
    // is 38.4, whereas a theme that forgot the text size would give 32.
    EXPECT_NEAR(pixel_size(label), normal * 2.4, 1.0);

    // Back to normal size and scale, which checks the way down and leaves the application as it
    // was for later tests.
    screen.findChild<QAbstractButton*>("TextSize1")->click();
    ui::theme::set_scale(*qApp, 1.0);
    QApplication::processEvents();
    EXPECT_NEAR(pixel_size(label), normal, 0.5);
    EXPECT_DOUBLE_EQ(ui::theme::text_scale(), 1.0);
}

TEST(SettingsApp, LanguageOpensThePicker) {
    test::TempUserData user;
    test::ScreenServices services;
    QWidget host;
    host.resize(540, 960);
    // The host owns the screen and is searched for the picker, which need not be a child of the
    // screen. It has to be shown before the click, since a widget in a hidden parent never counts
    // as visible.
    auto* screen = new SettingsApp(services.services, &host);
    screen->resize(540, 960);
    host.show();
    screen->findChild<QAbstractButton*>("LanguageButton")->click();
    auto* picker = host.findChild<locale_select*>();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isVisible());
    picker->findChild<QPushButton*>("BackButton")->click();
}
