/*
 * Checks how the saved contact list and the built-in roster are kept in step. A test prepares a
 * temporary user data folder, sometimes with a contacts file in it, and then builds a
 * ChatAppChatsHelper, which loads in its constructor; a file meant for that first load must
 * therefore be written before the helper exists. The tests change the list through the helper and
 * compare the list in memory, the JSON on disk and the captured log. DevBuild adds the assertions
 * raised in a developer build.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "core/chat_app/chat_app_chats_helper.h"
#include "core/chat_app/chat_app_constants.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/verbose.h"
#include "support/test_support.h"

using platform::log::Stream;

namespace {

const QString CONTACTS_FILE = "virtualphone/messenger/contacts_list";

QStringList names(const QList<QJsonObject>& list) {
    QStringList result;
    for (const QJsonObject& entry : list)
        result.append(entry["name"].toString());
    return result;
}

// Passing true keeps the developer chats in, because the helper's own list holds them too; with
// the default call the order comparisons would not match.
QStringList roster_names() {
    return ChatAppConstants::get_character_list(true);
}

// Reads the names from disk instead of from the helper, so a test can tell a saved change from one
// held in memory. Text that is not a JSON array gives an empty list, which fails a comparison with
// a filled one.
QStringList saved_names(const test::TempUserData& data) {
    QStringList result;
    for (const QJsonValue& entry : QJsonDocument::fromJson(data.read(CONTACTS_FILE)).array())
        result.append(entry["name"].toString());
    return result;
}

// Uses platform::json::stringify, so the result can be compared byte for byte with the file the
// helper writes, key order and spacing included.
QByteArray to_file(const QList<QJsonObject>& entries) {
    QJsonArray array;
    for (const QJsonObject& entry : entries)
        array.append(entry);
    return platform::json::stringify(array);
}

}  // namespace

TEST(ChatAppChatsHelper, WithoutFileStartsFromTheRosterAndWritesNothing) {
    test::TempUserData data;
    platform::log::Capture capture;
    ChatAppChatsHelper helper;
    EXPECT_EQ(helper.state(), ChatAppConstants::characters());
    EXPECT_EQ(
        capture.texts(Stream::Out),
        QStringList{"INFO: no save file found for chat chats_list (this is normal if nothing has been saved yet)"});
    EXPECT_FALSE(data.exists(CONTACTS_FILE));
}

TEST(ChatAppChatsHelper, TouchedCharactersMoveToTheFrontAndTheFileFollows) {
    test::TempUserData data;
    platform::log::Capture capture;
    ChatAppChatsHelper helper;
    helper.update_character("rachel");
    helper.update_character("tutorial");

    // Rachel is touched first and tutorial second, so the later one leads: tutorial, rachel, then
    // the remaining roster in its old order. Removing both names before prepending keeps them from
    // appearing twice.
    QStringList expected = roster_names();
    expected.removeAll("rachel");
    expected.removeAll("tutorial");
    expected.prepend("rachel");
    expected.prepend("tutorial");
    EXPECT_EQ(names(helper.state()), expected);
    EXPECT_EQ(saved_names(data), expected);

    helper.unlock_character("alice");
    EXPECT_EQ(names(helper.state()).mid(0, 3), (QStringList{"alice", "tutorial", "rachel"}));
    EXPECT_TRUE(helper.is_character_unlocked("alice"));

    // The store is addressed case-insensitively when moving entries around.
    helper.update_character("RACHEL");
    EXPECT_EQ(names(helper.state()).first(), "rachel");
    EXPECT_EQ(saved_names(data).first(), "rachel");
}

TEST(ChatAppChatsHelper, FileIsCompactSortedUtf8) {
    test::TempUserData data;
    platform::log::Capture capture;
    ChatAppChatsHelper helper;
    // Touching these two makes the start of the file predictable: tutorial, then the creator row
    // with its extra rd_ fields, then dev_dev_test, which heads the untouched roster. The expected
    // text ends after the dialogue path of that third record.
    helper.update_character("dev_rosedrop-testing");
    helper.update_character("tutorial");
    const QByteArray file = data.read(CONTACTS_FILE);
    const QByteArray expected_start =
        R"([{"dialogue":"asset://assets/dialogue/tutorial.dialogue","image":"asset://assets/images/Developer_Profile.png",)"
        R"("name":"tutorial","state":"unlocked"},)"
        R"({"dialogue":"asset://assets/dialogue/dev_rosedrop-testing.dialogue",)"
        R"("image":"asset://assets/images/Default_Profile_Pic.png","name":"dev_rosedrop-testing",)"
        R"("rd_creator_banner":"asset://scenes/rosedrop/sprites/rosedrop_creator_banner_example.jpg",)"
        R"("rd_creator_description":"Placeholder text for the creator profile.",)"
        R"("rd_discovery_banner":"asset://scenes/rosedrop/sprites/rosedrop_discovery_banner_example.jpg",)"
        R"("rd_discovery_description":"Placeholder text for the discovery list.","state":"locked"},)"
        R"({"dialogue":"asset://assets/dialogue/dev_test.dialogue",)";
    EXPECT_TRUE(file.startsWith(expected_start)) << file.left(expected_start.size() + 40).constData();
    EXPECT_TRUE(file.endsWith("}]"));
    EXPECT_FALSE(file.contains('\n'));

    // Text outside ASCII is written as UTF-8, not escaped.
    helper.get_character("tutorial")->insert("note", QString::fromUtf8("Zoë ❤"));
    helper.save_characters_to_file();
    EXPECT_TRUE(data.read(CONTACTS_FILE).contains(QString::fromUtf8(R"("note":"Zoë ❤")").toUtf8()));
}

TEST(ChatAppChatsHelper, LockAndUnlockAlwaysMoveAndRewrite) {
    test::TempUserData data;
    platform::log::Capture capture;
    ChatAppChatsHelper helper;
    // With nothing on disk yet, a file found after the next call must come from it, although
    // anna's state does not change.
    ASSERT_FALSE(data.exists(CONTACTS_FILE));
    helper.lock_character("anna");  // already locked
    EXPECT_EQ(names(helper.state()).first(), "anna");
    EXPECT_EQ(saved_names(data).first(), "anna");
    EXPECT_FALSE(helper.is_character_unlocked("anna"));

    helper.unlock_character("tutorial");
    helper.lock_character("tutorial");
    EXPECT_EQ(helper.get_character("tutorial")->value("state"), "locked");
    EXPECT_FALSE(capture.contains("locking char"));

    // The verbose switch is global and not tied to a scope, so it has to be turned off again by
    // hand. An ASSERT between the two calls could return early and leave it on for later tests.
    platform::set_verbose(true);
    helper.unlock_character("anna");
    helper.lock_character("anna");
    platform::set_verbose(false);
    EXPECT_TRUE(capture.texts(Stream::Out).contains("INFO: unlocking char: anna"));
    EXPECT_TRUE(capture.texts(Stream::Out).contains("INFO: locking char: anna"));
}

TEST(ChatAppChatsHelper, LookupsDifferInCase) {
    test::TempUserData data;
    platform::log::Capture capture;
    ChatAppChatsHelper helper;
    // The index lookup ignores case, so "Rachel" is found at rachel's roster position, 6.
    // get_character and is_character_unlocked compare exactly: one returns null and the other
    // false, although rachel herself is unlocked.
    EXPECT_EQ(helper.get_char_index("Rachel"), roster_names().indexOf("rachel"));
    EXPECT_EQ(helper.get_character("Rachel"), nullptr);
    EXPECT_FALSE(helper.is_character_unlocked("Rachel"));
    EXPECT_TRUE(helper.is_character_unlocked("rachel"));
    EXPECT_EQ(helper.get_char_index("nobody"), -1);

    // Developer rows never count as unlocked, in a developer build neither.
    test::DevBuild dev(true);
    EXPECT_FALSE(helper.is_character_unlocked("dev_dev_test"));
    // A record without a state counts as locked. Tutorial starts out unlocked, so removing the
    // field is what turns the answer to false.
    helper.get_character("tutorial")->remove("state");
    EXPECT_FALSE(helper.is_character_unlocked("tutorial"));
}

TEST(ChatAppChatsHelper, InvalidStateIsIgnored) {
    for (bool dev_build : {false, true}) {
        test::TempUserData data;
        platform::log::Capture capture;
        test::DevBuild dev(dev_build);
        ChatAppChatsHelper helper;
        capture.clear();
        // Some roster rows do carry the state "dev", yet it cannot be set through this call, which
        // accepts locked and unlocked.
        helper.set_character_state("tutorial", "dev");
        EXPECT_EQ(helper.state(), ChatAppConstants::characters());
        EXPECT_FALSE(data.exists(CONTACTS_FILE));
        EXPECT_TRUE(capture.lines().isEmpty());
        EXPECT_EQ(dev.assertions(),
                  dev_build ? QStringList{"state must be locked or unlocked, but was: dev"} : QStringList{});
    }
}

TEST(ChatAppChatsHelper, UnknownCharacterChangesNothing) {
    test::TempUserData data;
    test::DevBuild dev(true);
    platform::log::Capture capture;
    ChatAppChatsHelper helper;
    capture.clear();
    helper.update_character("nobody");
    helper.unlock_character("nobody");
    EXPECT_EQ(helper.state(), ChatAppConstants::characters());
    EXPECT_FALSE(data.exists(CONTACTS_FILE));
    EXPECT_EQ(capture.texts(Stream::Err),
              (QStringList{"ERROR: couldn't update character access: doesn't exist",
                           "ERROR: couldn't change character state: character doesn't exist"}));
    EXPECT_EQ(dev.assertions(), (QStringList{"character does not exist", "character does not exist"}));
}

TEST(ChatAppChatsHelper, LoadMergesTheRosterIntoTheSavedList) {
    test::TempUserData data;
    QList<QJsonObject> saved;
    for (const QJsonObject& row : ChatAppConstants::characters()) {
        const QString name = row["name"].toString();
        if (name == "anna")
            continue;  // saved by a build that did not have her yet
        QJsonObject entry = row;
        if (name == "cathryn")
            entry["dialogue"] = "asset://assets/dialogue/cathryn_chapter_3.dialogue";
        if (name == "alice")
            entry["state"] = "unlocked";
        if (name == "dev_rosedrop-testing")
            entry["rd_creator_description"] = "saved text";
        saved.append(entry);
    }
    saved.move(names(saved).indexOf("rachel"), 0);
    // Inserting after the move leaves rachel at 0 and retired at 3. In the other order, moving
    // rachel to the front would push retired on to 4 and the order[3] check would fail.
    saved.insert(3, QJsonObject{{"name", "retired"}, {"state", "unlocked"}, {"extra", "kept"}});
    data.write(CONTACTS_FILE, to_file(saved));

    platform::log::Capture capture;
    ChatAppChatsHelper helper;
    const QStringList order = names(helper.state());
    EXPECT_EQ(order.first(), "rachel");
    EXPECT_EQ(order[3], "retired");
    EXPECT_EQ(order.last(), "anna");
    // The save holds 20 roster rows, 21 less anna, plus retired; appending anna makes 22.
    EXPECT_EQ(order.size(), 22);
    EXPECT_EQ(helper.get_character("anna")->value("state"), "locked");
    EXPECT_EQ(capture.texts(Stream::Out), QStringList{"INFO: appended missing character to saved contacts list"});

    // The roster decides the dialogue path, so the saved chapter_3 turns back into chapter_1.
    // State and creator text come from the save, and a character the roster does not know keeps
    // its fields, extra included.
    EXPECT_EQ(helper.get_character("cathryn")->value("dialogue"), "asset://assets/dialogue/cathryn_chapter_1.dialogue");
    EXPECT_TRUE(helper.is_character_unlocked("alice"));
    EXPECT_EQ(helper.get_character("dev_rosedrop-testing")->value("rd_creator_description"), "saved text");
    EXPECT_EQ(*helper.get_character("retired"),
              (QJsonObject{{"name", "retired"}, {"state", "unlocked"}, {"extra", "kept"}}));

    // Loading writes nothing back; the next change does, with the merged list.
    EXPECT_EQ(data.read(CONTACTS_FILE), to_file(saved));
    helper.update_character("mabel");
    QStringList expected = order;
    expected.move(order.indexOf("mabel"), 0);
    EXPECT_EQ(saved_names(data), expected);
}

TEST(ChatAppChatsHelper, VerboseLoadPrintsTheAppendedRecord) {
    test::TempUserData data;
    data.write(CONTACTS_FILE, "[]");
    platform::set_verbose(true);
    platform::log::Capture capture;
    ChatAppChatsHelper helper;
    platform::set_verbose(false);
    EXPECT_EQ(names(helper.state()), roster_names());
    const QStringList out = capture.texts(Stream::Out);
    // An appended row logs two lines, the message and the record as JSON, and an empty save lacks
    // all 21 rows: 21 * 2 = 42.
    ASSERT_EQ(out.size(), 42);
    EXPECT_EQ(out[0], "INFO: appended missing character to saved contacts list");
    EXPECT_EQ(out[1], QString::fromUtf8(platform::json::stringify(ChatAppConstants::characters()[0])));
}

TEST(ChatAppChatsHelper, DamagedFileKeepsTheListInMemory) {
    // Mixes text that cannot be parsed, such as an array cut off midway, with valid JSON of the
    // wrong kind: an object, a number, a string and null. With two build kinds the body runs 12
    // times.
    const QByteArray damaged[] = {"", "[{\"name\":", "{\"name\":\"tutorial\"}", "5", "\"text\"", "null"};
    for (const QByteArray& text : damaged) {
        for (bool dev_build : {false, true}) {
            test::TempUserData data;
            platform::log::Capture capture;
            // Unlocking alice makes the held list differ from the roster, so a reload that fell
            // back to the roster instead of keeping the list would be noticed.
            ChatAppChatsHelper helper;
            helper.unlock_character("alice");
            const QList<QJsonObject> held = helper.state();

            data.write(CONTACTS_FILE, text);
            capture.clear();
            test::DevBuild dev(dev_build);
            helper.load_characters_from_file();
            EXPECT_EQ(helper.state(), held) << text.constData();
            const QStringList errors = capture.texts(Stream::Err);
            ASSERT_EQ(errors.size(), 1) << text.constData();
            // Either message will do, because it depends on the parser whether a bare value such
            // as 5 is a parse error or merely the wrong type.
            EXPECT_TRUE(errors[0].startsWith("JSON Parse Error: ") ||
                        errors[0] ==
                            "ERROR: contacts save file is not a list of characters, keeping the contacts "
                            "list in memory")
                << errors[0].toStdString();
            EXPECT_EQ(dev.assertions(),
                      dev_build ? QStringList{"loading contacts save file JSON failed!"} : QStringList{});

            // The next change replaces the damaged file with the list held.
            helper.update_character("alice");
            EXPECT_EQ(saved_names(data), names(held));
        }
    }
}

TEST(ChatAppChatsHelper, WrongShapedEntriesAndFields) {
    test::TempUserData data;
    // The first three entries are no records: a number, an object without a name and one whose
    // name is not text. The other three have a usable name, so they stay and lose just the fields
    // of the wrong type.
    QJsonArray saved{
        7,
        QJsonObject{{"state", "unlocked"}},
        QJsonObject{{"name", 12}, {"state", "unlocked"}},
        QJsonObject{{"name", "alice"}, {"state", QJsonArray{"unlocked"}}, {"rd_creator_banner", 3}},
        QJsonObject{{"name", "retired"}, {"state", true}, {"image", "asset://x.png"}},
        QJsonObject{{"name", "tutorial"}, {"state", "locked"}, {"dialogue", QJsonObject{}}},
    };
    data.write(CONTACTS_FILE, platform::json::stringify(saved));
    platform::log::Capture capture;
    ChatAppChatsHelper helper;

    const QStringList order = names(helper.state());
    EXPECT_EQ(order.mid(0, 3), (QStringList{"alice", "retired", "tutorial"}));
    // Three usable entries, two of them in the roster, leave 19 roster rows to append: 3 + 19 =
    // 22.
    EXPECT_EQ(order.size(), 22);
    EXPECT_EQ(*helper.get_character("alice"), ChatAppConstants::characters()[9]);
    EXPECT_EQ(*helper.get_character("retired"), (QJsonObject{{"name", "retired"}, {"image", "asset://x.png"}}));
    EXPECT_EQ(helper.get_character("tutorial")->value("state"), "locked");
    EXPECT_EQ(helper.get_character("tutorial")->value("dialogue"), "asset://assets/dialogue/tutorial.dialogue");

    const QStringList errors = capture.texts(Stream::Err);
    // Errors follow the order of the entries and, within an entry, the sorted order of the keys.
    // That is why alice's rd_creator_banner comes before her state, although the initialiser above
    // lists state first.
    const QStringList expected_errors = {
        "ERROR: contacts save file entry 7 is not a character record, skipping it",
        R"(ERROR: contacts save file entry {"state":"unlocked"} is not a character record, skipping it)",
        R"(ERROR: contacts save file entry {"name":12,"state":"unlocked"} is not a character record, skipping it)",
        R"(ERROR: contacts save file entry "alice" has a field "rd_creator_banner" that is not text, ignoring it)",
        R"(ERROR: contacts save file entry "alice" has a field "state" that is not text, ignoring it)",
        R"(ERROR: contacts save file entry "retired" has a field "state" that is not text, ignoring it)",
        R"(ERROR: contacts save file entry "tutorial" has a field "dialogue" that is not text, ignoring it)",
    };
    EXPECT_EQ(errors, expected_errors);
}

TEST(ChatAppChatsHelper, ResetRestoresTheRosterAndSaves) {
    test::TempUserData data;
    platform::log::Capture capture;
    ChatAppChatsHelper helper;
    helper.unlock_character("alice");
    helper.get_character("rachel")->insert("state", "locked");  // the list's own record
    EXPECT_FALSE(helper.is_character_unlocked("rachel"));
    helper.reset();
    EXPECT_EQ(helper.state(), ChatAppConstants::characters());
    EXPECT_EQ(data.read(CONTACTS_FILE), to_file(ChatAppConstants::characters()));
}

TEST(ChatAppChatsHelper, WriteFailureIsLoggedAndTheListStillChanges) {
    test::TempUserData data;
    // A plain file now sits at the path of the messenger folder, so nothing can be created below
    // it and saving the list fails.
    data.write("virtualphone/messenger", "a file where the folder belongs");
    platform::log::Capture capture;
    ChatAppChatsHelper helper;
    capture.clear();
    helper.unlock_character("alice");
    EXPECT_TRUE(helper.is_character_unlocked("alice"));
    EXPECT_EQ(names(helper.state()).first(), "alice");
    const QStringList errors = capture.texts(Stream::Err);
    // The contact list first; the new contact's badge cannot be written either.
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].startsWith("ERROR: couldn't write the contacts list to " + data.path(CONTACTS_FILE)))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[1].contains("virtualphone/messenger/previews")) << errors[1].toStdString();
}
