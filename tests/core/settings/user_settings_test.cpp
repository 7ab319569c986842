/*
 * Checks the player's settings through their free functions, which keep them in a file apart from
 * the story's globals. Setters write that file and raise a shared change signal; getters read it
 * and replace what they can't use with a default. The tests either go through the setters or write
 * the file by hand to see how odd content is read.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/chat_app/chat_app_global.h"
#include "core/settings/user_settings.h"
#include "support/test_support.h"

using core::user_settings::ChatSpeed;
using core::user_settings::TextSize;

TEST(UserSettings, DefaultsUntilSetThenKeptInTheirOwnFile) {
    test::TempUserData user;
    EXPECT_EQ(core::user_settings::chat_speed(), ChatSpeed::NORMAL);
    EXPECT_EQ(core::user_settings::text_size(), TextSize::NORMAL);
    EXPECT_FALSE(core::user_settings::reduced_motion());
    EXPECT_EQ(core::user_settings::volume(), 100);
    EXPECT_TRUE(core::user_settings::sounds());
    EXPECT_FALSE(user.exists(core::user_settings::FILE_NAME));  // reading writes nothing

    QSignalSpy changed(&core::user_settings::Notifier::instance(), &core::user_settings::Notifier::changed);
    core::user_settings::set_chat_speed(ChatSpeed::INSTANT);
    core::user_settings::set_text_size(TextSize::LARGE);
    core::user_settings::set_reduced_motion(true);
    core::user_settings::set_volume(140);
    core::user_settings::set_sounds(false);
    // One signal for each of the five setters. The volume counts too, though 140 is clamped to
    // 100, the value it already had.
    EXPECT_EQ(changed.count(), 5);
    EXPECT_FALSE(core::user_settings::sounds());
    EXPECT_EQ(core::user_settings::chat_speed(), ChatSpeed::INSTANT);
    EXPECT_EQ(core::user_settings::text_size(), TextSize::LARGE);
    EXPECT_TRUE(core::user_settings::reduced_motion());
    EXPECT_EQ(core::user_settings::volume(), 100);  // clamped
    const QByteArray file = user.read("virtualphone/settings");
    // Choices are stored as words and not as numbers, so these words are part of the file format.
    EXPECT_TRUE(file.contains("\"chat_speed\": \"instant\"")) << file.toStdString();
    EXPECT_TRUE(file.contains("\"text_size\": \"large\"")) << file.toStdString();
}

// Resetting the persistent globals is a story matter; the player's settings
// stay as they were.
TEST(UserSettings, ResettingTheGlobalsKeepsThem) {
    test::TempUserData user;
    core::user_settings::set_chat_speed(ChatSpeed::FAST);
    core::user_settings::set_volume(30);
    ChatAppGlobal global;
    global.write_global("user_locale", "ja");
    global.reset_globals();
    EXPECT_EQ(core::user_settings::chat_speed(), ChatSpeed::FAST);
    EXPECT_EQ(core::user_settings::volume(), 30);
}

TEST(UserSettings, UnknownOrDamagedValuesReadAsDefaults) {
    test::TempUserData user;
    // Each value is either an unknown word or of the wrong type, and each falls back by itself to
    // its own default.
    user.write("virtualphone/settings",
               R"({"chat_speed": "warp", "text_size": 3, "reduced_motion": "yes", "volume": "loud",
                  "sounds": "off"})");
    EXPECT_EQ(core::user_settings::chat_speed(), ChatSpeed::NORMAL);
    EXPECT_EQ(core::user_settings::text_size(), TextSize::NORMAL);
    EXPECT_FALSE(core::user_settings::reduced_motion());
    EXPECT_EQ(core::user_settings::volume(), 100);
    EXPECT_TRUE(core::user_settings::sounds());
    user.write("virtualphone/settings", "{ not json");
    EXPECT_EQ(core::user_settings::chat_speed(), ChatSpeed::NORMAL);
    // A number out of range is not treated as damage: -5 is clamped to 0 and does not become the
    // default of 100.
    user.write("virtualphone/settings", R"({"volume": -5})");
    EXPECT_EQ(core::user_settings::volume(), 0);
}

TEST(UserSettings, SpeedAndSizeFactors) {
    // The speed factor grows as the chat gets slower, so it scales waiting time: 0 for INSTANT
    // means no wait at all.
    EXPECT_DOUBLE_EQ(core::user_settings::chat_speed_factor(ChatSpeed::NORMAL), 1.0);
    EXPECT_DOUBLE_EQ(core::user_settings::chat_speed_factor(ChatSpeed::INSTANT), 0.0);
    EXPECT_GT(core::user_settings::chat_speed_factor(ChatSpeed::SLOW), 1.0);
    EXPECT_LT(core::user_settings::chat_speed_factor(ChatSpeed::FAST), 1.0);
    EXPECT_DOUBLE_EQ(core::user_settings::text_size_factor(TextSize::NORMAL), 1.0);
    EXPECT_LT(core::user_settings::text_size_factor(TextSize::SMALL), 1.0);
    EXPECT_GT(core::user_settings::text_size_factor(TextSize::LARGE), 1.0);
}
