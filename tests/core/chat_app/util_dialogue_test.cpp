/*
 * Checks the string helpers that turn a chat's file name into the name shown on screen, and the
 * test of whether a line id still belongs to a parsed script. The name helpers build on one
 * another: trimming gives the bare chat name in lower case, and capitalising that gives the
 * character's name. Tables hold the input next to its expected result, while the id checks run
 * against a sound script, an indented one and none at all.
 */
#include <gtest/gtest.h>

#include "core/chat_app/util_dialogue.h"
#include "dialogue/parser.h"
#include "platform/log.h"

using platform::log::Stream;

TEST(UtilDialogue, DisplayCapitalize) {
    const std::pair<const char*, const char*> cases[] = {
        {"tutorial", "Tutorial"},
        {"polly's_lamp_chat", "Polly's Lamp Chat"},
        {"group_test", "Group Test"},
        {"room6x", "Room 6x"},  // a digit splits from a single trailing letter only
        {"room6xy", "Room 6 Xy"},
        {"rosedrop-anna", "Rosedrop-anna"},
        {"camelCase", "Camel Case"},
        {"HTMLParser", "Html Parser"},
        {"R2D2", "R 2d 2"},
        {"__a__b__", "A B"},
        {"  spaced   out ", "Spaced Out"},
        {"", ""},
        {"élodie_über", "Élodie Über"},
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(util_dialogue::display_capitalize(QString::fromUtf8(text)), QString::fromUtf8(shown)) << text;
        // The result is fed back in and must come out unchanged, so "R 2d 2" stays "R 2d 2". A
        // name that is already fit to show can thus be passed through again.
        EXPECT_EQ(util_dialogue::display_capitalize(QString::fromUtf8(shown)), QString::fromUtf8(shown))
            << "not stable on its own result: " << shown;
    }
}

TEST(UtilDialogue, ChatNameFunctions) {
    struct Case {
        const char* chat;
        const char* trimmed;
        const char* character;
        bool rosedrop;
    };
    const Case cases[] = {
        {"tutorial", "tutorial", "Tutorial", false},
        {"dev_dev_test", "dev_test", "Dev Test", false},
        {"dev_group_group_test", "group_test", "Group Test", false},
        {"group_polly's_lamp_chat", "polly's_lamp_chat", "Polly's Lamp Chat", false},
        {"group_dev_x", "dev_x", "Dev X", false},  // prefixes count only in their order
        {"Dev_Rachel", "rachel", "Rachel", false},
        {"dev_rosedrop-testing", "rosedrop-testing", "Rosedrop-testing", true},
        {"Rosedrop-anna", "rosedrop-anna", "Rosedrop-anna", true},
        {"dev_group_rosedrop-x", "rosedrop-x", "Rosedrop-x", true},
        {"my_rosedrop-x", "my_rosedrop-x", "My Rosedrop-x", false},
    };
    for (const Case& c : cases) {
        // Trimming drops at most one dev_ and then one group_, and lowers the case. So
        // "dev_group_group_test" loses dev_ and the first group_ and ends as "group_test", while
        // "group_dev_x" keeps its dev_.
        EXPECT_EQ(util_dialogue::chat_trim_affixes(c.chat), c.trimmed) << c.chat;
        EXPECT_EQ(util_dialogue::chat_to_character_name(c.chat), c.character) << c.chat;
        // The rosedrop prefix must start the name once the affixes are gone:
        // "dev_group_rosedrop-x" counts, "my_rosedrop-x" does not.
        EXPECT_EQ(util_dialogue::is_rosedrop_chat(c.chat), c.rosedrop) << c.chat;
    }
}

TEST(UtilDialogue, TrimRosedropPrefixRemovesEveryCaseSensitiveOccurrence) {
    EXPECT_EQ(util_dialogue::chat_trim_rosedrop_prefix("rosedrop-a_rosedrop-b"), "a_b");
    EXPECT_EQ(util_dialogue::chat_trim_rosedrop_prefix("Rosedrop-anna"), "Rosedrop-anna");
    // Only the rosedrop part is cut here; the dev_ in front stays, unlike in chat_trim_affixes.
    EXPECT_EQ(util_dialogue::chat_trim_rosedrop_prefix("dev_rosedrop-testing"), "dev_testing");
}

TEST(UtilDialogue, RosedropCharacterName) {
    platform::log::Capture capture;
    EXPECT_EQ(util_dialogue::rosedrop_chat_to_char_name("dev_rosedrop-testing"), "Testing");
    // The inner capital makes no word break, as it would in "camelCase": the name is in lower case
    // before it is capitalised, so only its first letter is raised.
    EXPECT_EQ(util_dialogue::rosedrop_chat_to_char_name("Rosedrop-OdetteRose"), "Odetterose");
    EXPECT_EQ(util_dialogue::rosedrop_chat_to_char_name("rosedrop-sea_glass"), "Sea Glass");
    // The capture spans the whole test, so this proves that the three good names logged nothing
    // before the bad one adds its line.
    EXPECT_TRUE(capture.lines().isEmpty());

    EXPECT_EQ(util_dialogue::rosedrop_chat_to_char_name("tutorial"), "");
    EXPECT_EQ(capture.texts(Stream::Err),
              QStringList{"ERROR: given chat name in rosedrop_chat_name_to_char_name MUST have the rosedrop prefix!"});
}

TEST(UtilDialogue, LineIdValid) {
    // The first script gives two nodes in front: the line "A: one" and the choice whose first
    // response is "- pick". Both kinds of id are tried below.
    const dialogue::ScriptPtr script = dialogue::parse_script(QStringLiteral("A: one\n- pick\n    A: two\n"), "t");
    const dialogue::ScriptPtr broken = dialogue::parse_script(QStringLiteral("  A: indented\n"), "t");
    const QString line = script->nodes().front().id;
    const QString response = script->nodes()[1].responses.front().id;
    EXPECT_TRUE(util_dialogue::line_id_valid(line, script));
    EXPECT_TRUE(util_dialogue::line_id_valid(response, script));
    // A null id passes with a good script, a broken one and no script; any other id needs a script
    // that holds it, which END_LINE_ID does not satisfy.
    EXPECT_TRUE(util_dialogue::line_id_valid(QString(), script));
    EXPECT_TRUE(util_dialogue::line_id_valid(QString(), broken));
    EXPECT_TRUE(util_dialogue::line_id_valid(QString(), nullptr));
    EXPECT_FALSE(util_dialogue::line_id_valid(line, broken));
    EXPECT_FALSE(util_dialogue::line_id_valid(line, nullptr));
    EXPECT_FALSE(util_dialogue::line_id_valid(dialogue::END_LINE_ID, script));
    EXPECT_FALSE(util_dialogue::line_id_valid(QStringLiteral("gone"), script));
}
