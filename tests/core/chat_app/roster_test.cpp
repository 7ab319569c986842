/*
 * Checks how the roster is parsed and how the rest of the chat app leans on it. The first two
 * tests feed broken text to the parser, one for faults inside a single row and one for faults that
 * leave no usable roster at all. The others read the packaged roster, load an old save over a
 * shorter roster, and look up pictures by speaker name. Each test builds its own input, so their
 * order does not matter.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/chat_app/chat_app_chats_helper.h"
#include "core/chat_app/chat_app_constants.h"
#include "core/chat_app/roster.h"
#include "platform/log.h"
#include "support/test_support.h"

using core::roster::Problem;

namespace {

// A story folder with the files a row may point at.
struct Story {
    // The folder and all that was written into it go away when the Story does, so a test must keep
    // the Story alive while it parses.
    QTemporaryDir dir;
    // This file has to exist: a script path leading to it is then refused for where it lies, not
    // for being absent.
    Story() { test::write_file(dir.filePath("outside.dialogue"), "x"); }
    QString root() const { return dir.path() + "/story"; }
    // "outside.dialogue" lies next to the story folder, not in it.
};

// Spans two lines of text on purpose. The line number expected in the table test counts on that.
const QByteArray GOOD_ROW =
    R"({"name": "tutorial", "state": "unlocked", "dialogue": "asset://assets/dialogue/tutorial.dialogue",
        "image": "asset://assets/images/Wren.png"})";

// Builds a complete row and appends extra fields before the closing brace. The argument must be
// empty or start with a comma, as in `, "colour": "red"`, or the result is not JSON.
QByteArray wren(const QByteArray& fields) {
    return R"({"name": "wren", "state": "locked", "dialogue": "asset://assets/dialogue/wren_chapter_1.dialogue",
               "image": "asset://assets/images/Wren.png")" +
           fields + "}";
}

}  // namespace

// Puts one faulty row behind a good one and expects exactly one problem from it. A fixture file
// missing from the list below would add a second problem and fail cases that have nothing to do
// with files.
TEST(Roster, EachBadRowIsReportedWithItsRowAndLineAndOnlyThatRowIsLeftOut) {
    struct Case {
        const char* what;
        QByteArray row;
        const char* code;
        Problem::Level level;
        // In this table a warning goes with a kept row and an error with a dropped one. A new case
        // has to state both, since they are checked separately.
        bool row_kept;
        // A fragment of the reason, so the rest of the wording may change without breaking the
        // test.
        const char* reason_part;
    };
    const Case cases[] = {
        {"a missing field", R"({"name": "wren", "state": "locked", "image": "asset://assets/images/Wren.png"})",
         "roster-field", Problem::Level::Error, false, "the field dialogue is missing"},
        {"a field that is not text", R"({"name": "wren", "state": 1, "dialogue": "x", "image": "y"})", "roster-field",
         Problem::Level::Error, false, "the field state is not text"},
        {"an unknown field still runs", wren(R"(, "colour": "red")"), "roster-field", Problem::Level::Warning, true,
         "unknown field colour"},
        {"a duplicate name", GOOD_ROW, "roster-duplicate", Problem::Level::Error, false, "already a row above"},
        {"upper case",
         R"({"name": "Wren", "state": "locked", "dialogue": "asset://assets/dialogue/wren_chapter_1.dialogue", "image": "asset://assets/images/Wren.png"})",
         "roster-name", Problem::Level::Error, false, "not in lower case"},
        {"a path separator",
         R"({"name": "../wren", "state": "locked", "dialogue": "asset://assets/dialogue/wren_chapter_1.dialogue", "image": "asset://assets/images/Wren.png"})",
         "roster-name", Problem::Level::Error, false, "holds '.'"},
        {"only prefixes",
         R"({"name": "dev_group_", "state": "locked", "dialogue": "asset://assets/dialogue/wren_chapter_1.dialogue", "image": "asset://assets/images/Wren.png"})",
         "roster-name", Problem::Level::Error, false, "no name to show"},
        {"an unknown state",
         R"({"name": "wren", "state": "hidden", "dialogue": "asset://assets/dialogue/wren_chapter_1.dialogue", "image": "asset://assets/images/Wren.png"})",
         "roster-state", Problem::Level::Error, false, "the state hidden is none of unlocked, locked, dev"},
        {"a script outside the root",
         R"({"name": "wren", "state": "locked", "dialogue": "asset://../outside.dialogue", "image": "asset://assets/images/Wren.png"})",
         "roster-dialogue", Problem::Level::Error, false, "outside the asset root"},
        {"a script path that is no asset path",
         R"({"name": "wren", "state": "locked", "dialogue": "/etc/passwd", "image": "asset://assets/images/Wren.png"})",
         "roster-dialogue", Problem::Level::Error, false, "not a full asset path"},
        {"a script not written yet",
         R"({"name": "wren", "state": "locked", "dialogue": "asset://assets/dialogue/wren_chapter_2.dialogue", "image": "asset://assets/images/Wren.png"})",
         "roster-dialogue", Problem::Level::Warning, true, "there is no script"},
        {"a missing picture",
         R"({"name": "wren", "state": "locked", "dialogue": "asset://assets/dialogue/wren_chapter_1.dialogue", "image": "asset://assets/images/None.png"})",
         "roster-image", Problem::Level::Warning, true, "there is no file asset://assets/images/None.png"},
        {"a picture outside the root",
         R"({"name": "wren", "state": "locked", "dialogue": "asset://assets/dialogue/wren_chapter_1.dialogue", "image": "asset://../../etc/passwd"})",
         "roster-image", Problem::Level::Warning, true, "outside the asset root"},
        {"half a creator card", wren(R"(, "rd_discovery_banner": "asset://scenes/rosedrop/sprites/b.jpg")"),
         "roster-field", Problem::Level::Error, false, "all four fields"},
        {"a row that is no object", "42", "roster-row", Problem::Level::Error, false, "an object"},
    };
    // The files the rows may point at. wren_chapter_2.dialogue and None.png are left out, as two
    // cases need them to be absent.
    Story story;
    for (const char* file : {"assets/dialogue/tutorial.dialogue", "assets/dialogue/wren_chapter_1.dialogue",
                             "assets/images/Wren.png", "scenes/rosedrop/sprites/b.jpg"})
        test::write_file(story.root() + "/" + file, "x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray text = "[\n  " + GOOD_ROW + ",\n  " + c.row + "\n]\n";
        const core::roster::Roster roster = core::roster::parse(text, "roster.json", story.root());
        ASSERT_TRUE(roster.readable);
        ASSERT_EQ(roster.problems.size(), 1) << roster.problems.first().log_line().toStdString();
        const Problem& p = roster.problems.first();
        EXPECT_EQ(p.code, c.code);
        EXPECT_EQ(p.level, c.level);
        // Rows are counted from 1, so the row after the good one is 2.
        EXPECT_EQ(p.row, 2);
        EXPECT_EQ(p.line, 4);  // the good row takes lines 2 and 3
        EXPECT_TRUE(p.reason.contains(c.reason_part)) << p.reason.toStdString();
        EXPECT_TRUE(p.log_line().startsWith(QString(c.level == Problem::Level::Error ? "ERROR" : "WARNING") +
                                            ": roster roster.json row 2 (line 4): "))
            << p.log_line().toStdString();
        // The good row survives in every case; the row under test adds a second character only
        // when it is kept.
        ASSERT_EQ(roster.characters.size(), c.row_kept ? 2 : 1);
        EXPECT_EQ(roster.characters.first().name, "tutorial");
    }
}

TEST(Roster, AFileThatCannotBeReadLeavesNoRosterAndNamesTheFile) {
    struct Case {
        const char* what;
        // The null case skips the write below, so the folder stays empty and the reader meets a
        // path with no file.
        const char* text;  // nullptr: no file
        const char* reason_part;
    };
    const Case cases[] = {
        {"no file", nullptr, "there is no roster file"},
        {"not JSON", "[{\"name\": ", "not JSON"},
        {"an object", "{\"name\": \"tutorial\"}", "not a list of rows"},
        {"no row that can run", "[{\"name\": \"Tutorial\"}]", "no row of the roster can run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case, so the file of one case cannot be found by the next.
        QTemporaryDir root;
        const QString file = root.filePath("assets/config/roster.json");
        if (c.text)
            test::write_file(file, c.text);
        // Takes the root folder, not the file; the reader itself adds assets/config/roster.json,
        // which is why the same path is built above for comparison.
        const core::roster::Roster roster = core::roster::read(root.path());
        EXPECT_FALSE(roster.readable);
        EXPECT_TRUE(roster.characters.isEmpty());
        // The file's own problem comes last, after any of its rows'.
        ASSERT_FALSE(roster.problems.isEmpty());
        const Problem& whole = roster.problems.last();
        EXPECT_EQ(whole.file, file);
        // A problem of the whole file has no row or line in its prefix, unlike the row problems of
        // the test above.
        EXPECT_TRUE(whole.log_line().startsWith("ERROR: roster " + file + ": ")) << whole.log_line().toStdString();
        EXPECT_TRUE(whole.reason.contains(c.reason_part)) << whole.reason.toStdString();
    }
}

// Guards the content that ships, not the parser. Adding or removing a packaged character means
// changing both counts here, and the count in the story folder test, which expects one more than
// this.
TEST(Roster, ThePackagedRosterReadsWithoutAProblemAndRoundTripsThroughTheSaveRecord) {
    const core::roster::Roster& roster = ChatAppConstants::roster_file();
    EXPECT_TRUE(roster.readable);
    // Reports every problem rather than stopping at the first, so one run shows all that is wrong
    // with the packaged file.
    for (const Problem& p : roster.problems)
        ADD_FAILURE() << p.log_line().toStdString();
    ASSERT_EQ(roster.characters.size(), 21);
    // A field that equality compares but the record loses would fail here, naming the character it
    // happened to.
    for (const Character& c : roster.characters)
        EXPECT_EQ(Character::from_record(c.to_record()), c) << c.name.toStdString();
    EXPECT_EQ(ChatAppConstants::characters().size(), 21);
}

TEST(Roster, AChatWhoseRowIsGoneKeepsItsEntryAndItsFile) {
    // A story folder whose roster has lost anna, over a save that played her.
    QTemporaryDir story;
    test::write_file(story.filePath("assets/dialogue/tutorial.dialogue"), "x");
    test::write_file(story.filePath("assets/config/roster.json"), "[" + GOOD_ROW + "]");
    // Has to come before the helper loads, so that it meets the short roster and not the packaged
    // one.
    test::TempAssetRoot assets(story.path());
    test::TempUserData data;
    const QByteArray anna_chat = R"({"history":[]})";
    // The chat file is written beside the contact list, so the last check can tell whether loading
    // or updating touched it.
    data.write("virtualphone/messenger/chat_anna", anna_chat);
    data.write(
        "virtualphone/messenger/contacts_list",
        R"([{"dialogue":"asset://assets/dialogue/anna_chapter_1.dialogue","image":"asset://assets/images/Anna_Profile_Pic.png","name":"anna","state":"unlocked"}])");
    ChatAppChatsHelper helper;
    helper.load_characters_from_file();
    // Updating the other chat makes the checks below cover the state after a change, not only
    // after a load.
    helper.update_character("tutorial");
    // One entry comes from the roster and one from the save. Anna stands second although the save
    // lists nobody else, so the roster's character goes in front of the one whose row is gone.
    ASSERT_EQ(helper.state().size(), 2);
    EXPECT_EQ(helper.state()[1].value("name").toString(), "anna");
    EXPECT_EQ(helper.state()[1].value("state").toString(), "unlocked");
    EXPECT_TRUE(data.read("virtualphone/messenger/contacts_list").contains("\"name\":\"anna\""));
    // Compared byte for byte, so even a rewrite with the same meaning would fail.
    EXPECT_EQ(data.read("virtualphone/messenger/chat_anna"), anna_chat);
}

// Maps the name a group chat shows for a speaker to a row of the roster. Case, spaces against
// underscores and the creator prefix must not matter, but a group row must not be taken for a
// person.
TEST(Roster, AGroupSpeakersPictureIsTheImageOfTheirChat) {
    // Sets only the name and the picture and leaves the rest at its defaults, as the lookup is
    // tested on these two alone.
    auto row = [](const char* name, const char* image) {
        Character c;
        c.name = QString::fromLatin1(name);
        c.image = QString::fromLatin1(image);
        return c;
    };
    // Two group rows carry "polly" in their names, one before her own row and one after it. A
    // loose match would return group.png or dev_group.png instead of polly.png.
    const QList<Character> characters{
        row("group_polly's_lamp_chat", "group.png"),
        row("polly", "polly.png"),
        row("rachel's_bull", "bull.png"),
        row("rosedrop-sienna", "sienna.png"),
        row("dev_group_polly", "dev_group.png"),
        row("mabel", ""),
    };
    struct Case {
        const char* speaker;
        const char* picture;
    };
    // "Rachel's Bull" finds "rachel's_bull", and "Sienna" finds "rosedrop-sienna". An empty
    // picture is expected for a row without an image (mabel), for a name with no row (mia), for a
    // group's own title and for an empty name.
    const Case cases[] = {
        {"polly", "polly.png"},
        {"Polly", "polly.png"},
        {"Rachel's Bull", "bull.png"},
        {"rachel's_bull", "bull.png"},
        {"Sienna", "sienna.png"},
        {"mabel", ""},
        {"mia", ""},
        {"Polly's Lamp Chat", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speaker);
        EXPECT_EQ(core::roster::speaker_picture(characters, QString::fromLatin1(c.speaker)),
                  QString::fromLatin1(c.picture));
    }
}
