/*
 * Pins down the built-in character roster row by row, along with the folder that chats are saved
 * in. Order, counts and fields are fixed expectations, so adding, removing or moving a character
 * means changing the numbers and indexes here too. The shorter list without developer chats is
 * checked by its own positions, and the pictures named in the rows have to exist as files.
 */
#include <gtest/gtest.h>

#include <QFileInfo>

#include "core/chat_app/chat_app_constants.h"
#include "core/chat_app/util_dialogue.h"
#include "platform/paths.h"

TEST(ChatAppConstants, RosterOrderAndKinds) {
    const QStringList expected_fixed = {"dev_dev_test",
                                        "tutorial",
                                        "cathryn",
                                        "lilith",
                                        "naomi",
                                        "polly",
                                        "rachel",
                                        "amber",
                                        "mabel",
                                        "alice",
                                        "anna",
                                        "rachel's_bull",
                                        "group_polly's_lamp_chat",
                                        "dev_unlock_test",
                                        "dev_group_group_test",
                                        "dev_sync_tags"};
    QStringList ids = ChatAppConstants::get_character_list(true);
    // Stops the test on a wrong size, since the fixed indexes below, up to 20, could otherwise
    // reach past the end.
    ASSERT_EQ(ids.size(), 21);
    EXPECT_EQ(ids.mid(0, 16), expected_fixed);
    EXPECT_TRUE(ids[16].startsWith("dev_"));
    EXPECT_EQ(ids[17], "dev_rosedrop-testing");
    for (int i = 18; i < 21; ++i)
        EXPECT_TRUE(ids[i].startsWith("rosedrop-")) << ids[i].toStdString();
    // removeDuplicates returns how many entries it removed, so 0 means the ids are unique.
    EXPECT_EQ(ids.removeDuplicates(), 0);

    int unlocked = 0, locked = 0, dev = 0;
    for (const QJsonObject& row : ChatAppConstants::characters()) {
        const QString name = row["name"].toString();
        const QString state = row["state"].toString();
        // The comparisons add 1 or 0. A row with some other state would be counted nowhere, and
        // the totals 8, 11 and 2 would no longer add up to 21.
        unlocked += state == "unlocked";
        locked += state == "locked";
        dev += state == "dev";
        EXPECT_EQ(name, name.toLower());
        for (const char* key : {"dialogue", "image"})
            EXPECT_TRUE(platform::paths::is_asset_path(row[key].toString())) << name.toStdString() << " " << key;
        EXPECT_TRUE(row["dialogue"].toString().startsWith("asset://assets/dialogue/"));
        EXPECT_TRUE(row["dialogue"].toString().endsWith(".dialogue"));
        EXPECT_TRUE(row["image"].toString().startsWith("asset://assets/images/"));

        const bool creator = util_dialogue::is_rosedrop_chat(name);
        for (const char* key : {"rd_discovery_banner", "rd_creator_banner"}) {
            // Checks both directions: a creator row must have the banner and another row must not.
            // dev_rosedrop-testing counts as a creator too, despite its dev_ prefix.
            EXPECT_EQ(row.contains(key), creator) << name.toStdString() << " " << key;
            if (creator) {
                EXPECT_TRUE(row[key].toString().startsWith("asset://scenes/rosedrop/sprites/"));
            }
        }
        for (const char* key : {"rd_discovery_description", "rd_creator_description"}) {
            EXPECT_EQ(row.contains(key), creator) << name.toStdString() << " " << key;
            if (creator) {
                EXPECT_FALSE(row[key].toString().isEmpty());
            }
        }
    }
    EXPECT_EQ(unlocked, 8);
    EXPECT_EQ(locked, 11);
    EXPECT_EQ(dev, 2);
    EXPECT_EQ(ChatAppConstants::characters()[1]["dialogue"].toString(), "asset://assets/dialogue/tutorial.dialogue");
    EXPECT_EQ(ChatAppConstants::characters()[17]["rd_creator_banner"].toString(),
              "asset://scenes/rosedrop/sprites/rosedrop_creator_banner_example.jpg");
}

TEST(ChatAppConstants, CharacterListLeavesOutDeveloperChats) {
    const QStringList ids = ChatAppConstants::get_character_list();
    // Six of the 21 ids begin with dev_, which leaves 15. One of the six, dev_dev_test, stands
    // ahead of group_polly's_lamp_chat, so that chat moves from index 12 to 11.
    ASSERT_EQ(ids.size(), 15);
    EXPECT_EQ(ids.first(), "tutorial");
    EXPECT_EQ(ids[11], "group_polly's_lamp_chat");
    for (const QString& id : ids.mid(12))
        EXPECT_TRUE(id.startsWith("rosedrop-")) << id.toStdString();
    for (const QString& id : ids)
        EXPECT_FALSE(id.startsWith("dev_"));
}

TEST(ChatAppConstants, SaveDirIsBelowTheUserDataRoot) {
    EXPECT_EQ(ChatAppConstants::SAVE_DIR, "virtualphone/messenger/");
    EXPECT_EQ(ChatAppConstants::save_path("chat_x"),
              platform::paths::user_data_root() + "/virtualphone/messenger/chat_x");
}

TEST(ChatAppConstants, RosterPicturesShipWithTheGame) {
    for (const QJsonObject& row : ChatAppConstants::characters()) {
        for (const QString& key : row.keys()) {
            const QString value = row[key].toString();
            // Dialogue paths are left out of the existence check; names, states and descriptions
            // drop out because they are not asset paths.
            if (key == "dialogue" || !platform::paths::is_asset_path(value))
                continue;
            const QString file = platform::paths::resolve_asset(value);
            EXPECT_TRUE(!file.isEmpty() && QFileInfo::exists(file)) << value.toStdString();
        }
    }
}
