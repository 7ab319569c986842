/*
 * Checks the chat's state and the history that can undo it. Messages, choices, variable changes,
 * jumps, markers and rollback actions are appended as JSON entries, and pop_history takes off the
 * last one, reverses its effect and puts back the ids of the step before. Later tests write that
 * state to a save file and read it again: what is well formed must come back equal, down to the
 * bytes, and what is damaged must leave the held values in place. A chat's name picks its file, so
 * the tests set it before loading or saving. Log capture, user data, clock and registered
 * operations reach beyond one chat, so the tests use scoped helpers or clean up by hand.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>

#include <functional>

#include "core/chat_app/chat_data.h"
#include "core/chat_app/rollback_operations.h"
#include "core/save/save_check.h"
#include "platform/clock.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/save_files.h"
#include "support/test_support.h"

using platform::log::Level;
using platform::log::Stream;

namespace {

// Seen keys drop the folder, the extension and the chat's name, so for the chat "cathryn" these
// scripts give keys that begin with "_chapter_1:", "_chapter_2:" and "_chapter_3:".
const QString CATHRYN_1 = "asset://assets/dialogue/cathryn_chapter_1.dialogue";
const QString CATHRYN_2 = "asset://assets/dialogue/cathryn_chapter_2.dialogue";
const QString CATHRYN_3 = "asset://assets/dialogue/cathryn_chapter_3.dialogue";

// A chat standing in cathryn's first chapter after one shown line.
struct Cathryn {
    ChatData chat;
    // Leaves one entry at index 0 with the ids "1" and "2" and nothing marked seen; the sizes and
    // indexes expected in the tests count from there.
    Cathryn() {
        chat.chat_name = "cathryn";
        chat.dialogue_file = CATHRYN_1;
        step("1", "2", ChatData::MSG_CHARACTER, "hello");
    }
    // The ids must be set before appending, because the new entry copies them from the chat.
    // Choices have an append function of their own. Returns the index of the new entry.
    int step(const QString& current, const QString& next, ChatData::HistoryType type, const QString& key) {
        chat.current_id = current;
        chat.next_id = next;
        return type == ChatData::CHOICE ? chat.append_choice(key) : chat.append_message(type, key);
    }
};

QJsonObject last(const ChatData& chat) {
    return chat.history.last();
}

// Holds the clock at `seconds` for one test.
struct FixedClock {
    // Put this before anything that records a message, since entries take their time from the
    // clock as they are appended.
    explicit FixedClock(double seconds) { platform::clock::set_fixed(seconds); }
    // Runs even when an ASSERT leaves the test early, so a fixed time cannot leak into the next
    // test.
    ~FixedClock() { platform::clock::use_system(); }
};

}  // namespace

TEST(ChatData, StartsEmpty) {
    ChatData chat;
    EXPECT_TRUE(chat.current_id.isEmpty());
    EXPECT_TRUE(chat.next_id.isEmpty());
    EXPECT_TRUE(chat.history.isEmpty());
    EXPECT_FALSE(chat.block_jumping());
}

TEST(ChatData, SeenKeys) {
    struct Case {
        const char* chat;
        QString script;
        const char* key;
    };
    // For cathryn the script shrinks to cathryn_chapter_1 and then, without the name, to
    // _chapter_1. The name is taken out wherever it occurs, so anna_anna leaves just "_", and its
    // case counts, so Rachel removes nothing. The folder goes only if it is assets/dialogue, and
    // .dialogue only at the very end. An empty script still gives a key, ":17".
    const Case cases[] = {
        {"cathryn", CATHRYN_1, "_chapter_1:17"},
        {"group_polly's_lamp_chat", "asset://assets/dialogue/polly_group_chat_chapter_1.dialogue",
         "polly_group_chat_chapter_1:17"},
        {"anna", "asset://assets/dialogue/anna_anna.dialogue", "_:17"},
        {"rachel", "asset://elsewhere/rachel_x.dialogue", "asset://elsewhere/_x:17"},
        {"Rachel", "asset://assets/dialogue/rachel_chapter_1.dialogue", "rachel_chapter_1:17"},
        {"q", "asset://assets/dialogue/y.dialogue.txt", "y.dialogue.txt:17"},
        {"tutorial", "", ":17"},
    };
    for (const Case& c : cases) {
        ChatData chat;
        chat.chat_name = c.chat;
        chat.dialogue_file = c.script;
        chat.set_seen("17");
        // Compares the whole list of keys, so a second key stored beside the right one fails too.
        EXPECT_EQ(chat.seen_ids.keys(), QStringList{c.key}) << c.chat;
    }
}

TEST(ChatData, MessagesRecordIdsAndMarkTheStepBeforeThemSeen) {
    const FixedClock clock(1767225600);
    ChatData chat;
    chat.chat_name = "cathryn";
    chat.dialogue_file = CATHRYN_1;
    chat.current_id = "1";
    chat.next_id = "2";
    EXPECT_EQ(chat.append_message(ChatData::MSG_CHARACTER, "hi"), 0);
    EXPECT_TRUE(chat.seen_ids.isEmpty());  // nothing stood before the first message
    // The type is spelled as the number that goes into save files, so renumbering HistoryType
    // fails here instead of misreading old saves.
    EXPECT_EQ(last(chat), (QJsonObject{{"type", 2},
                                       {"tr_key", "hi"},
                                       {"current_id", "1"},
                                       {"next_id", "2"},
                                       {"dialogue_file", CATHRYN_1},
                                       {"time", 1767225600}}));

    chat.current_id = "2";
    chat.next_id = "3";
    EXPECT_EQ(chat.append_choice("yes"), 1);
    EXPECT_TRUE(chat.seen_ids.isEmpty());  // a choice marks nothing
    EXPECT_EQ(last(chat), (QJsonObject{{"type", 7},
                                       {"tr_key", "yes"},
                                       {"current_id", "2"},
                                       {"next_id", "3"},
                                       {"dialogue_file", CATHRYN_1},
                                       {"time", 1767225600}}));

    chat.current_id = "3";
    chat.next_id = "4";
    EXPECT_EQ(chat.append_message(ChatData::MSG_PLAYER, "me too"), 2);
    // The key uses the next_id of the entry before, here the choice's "3", and the value is the
    // text key of the message that has just arrived. The message's own next_id "4" stays unseen
    // until another message follows.
    EXPECT_EQ(chat.seen_ids, (QMap<QString, QJsonValue>{{"_chapter_1:3", "me too"}}));
    EXPECT_TRUE(chat.is_seen("3"));
    EXPECT_FALSE(chat.is_seen("4"));

    chat.set_seen("9");
    // Without a value of its own, set_seen stores SEEN_VALUE; the automatic marks above store a
    // text key instead.
    EXPECT_EQ(chat.seen_ids.value("_chapter_1:9"), QJsonValue(ChatData::SEEN_VALUE));
}

TEST(ChatData, SetDataRecordsOnlyChanges) {
    ChatData chat;
    chat.current_id = "5";
    chat.next_id = "6";
    chat.set_data("met", true);
    // There is no "old" member, because the variable did not exist before. Popping relies on this
    // to know that it must remove the variable.
    EXPECT_EQ(last(chat),
              (QJsonObject{{"type", 3}, {"key", "met"}, {"new", true}, {"current_id", "5"}, {"next_id", "6"}}));
    chat.set_data("met", true);
    EXPECT_EQ(chat.history.size(), 1);

    // Inserted directly, so the history does not grow. These are real numbers, one of them nested
    // in a list, as opposed to the integers passed to set_data next.
    chat.data_state.insert("count", 1.0);
    chat.data_state.insert("list", QJsonDocument::fromJson(R"([1.0,{"a":2.0}])").array());
    chat.set_data("count", 1);
    chat.set_data("list", QJsonArray{1, QJsonObject{{"a", 2}}});
    EXPECT_EQ(chat.history.size(), 1) << "equal numbers of another kind are no change";

    chat.set_data("list", QJsonArray{1, QJsonObject{{"a", 3}}});
    // A number turned into a string of the same digits is a change, unlike 1.0 turned into 1.
    chat.set_data("count", "1");
    // The first entry, plus one for the list and one for the count.
    EXPECT_EQ(chat.history.size(), 3);
    EXPECT_EQ(last(chat)["old"], 1.0);
    EXPECT_EQ(last(chat)["new"], "1");
}

TEST(ChatData, PoppingDataChangesRestoresTheVariables) {
    ChatData chat;
    // A variable that holds null is not the same as a missing one: its change is recorded with
    // "old" set to null, while that of "fresh" has no "old" at all.
    chat.data_state.insert("nothing", QJsonValue::Null);
    chat.set_data("fresh", 3);
    chat.set_data("nothing", "something");
    EXPECT_EQ(last(chat)["old"], QJsonValue(QJsonValue::Null));
    EXPECT_TRUE(last(chat).contains("old"));

    // Undoes in reverse order, so "nothing" goes back to null first and "fresh" is dealt with by
    // the second pop.
    chat.pop_history();
    ASSERT_TRUE(chat.data_state.contains("nothing"));
    EXPECT_TRUE(chat.data_state["nothing"].isNull());
    chat.pop_history();
    EXPECT_FALSE(chat.data_state.contains("fresh")) << "a new variable is removed, not set to null";
}

TEST(ChatData, JumpMovesToTheNewScriptOncePerMessage) {
    Cathryn c;
    ChatData& chat = c.chat;
    QSignalSpy changed(&chat, &ChatData::dialogue_file_changed);
    chat.jump_dialogue(CATHRYN_2);
    // The jump entry keeps the ids of the step before the jump, "1" and "2". The chat's own ids
    // are cleared afterwards, since they mean nothing in the new script.
    EXPECT_EQ(
        last(chat),
        (QJsonObject{{"type", 4}, {"old", CATHRYN_1}, {"new", CATHRYN_2}, {"current_id", "1"}, {"next_id", "2"}}));
    EXPECT_EQ(chat.dialogue_file, CATHRYN_2);
    EXPECT_TRUE(chat.current_id.isEmpty());
    EXPECT_TRUE(chat.next_id.isEmpty());
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toString(), CATHRYN_2);

    platform::log::Capture capture;
    // No message came after the first jump, so this one is refused: the script stays, no entry is
    // added and no signal is sent.
    chat.jump_dialogue(CATHRYN_3);
    EXPECT_EQ(chat.dialogue_file, CATHRYN_2);
    EXPECT_EQ(chat.history.size(), 2);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(capture.texts(Stream::Err),
              QStringList{"WARNING: blocked jumping to " + CATHRYN_3 + " because we had already just jumped to " +
                          CATHRYN_2 + " and did not encounter new messages yet!"});

    // A choice lifts the block just as a message does. The chat goes to chapter 3 in the first
    // round and back to chapter 2 in the second, so each jump leads to another script.
    for (ChatData::HistoryType between : {ChatData::CHOICE, ChatData::MSG_SYSTEM}) {
        const QString script = chat.dialogue_file == CATHRYN_2 ? CATHRYN_3 : CATHRYN_2;
        c.step("a", "b", between, "k");
        chat.jump_dialogue(script);
        EXPECT_EQ(chat.dialogue_file, script);
    }
    // The first jump and the two from the loop; the blocked one is not among them.
    EXPECT_EQ(changed.size(), 3);
}

TEST(ChatData, FirstMessageAfterAJumpMarksTheOldIdInTheNewScript) {
    Cathryn c;
    // The jump becomes the last entry, so the next message takes the id to mark from it, while the
    // script part of the key comes from the chat, which is already in chapter two.
    c.chat.jump_dialogue(CATHRYN_2);
    c.step("", "1", ChatData::MSG_CHARACTER, "chapter two");
    // The jump entry's next_id ("2") is an id of chapter one.
    EXPECT_EQ(c.chat.seen_ids, (QMap<QString, QJsonValue>{{"_chapter_2:2", "chapter two"}}));
}

TEST(ChatData, PoppingAcrossAJump) {
    Cathryn c;
    ChatData& chat = c.chat;
    // With the jump and the message below, the history holds hello (1, 2), answer (2, 3), the jump
    // (2, 3) and new chapter (7, 8).
    c.step("2", "3", ChatData::MSG_PLAYER, "answer");
    chat.jump_dialogue(CATHRYN_2);
    c.step("7", "8", ChatData::MSG_CHARACTER, "new chapter");
    // Holds "_chapter_1:2" from the answer and "_chapter_2:3" from the line after the jump. Both
    // must survive the pops.
    const auto seen = chat.seen_ids;

    EXPECT_EQ(chat.pop_history()["tr_key"], "new chapter");
    EXPECT_EQ(chat.dialogue_file, CATHRYN_2);
    // The jump is the last entry again, so the ids are empty as they were right after jumping, not
    // the "2" and "3" stored in its entry.
    EXPECT_TRUE(chat.current_id.isEmpty());
    EXPECT_TRUE(chat.next_id.isEmpty());

    EXPECT_EQ(ChatData::entry_type(chat.pop_history()), ChatData::JUMP_DIALOGUE);
    // The script comes back from the entry's "old" member, and the ids are those of the answer,
    // the last step before the jump.
    EXPECT_EQ(chat.dialogue_file, CATHRYN_1);
    EXPECT_EQ(chat.current_id, "2");
    EXPECT_EQ(chat.next_id, "3");
    EXPECT_EQ(chat.seen_ids, seen) << "popping never forgets what was seen";

    // Takes off the answer and the first line. With no entry left to take ids from, both end up
    // empty.
    chat.pop_history();
    chat.pop_history();
    EXPECT_TRUE(chat.history.isEmpty());
    EXPECT_TRUE(chat.current_id.isEmpty());
    EXPECT_TRUE(chat.next_id.isEmpty());
}

TEST(ChatData, PoppingAJumpKeepsTheJumpBlock) {
    Cathryn c;
    // The block raised here outlives the entry: undoing the jump brings back the script but does
    // not allow another jump. That takes a new message or choice.
    c.chat.jump_dialogue(CATHRYN_2);
    c.chat.pop_history();
    EXPECT_EQ(c.chat.dialogue_file, CATHRYN_1);
    platform::log::Capture capture;
    c.chat.jump_dialogue(CATHRYN_3);
    EXPECT_EQ(c.chat.dialogue_file, CATHRYN_1);
    EXPECT_TRUE(capture.has_fragment(Level::Warning, "blocked jumping to "));
}

TEST(ChatData, PoppingAnEmptyHistory) {
    // The error is logged in both kinds of build; the assertion is raised in a dev build only.
    for (bool dev_build : {false, true}) {
        test::DevBuild dev(dev_build);
        platform::log::Capture capture;
        ChatData chat;
        chat.current_id = "4";
        EXPECT_TRUE(chat.pop_history().isEmpty());
        // With nothing to undo the ids stay as they are, unlike after popping the last remaining
        // entry, which clears them.
        EXPECT_EQ(chat.current_id, "4");
        EXPECT_EQ(capture.texts(Stream::Err), QStringList{"ERROR: pop_history called on an empty history!"});
        EXPECT_EQ(dev.assertions().size(), dev_build ? 1 : 0);
    }
}

TEST(ChatData, Markers) {
    Cathryn c;
    ChatData& chat = c.chat;
    // Four variables on top of the fixture's first line make five entries, so the marker lands at
    // index 5.
    for (int i = 0; i < 4; ++i)
        chat.set_data(QString::number(i), i);
    ASSERT_EQ(chat.history.size(), 5);
    chat.set_history_marker("met");
    EXPECT_EQ(chat.history_markers_state, (QMap<QString, int>{{"met", 5}}));
    // A marker is an entry itself and its history_index is its own position, not that of the entry
    // before it.
    EXPECT_EQ(chat.history[5],
              (QJsonObject{{"type", 5}, {"key", "met"}, {"history_index", 5}, {"current_id", "1"}, {"next_id", "2"}}));

    platform::log::Capture capture;
    // A name that is taken leaves the first marker where it is: no entry, just a warning, which
    // goes to the normal output rather than the error output.
    chat.set_history_marker("met");
    EXPECT_EQ(chat.history.size(), 6);
    EXPECT_EQ(capture.texts(Stream::Out), QStringList{"WARNING: history marker \"met\" already exists!"});

    {
        test::DevBuild dev(true);
        chat.set_history_marker("");
        EXPECT_EQ(dev.assertions(), QStringList{"history marker cannot be empty string!"});
    }
    // Holds just the message about the empty name, since the warning about the duplicate went to
    // the other stream.
    EXPECT_EQ(capture.texts(Stream::Err), QStringList{"ERROR: history marker cannot be empty string!"});
    EXPECT_EQ(chat.history.size(), 6);

    // Taking off the marker's entry also takes its name out of the state, which frees the name for
    // later use.
    chat.pop_history();
    EXPECT_TRUE(chat.history_markers_state.isEmpty());
}

TEST(ChatData, RollbackOperationsRunWhenTheirEntryIsPopped) {
    Cathryn c;
    ChatData& chat = c.chat;
    QList<QJsonArray> calls;
    // Stays at -1 unless the operation runs, so a call can be told from no call.
    qsizetype history_size_during_call = -1;
    // Registered outside the chat and holding references to locals of this test, so it has to be
    // unregistered before the test ends.
    RollbackOperations::register_operation("test_unlock", [&](const QJsonArray& args) {
        calls.append(args);
        history_size_during_call = chat.history.size();
    });

    platform::log::Capture capture;
    chat.add_on_rollback("test_unlock", QJsonArray{"alice", 2});
    // Names are not looked up when recording, so an unknown one is accepted here and reported only
    // when its entry is popped. Arguments left out are stored as an empty array.
    chat.add_on_rollback("test_missing");
    EXPECT_EQ(capture.texts(Stream::Out), (QStringList{R"(INFO: add_on_rollback: test_unlock args: ["alice",2])",
                                                       "INFO: add_on_rollback: test_missing args: []"}));
    EXPECT_EQ(chat.history[1], (QJsonObject{{"type", 6},
                                            {"func", "test_unlock"},
                                            {"args", QJsonArray{"alice", 2}},
                                            {"current_id", "1"},
                                            {"next_id", "2"}}));

    // The first round pops the test_missing entry recorded above. The second has to add another
    // one, which is done after the capture is cleared; its INFO line goes to the other stream and
    // does not disturb the check.
    for (bool dev_build : {false, true}) {
        test::DevBuild dev(dev_build);
        capture.clear();
        if (dev_build)
            chat.add_on_rollback("test_missing");
        chat.pop_history();
        EXPECT_EQ(capture.texts(Stream::Err),
                  QStringList{"ERROR: chat_data handling on_rollback: function test_missing not found on "
                              "ChatAppGlobal! ignoring!"});
        EXPECT_EQ(dev.assertions(),
                  dev_build ? QStringList{"chat_data handling on_rollback: function test_missing not found on "
                                          "ChatAppGlobal! ignoring!"}
                            : QStringList{});
    }
    EXPECT_EQ(chat.history.size(), 2) << "an unknown operation's entry is removed all the same";
    EXPECT_TRUE(calls.isEmpty());

    chat.pop_history();
    EXPECT_EQ(calls, QList<QJsonArray>{(QJsonArray{"alice", 2})});
    // One, the fixture's line: the entry is off the history before its operation runs, so an
    // operation that looks at the chat does not find the entry being undone.
    EXPECT_EQ(history_size_during_call, 1);
    RollbackOperations::unregister_operation("test_unlock");
}

TEST(ChatData, ResetKeepsNameAndSeenSteps) {
    Cathryn c;
    ChatData& chat = c.chat;
    // Must still be false at the end: reset drops the entries without undoing them, so rollback
    // operations do not run.
    bool rolled_back = false;
    RollbackOperations::register_operation("test_reset", [&](const QJsonArray&) { rolled_back = true; });
    chat.add_on_rollback("test_reset");
    chat.set_data("x", 1);
    chat.set_history_marker("m");
    c.step("2", "3", ChatData::MSG_CHARACTER, "bye");
    const auto seen = chat.seen_ids;
    // Comparing seen_ids after the reset would mean little if there were none. The "bye" line has
    // marked "_chapter_1:2".
    ASSERT_FALSE(seen.isEmpty());

    chat.reset();
    EXPECT_EQ(chat.chat_name, "cathryn");
    EXPECT_EQ(chat.seen_ids, seen);
    EXPECT_TRUE(chat.dialogue_file.isEmpty());
    EXPECT_TRUE(chat.current_id.isEmpty() && chat.next_id.isEmpty());
    EXPECT_TRUE(chat.data_state.isEmpty() && chat.history_markers_state.isEmpty() && chat.history.isEmpty());
    EXPECT_FALSE(rolled_back);
    RollbackOperations::unregister_operation("test_reset");
}

TEST(ChatData, SaveFileIsCompactSortedJson) {
    test::TempUserData data;
    // The fraction is there to be dropped: the messages in the expected text carry the whole
    // second, 1767225600.
    const FixedClock clock(1767225600.75);
    Cathryn c;
    ChatData& chat = c.chat;
    chat.set_data("mood", "ok");
    chat.set_history_marker("start");
    chat.add_on_rollback("lock_character", QJsonArray{"anna"});
    c.step("2", "3", ChatData::MSG_PLAYER, "Zoë ❤");
    {
        platform::log::Capture capture;
        EXPECT_TRUE(chat.save_to_file());
    }
    // Members are sorted by name at each level and there is no white space. Only the two messages
    // have a time and a dialogue_file, and letters outside ASCII are written as UTF-8, not
    // escaped.
    const QByteArray expected =
        R"({"chat_name":"cathryn","current_id":"2","data_state":{"mood":"ok"},)"
        R"("dialogue_file":"asset://assets/dialogue/cathryn_chapter_1.dialogue","history":[)"
        R"({"current_id":"1","dialogue_file":"asset://assets/dialogue/cathryn_chapter_1.dialogue","next_id":"2","time":1767225600,"tr_key":"hello","type":2},)"
        R"({"current_id":"1","key":"mood","new":"ok","next_id":"2","type":3},)"
        R"({"current_id":"1","history_index":2,"key":"start","next_id":"2","type":5},)"
        R"({"args":["anna"],"current_id":"1","func":"lock_character","next_id":"2","type":6},)"
        R"({"current_id":"2","dialogue_file":"asset://assets/dialogue/cathryn_chapter_1.dialogue","next_id":"3","time":1767225600,"tr_key":"Zoë ❤","type":1}],)"
        R"("history_markers_state":{"start":2},"next_id":"3","seen_ids":{"_chapter_1:2":"Zoë ❤"}})";
    EXPECT_EQ(data.read("virtualphone/messenger/chat_cathryn"), expected);
}

TEST(ChatData, SaveAndLoadRoundTrip) {
    test::TempUserData data;
    Cathryn c;
    ChatData& chat = c.chat;
    chat.set_data("count", 2);
    chat.set_data("nested", QJsonObject{{"b", QJsonArray{1, "x", QJsonValue::Null}}, {"a", false}});
    chat.set_history_marker("m");
    // "f" is not a registered operation. That does no harm here, as the entry is saved and loaded
    // but never popped.
    chat.add_on_rollback("f", QJsonArray{1, "two"});
    chat.jump_dialogue(CATHRYN_2);
    c.step("", "9", ChatData::MSG_SYSTEM, "system");
    c.step("9", "10", ChatData::CHOICE, "choice");
    // Seen values need not be strings, so a number has to survive the trip as well.
    chat.set_seen("77", 5);
    platform::log::Capture capture;
    ASSERT_TRUE(chat.save_to_file());

    ChatData loaded;
    // The name must be set first, as it decides which file is read.
    loaded.chat_name = "cathryn";
    ASSERT_TRUE(loaded.load_from_file());
    EXPECT_EQ(loaded.chat_name, chat.chat_name);
    EXPECT_EQ(loaded.dialogue_file, chat.dialogue_file);
    EXPECT_EQ(loaded.current_id, chat.current_id);
    EXPECT_EQ(loaded.next_id, chat.next_id);
    EXPECT_EQ(loaded.data_state, chat.data_state);
    EXPECT_EQ(loaded.history_markers_state, chat.history_markers_state);
    EXPECT_EQ(loaded.history, chat.history);
    EXPECT_EQ(loaded.seen_ids, chat.seen_ids);
    // The last jump was followed by a message and a choice, so the loaded chat is free to jump.
    EXPECT_FALSE(loaded.block_jumping());
    EXPECT_TRUE(capture.lines().isEmpty());

    // What was loaded undoes like what was recorded.
    loaded.pop_history();
    loaded.pop_history();
    loaded.pop_history();
    // Three pops take off the choice, the system line and the jump. What remains ends with the
    // entry for "f", recorded at ids "1" and "2".
    EXPECT_EQ(loaded.dialogue_file, CATHRYN_1);
    EXPECT_EQ(loaded.current_id, "1");
}

TEST(ChatData, NumbersFromTheFileAreUsedByValue) {
    test::TempUserData data;
    // Whole numbers are spelled as reals throughout: types, the marker's index and the variable.
    // They must be taken by value, so 5.0 is a marker and 7.0 a choice.
    data.write("virtualphone/messenger/chat_amber",
               R"({"chat_name":"amber","current_id":"3","dialogue_file":"","next_id":"4","data_state":{"n":1.0},)"
               R"("history":[{"type":5.0,"key":"m","history_index":0.0,"current_id":"1","next_id":"2"},)"
               R"({"type":7.0,"tr_key":"t","current_id":"3","next_id":"4"},)"
               R"({"type":3.0,"key":"n","new":1.0,"current_id":"3","next_id":"4"}],)"
               R"("history_markers_state":{"m":0.0}})");
    ChatData chat;
    chat.chat_name = "amber";
    ASSERT_TRUE(chat.load_from_file());
    EXPECT_EQ(chat.history_markers_state.value("m"), 0);
    EXPECT_EQ(ChatData::entry_type(chat.history[1]), ChatData::CHOICE);
    chat.set_data("n", 1);
    // The file's 1.0 equals the 1 just set, so the three loaded entries stay three.
    EXPECT_EQ(chat.history.size(), 3);
    chat.pop_history();
    // The loaded change has no "old" member, so undoing it removes the variable altogether.
    EXPECT_FALSE(chat.data_state.contains("n"));
    EXPECT_EQ(chat.next_id, "4");
    chat.pop_history();
    // The choice went with the pop before; this one takes off the marker's entry and with it the
    // name.
    chat.pop_history();
    EXPECT_TRUE(chat.history_markers_state.isEmpty());
}

TEST(ChatData, LoadWithoutFileOrWithDamagedText) {
    test::TempUserData data;
    ChatData chat;
    chat.chat_name = "naomi";
    // A value the load must not touch. It is checked after both a missing and a broken file.
    chat.next_id = "held";
    {
        platform::log::Capture capture;
        EXPECT_FALSE(chat.load_from_file());
        EXPECT_EQ(capture.texts(Stream::Out),
                  QStringList{"INFO: no save file found for chat \"naomi\" (this is normal if nothing has been saved "
                              "yet)"});
    }
    // Cut off in the middle of an object, as a file that was only partly written would be.
    data.write("virtualphone/messenger/chat_naomi", R"({"chat_name":"naomi",)");
    platform::log::Capture capture;
    EXPECT_FALSE(chat.load_from_file());
    ASSERT_EQ(capture.lines().size(), 1);
    // Text that does not parse is reported on the normal output, whereas parsed files of the wrong
    // shape are reported on the error output in the tests below.
    EXPECT_EQ(capture.lines()[0].stream, Stream::Out);
    EXPECT_TRUE(capture.lines()[0].text.startsWith("JSON Parse Error: "));
    EXPECT_TRUE(capture.lines()[0].text.endsWith(R"( in {"chat_name":"naomi", at line 1)"));
    EXPECT_EQ(chat.next_id, "held");
}

TEST(ChatData, OptionalMembersKeepTheirValues) {
    test::TempUserData data;
    // Leaves out seen_ids and history_markers_state. These two may be missing, and the load still
    // counts as complete.
    data.write("virtualphone/messenger/chat_polly",
               R"({"chat_name":"polly","current_id":"","data_state":{},"dialogue_file":"","history":[],"next_id":""})");
    ChatData fresh;
    fresh.chat_name = "polly";
    EXPECT_TRUE(fresh.load_from_file());
    EXPECT_TRUE(fresh.seen_ids.isEmpty());
    EXPECT_TRUE(fresh.history_markers_state.isEmpty());

    // Missing members are not taken for empty ones: what the chat held before loading stays.
    ChatData held;
    held.chat_name = "polly";
    held.seen_ids.insert("k:1", 1);
    held.history_markers_state.insert("m", 0);
    EXPECT_TRUE(held.load_from_file());
    EXPECT_EQ(held.seen_ids.size(), 1);
    EXPECT_EQ(held.history_markers_state.size(), 1);
}

// Every member of the wrong shape is skipped on its own: the field keeps what
// it held, the rest of the file loads.
TEST(ChatData, WrongShapedMembersKeepWhatWasHeld) {
    struct Case {
        const char* member;
        const char* bad_value;  // JSON text; null removes the member
    };
    // The history is taken whole or not at all, so one bad entry is enough to refuse it: a type
    // that is missing, unknown (9), fractional (2.5) or a string, or a member of the wrong kind.
    // Marker positions must be whole numbers too. The last case removes the history, which unlike
    // seen_ids is required.
    const Case cases[] = {
        {"dialogue_file", "[]"},
        {"current_id", "null"},
        {"next_id", "{}"},
        {"data_state", "[1]"},
        {"history", R"({"type":2})"},
        {"history", R"([{"tr_key":"no type"}])"},
        {"history", R"([{"type":9,"tr_key":"x"}])"},
        {"history", R"([{"type":2.5,"tr_key":"x"}])"},
        {"history", R"([{"type":"2","tr_key":"x"}])"},
        {"history", R"([5])"},
        {"history", R"([{"type":2,"tr_key":3}])"},
        {"history", R"([{"type":3,"new":1}])"},
        {"history", R"([{"type":4,"old":null}])"},
        {"history", R"([{"type":6,"func":"f","args":"a"}])"},
        {"history", R"([{"type":1,"tr_key":"x","current_id":4}])"},
        {"history_markers_state", R"({"m":"1"})"},
        {"history_markers_state", R"({"m":1.5})"},
        {"history_markers_state", "[]"},
        {"seen_ids", R"(["k"])"},
        {"history", nullptr},
    };
    const QJsonObject good =
        QJsonDocument::fromJson(
            R"({"chat_name":"lilith","current_id":"c","data_state":{"v":1},"dialogue_file":"asset://f",)"
            R"("history":[{"type":2,"tr_key":"t","current_id":"c","next_id":"n"}],)"
            R"("history_markers_state":{"file":0},"next_id":"n","seen_ids":{"f:1":"t"}})")
            .object();

    for (const Case& c : cases) {
        test::TempUserData data;
        QJsonObject file = good;
        if (c.bad_value)
            file.insert(c.member, *platform::json::parse(c.bad_value, Stream::Err));
        else
            file.remove(c.member);
        data.write("virtualphone/messenger/chat_lilith", platform::json::stringify(file));

        ChatData chat;
        chat.chat_name = "lilith";
        // These values differ from those in the good file, so each check below can tell what was
        // kept from what was loaded.
        chat.dialogue_file = "asset://held";
        chat.current_id = "held current";
        chat.next_id = "held next";
        chat.data_state.insert("held", true);
        chat.history.append(QJsonObject{{"type", 0}, {"tr_key", "held"}});
        chat.history_markers_state.insert("held", 0);
        chat.seen_ids.insert("held:1", 1);
        const QString context = QString(c.member) + " = " + (c.bad_value ? c.bad_value : "missing");

        platform::log::Capture capture;
        // False does not mean that nothing changed here: the other members have been taken from
        // the file by then.
        EXPECT_FALSE(chat.load_from_file()) << context.toStdString();
        const QStringList errors = capture.texts(Stream::Err);
        // One message per bad member, and the test must stop if there is none, since errors[0] is
        // read next.
        ASSERT_EQ(errors.size(), 1) << context.toStdString();
        EXPECT_TRUE(errors[0].startsWith("ERROR: save file of chat \"lilith\" has ")) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QString("\"") + c.member + "\"")) << errors[0].toStdString();

        const QString m = c.member;
        EXPECT_EQ(chat.chat_name, "lilith");
        // The comparisons from here on share one pattern: the held value is expected if this field
        // is the bad member, otherwise the one from the file.
        EXPECT_EQ(chat.dialogue_file, m == "dialogue_file" ? "asset://held" : "asset://f") << context.toStdString();
        EXPECT_EQ(chat.current_id, m == "current_id" ? "held current" : "c") << context.toStdString();
        EXPECT_EQ(chat.next_id, m == "next_id" ? "held next" : "n") << context.toStdString();
        EXPECT_EQ(chat.data_state.contains("held"), m == "data_state") << context.toStdString();
        EXPECT_EQ(chat.history.first()["tr_key"], m == "history" ? "held" : "t") << context.toStdString();
        EXPECT_EQ(chat.history_markers_state.contains("held"), m == "history_markers_state") << context.toStdString();
        EXPECT_EQ(chat.seen_ids.contains("held:1"), m == "seen_ids") << context.toStdString();
    }
}

TEST(ChatData, FileThatIsNoObjectChangesNothing) {
    // Valid JSON of the wrong kind. Nothing can be taken member by member, so the chat stays
    // entirely as it was.
    for (const QByteArray& text : {QByteArray("[]"), QByteArray("5"), QByteArray("\"chat\""), QByteArray("null")}) {
        test::TempUserData data;
        data.write("virtualphone/messenger/chat_mabel", text);
        ChatData chat;
        chat.chat_name = "mabel";
        chat.next_id = "held";
        platform::log::Capture capture;
        EXPECT_FALSE(chat.load_from_file());
        EXPECT_EQ(capture.texts(Stream::Err),
                  QStringList{"ERROR: save file of chat \"mabel\" is not a JSON object, keeping the chat as it is"});
        EXPECT_EQ(chat.next_id, "held");
    }
}

TEST(ChatData, ChatNamesCannotLeadOutOfTheSaveDirectory) {
    test::TempUserData data;
    platform::log::Capture capture;
    ChatData chat;
    // Put behind "virtualphone/messenger/chat_" this climbs out of the messenger folder. The save
    // has to be refused before any folder is created, which is why virtualphone must not exist
    // afterwards.
    chat.chat_name = "x/../../outside";
    EXPECT_FALSE(chat.save_to_file());
    EXPECT_FALSE(chat.load_from_file());
    EXPECT_FALSE(data.exists("outside"));
    EXPECT_FALSE(data.exists("virtualphone"));
    // One error from the save and one from the load.
    EXPECT_EQ(capture.texts(Stream::Err).size(), 2);
}

TEST(ChatData, WriteFailureIsReported) {
    test::TempUserData data;
    // Writing a file below chat_anna makes chat_anna a directory, so the save cannot put its file
    // at that path.
    data.write("virtualphone/messenger/chat_anna/blocker", "a folder where the file belongs");
    ChatData chat;
    chat.chat_name = "anna";
    platform::log::Capture capture;
    EXPECT_FALSE(chat.save_to_file());
    const QStringList errors = capture.texts(Stream::Err);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("ERROR: couldn't save chat \"anna\" to ")) << errors[0].toStdString();
}

// A chat played through two chapters of the story (lines, choices, variables,
// a marker, a rollback action and a chapter jump), saved by an earlier version
// of the game: it must load to the state it was saved in and be written back
// to the very same bytes, or updating the game would change every save.
TEST(ChatData, AChatSavedByAnEarlierVersionLoadsAndIsWrittenBackUnchanged) {
    QFile fixture(test::fixture("played_chat/chat_mabel"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray saved = fixture.readAll();
    test::TempUserData data;
    data.write("virtualphone/messenger/chat_mabel", saved);

    ChatData chat;
    chat.chat_name = "mabel";
    platform::log::Capture capture;
    ASSERT_TRUE(chat.load_from_file());
    EXPECT_EQ(chat.dialogue_file, "asset://assets/dialogue/mabel_chapter_2.dialogue");
    EXPECT_EQ(chat.current_id, "_.90ddc9b5fbab");
    EXPECT_EQ(chat.next_id, "$end");
    EXPECT_EQ(chat.data_state, (QJsonObject{{"coming", true}, {"cushion", true}, {"entry", "rose"}}));
    EXPECT_EQ(chat.history_markers_state, (QMap<QString, int>{{"told_about_alice", 16}}));
    EXPECT_EQ(chat.seen_ids.size(), 32);
    EXPECT_EQ(chat.seen_ids.value("_chapter_2:_.8c1fde37f039>"),
              "img: \"asset://assets/images/chat/mabel_rose_and_tomatoes.jpg\"");
    ASSERT_EQ(chat.history.size(), 46);
    EXPECT_EQ(chat.history.type(0), ChatData::MSG_CHARACTER);
    EXPECT_EQ(chat.history.tr_key(0), "mabel_chapter_1._.8607560bff6b");
    EXPECT_EQ(chat.history.file(0), "asset://assets/dialogue/mabel_chapter_1.dialogue");
    // The stored history_index equals the entry's own position, 16, the same rule that new markers
    // follow.
    EXPECT_EQ(chat.history[16], (QJsonObject{{"type", 5},
                                             {"key", "told_about_alice"},
                                             {"history_index", 16},
                                             {"current_id", "_.1bf6f6d5e7dd"},
                                             {"next_id", "_.1bf6f6d5e7dd>"}}));
    EXPECT_EQ(chat.history[17].value("args"), QJsonArray{"alice"});
    int jumps = 0, choices = 0, changes = 0;
    for (qsizetype i = 0; i < chat.history.size(); ++i) {
        // Each comparison adds 1 or 0, which counts the entries of three types in one pass.
        jumps += chat.history.type(i) == ChatData::JUMP_DIALOGUE;
        choices += chat.history.type(i) == ChatData::CHOICE;
        changes += chat.history.type(i) == ChatData::DATA_CHANGED;
    }
    EXPECT_EQ(jumps, 1);
    EXPECT_EQ(choices, 7);
    EXPECT_EQ(changes, 3);
    EXPECT_TRUE(capture.lines().isEmpty());

    // Compares the bytes in memory first, so a fault in the encoding shows apart from one in
    // writing the file.
    EXPECT_EQ(chat.encoded(), saved);
    ASSERT_TRUE(chat.save_to_file());
    EXPECT_EQ(data.read("virtualphone/messenger/chat_mabel"), saved);

    // Undone back to the jump, the chat is in the first chapter again.
    while (chat.history.type(chat.history.size() - 1) != ChatData::JUMP_DIALOGUE)
        chat.pop_history();
    // The loop stops with the jump still in place; this pop undoes it and brings back the script.
    chat.pop_history();
    EXPECT_EQ(chat.dialogue_file, "asset://assets/dialogue/mabel_chapter_1.dialogue");
    // The three variables were set after the jump, so none is left once the chat is back before
    // it.
    EXPECT_TRUE(chat.data_state.isEmpty());
}

// Files of other versions may hold entries this one would not record: members
// missing, members it does not know, numbers spelled as reals. Whatever loads
// is written back as Qt's writer writes the same document.
TEST(ChatData, UnusualEntriesAreWrittenBackAsQtsWriterWouldWriteThem) {
    // One row may hold several oddities, such as unknown or repeated members, real numbers for
    // types, a negative zero, a fractional marker position or a time that is no whole second. They
    // are unusual but not refused, so the load has to succeed.
    const char* histories[] = {
        R"([{"type":7.0,"tr_key":"t"},{"type":2,"tr_key":"x","dialogue_file":"f","extra":[1,{"b":2,"a":1}]}])",
        R"([{"type":3,"key":"k","new":1e16,"old":-0.0,"current_id":"c"},{"type":3,"key":"k","new":1.5,"tr_key":"z"}])",
        R"([{"type":4,"old":"a","new":"b"},{"type":4,"old":"b"},{"type":5,"key":"m"},{"type":5,"key":"m","history_index":2.5}])",
        R"([{"type":6,"func":"f","args":[],"zzz":null,"aaa":true},{"type":1,"tr_key":"\u0001\"\\\/é😀","next_id":""}])",
        R"([{"type":2,"tr_key":"a","tr_key":"b","current_id":"1","current_id":"2"}])",
        // Times of messages and choices, and times this version takes for none.
        R"([{"type":2,"tr_key":"a","time":1767225600},{"type":7,"tr_key":"b","time":1767225600.0}])",
        R"([{"type":2,"tr_key":"a","time":1.5},{"type":1,"tr_key":"b","time":-3},{"type":0,"tr_key":"c","time":"x"}])",
        R"([{"type":2,"tr_key":"a","time":1e12},{"type":3,"key":"k","new":1,"time":1767225600}])",
        R"([])",
    };
    for (const char* history : histories) {
        SCOPED_TRACE(history);
        // The members around the history are unusual too: names that are unsorted or not ASCII,
        // and numbers like 1e20 and 2.0.
        const QByteArray text =
            QByteArray(R"({"chat_name":"amber","current_id":"é","data_state":{"n":1.0,"ü":[1e20]},)") +
            R"("dialogue_file":"","history":)" + history +
            R"(,"history_markers_state":{"m":0.0,"ä":1},"next_id":"",)"
            R"("seen_ids":{"b:1":1,"a:1":"t","é:2":2.0}})";
        test::TempUserData data;
        data.write("virtualphone/messenger/chat_amber", text);
        ChatData chat;
        chat.chat_name = "amber";
        platform::log::Capture capture;
        ASSERT_TRUE(chat.load_from_file()) << capture.texts().join('\n').toStdString();
        // Qt reads and writes the same text to give the expected bytes, so sorting, repeated names
        // and number spelling follow its rules without being spelled out here.
        EXPECT_EQ(chat.encoded(), QJsonDocument::fromJson(text).toJson(QJsonDocument::Compact));
    }
}

// Every message and choice keeps the second it arrived through a save, a load
// and a rollback; replayed lines get the time they arrive again. Files of
// earlier versions have no times, and their entries show none.
TEST(ChatData, EntriesKeepTheTimeTheyArrived) {
    test::TempUserData data;
    // Must come before the chat, whose constructor already records the first line at this time.
    const FixedClock clock(1767225600);
    Cathryn c;
    ChatData& chat = c.chat;
    // Moves the clock on by a minute and a bit; the fraction is dropped, so the choice is stored
    // at 1767225660.
    platform::clock::set_fixed(1767225660.9);
    chat.set_data("mood", "ok");
    c.step("2", "3", ChatData::CHOICE, "pick");
    platform::clock::advance(86400);
    c.step("3", "4", ChatData::MSG_CHARACTER, "next day");
    EXPECT_EQ(chat.history.time(0), 1767225600);
    // Variable changes carry no time, which shows as an empty optional rather than 0.
    EXPECT_EQ(chat.history.time(1), std::nullopt);
    EXPECT_EQ(chat.history.time(2), 1767225660);
    EXPECT_EQ(chat.history.time(3), 1767225660 + 86400);
    EXPECT_EQ(last(chat).value("time"), 1767225660 + 86400);
    platform::log::Capture capture;
    ASSERT_TRUE(chat.save_to_file());

    ChatData loaded;
    loaded.chat_name = "cathryn";
    ASSERT_TRUE(loaded.load_from_file());
    EXPECT_EQ(loaded.history, chat.history);
    loaded.pop_history();
    // The popped line is played again an hour later, so its entry gets 3600 seconds more than the
    // first time.
    platform::clock::advance(3600);
    loaded.current_id = "3";
    loaded.next_id = "4";
    loaded.append_message(ChatData::MSG_CHARACTER, "next day");
    // The choice before it was not replayed and keeps the time it was loaded with.
    EXPECT_EQ(loaded.history.time(2), 1767225660);
    EXPECT_EQ(loaded.history.time(3), 1767225660 + 86400 + 3600);

    data.write("virtualphone/messenger/chat_amber",
               R"({"chat_name":"amber","current_id":"1","dialogue_file":"f","next_id":"2","data_state":{},)"
               R"("history":[{"type":2,"tr_key":"t","current_id":"1","next_id":"2","dialogue_file":"f"}]})");
    ChatData older;
    older.chat_name = "amber";
    ASSERT_TRUE(older.load_from_file());
    // Loading adds no time to an entry that lacks one, neither a zero nor the current time.
    EXPECT_FALSE(older.history.has_time(0));
    EXPECT_FALSE(older.history.at(0).contains("time"));
}

// Leaving a chat that has not changed since it was read writes nothing, so
// opening it again right away never waits for a save of the same bytes.
TEST(ChatData, SavingAChatThatDidNotChangeQueuesNoWrite) {
    test::TempUserData data;
    platform::log::Capture capture;
    {
        // Just writes the file; the chat that is tested next starts from what it reads.
        Cathryn c;
        ASSERT_TRUE(c.chat.save_to_file());
    }
    ChatData chat;
    chat.chat_name = "cathryn";
    ASSERT_TRUE(chat.load_from_file());
    // Having nothing to write counts as success. The pending check has to follow at once, as a
    // write queued in vain could otherwise finish unnoticed.
    EXPECT_TRUE(chat.save_in_background());
    EXPECT_FALSE(platform::save_files::background_writes_pending());

    // Gone from the disk, it is written again.
    QFile::remove(data.path("virtualphone/messenger/chat_cathryn"));
    // Comparing with the bytes last read is not enough: the file itself is gone, so the unchanged
    // chat is queued for writing again.
    EXPECT_TRUE(chat.save_in_background());
    // The write happens in the background, so the file can be looked for only after this.
    platform::save_files::wait_for_background_writes();
    EXPECT_TRUE(data.exists("virtualphone/messenger/chat_cathryn"));
    EXPECT_TRUE(chat.save_in_background());
    EXPECT_FALSE(platform::save_files::background_writes_pending());

    // Each kind of change is saved.
    const std::function<void()> changes[] = {
        [&] { chat.set_data("v", 1); },
        [&] { chat.pop_history(); },
        [&] { chat.current_id = "x"; },
        [&] { chat.set_seen("9"); },
        [&] { chat.history_markers_state.insert("m", 0); },
    };
    // The changes build on one another: pop_history takes back the set_data before it, which still
    // differs from what was saved last. Some assign members directly, so the chat cannot rely on
    // its methods alone to notice a change.
    for (const auto& change : changes) {
        change();
        const QByteArray expected = chat.encoded();
        EXPECT_TRUE(chat.save_in_background());
        platform::save_files::wait_for_background_writes();
        EXPECT_EQ(data.read("virtualphone/messenger/chat_cathryn"), expected);
        // The write just finished counts as the saved state, so the same chat queues nothing the
        // second time.
        EXPECT_TRUE(chat.save_in_background());
        EXPECT_FALSE(platform::save_files::background_writes_pending());
    }
}

// What the JSON reader refuses is damage for the chat and for the save check
// alike: the chat keeps what it held and the file is copied away before the
// next save replaces it.
TEST(ChatData, TextsTheReaderRefusesAreDamageForTheChatAndTheSaveCheck) {
    // Half of a surrogate pair standing alone, a raw tab inside a string, and a number too large
    // for a double.
    const QByteArray damaged[] = {
        R"({"chat_name":"anna","current_id":"\ud800","data_state":{},"dialogue_file":"","history":[],"next_id":""})",
        "{\"chat_name\":\"anna\",\"current_id\":\"a\tb\",\"data_state\":{},\"dialogue_file\":\"\",\"history\":[],"
        "\"next_id\":\"\"}",
        R"({"chat_name":"anna","current_id":"","data_state":{"n":1e400},"dialogue_file":"","history":[],"next_id":""})",
    };
    for (const QByteArray& text : damaged) {
        SCOPED_TRACE(text.toStdString());
        test::TempUserData data;
        data.write("virtualphone/messenger/chat_anna", text);
        ChatData chat;
        chat.chat_name = "anna";
        chat.current_id = "held";
        platform::log::Capture capture;
        EXPECT_FALSE(chat.load_from_file());
        EXPECT_TRUE(capture.contains("JSON Parse Error: "));
        EXPECT_EQ(chat.current_id, "held");
        // The save check must name the same file that the chat has just refused, and no other.
        const QList<core::save_check::Finding> findings = core::save_check::find_damaged();
        ASSERT_EQ(findings.size(), 1);
        EXPECT_EQ(findings.first().file, "virtualphone/messenger/chat_anna");

        EXPECT_TRUE(chat.save_to_file());
        // The damaged text was still on disk when the save came, so one copy has to lie in the
        // damaged folder afterwards.
        EXPECT_EQ(QDir(data.path("damaged")).entryList(QDir::Files).size(), 1);
    }
}

// A long chat's file is read in place as it lies on disk: loading it must
// leave the file as it was, whether it loads or is refused for damage deep in
// its history.
TEST(ChatData, ALongChatLoadsInPlaceAndLeavesItsFileAsItWas) {
    test::TempUserData data;
    Cathryn long_chat;
    // The ids run on from line to line, so each message also marks the step before it seen, which
    // makes the file longer still.
    for (int i = 0; i < 8000; ++i)
        long_chat.step(QString::number(i), QString::number(i + 1), ChatData::MSG_CHARACTER,
                       QStringLiteral("line %1 of a long chat").arg(i));
    long_chat.chat.set_data("mood", "ok");
    ASSERT_TRUE(long_chat.chat.save_to_file());
    // Makes sure the file is complete before its bytes are taken as the reference.
    platform::save_files::wait_for_background_writes();
    const QString name = "virtualphone/messenger/chat_cathryn";
    const QByteArray saved = data.read(name);
    // Guards the purpose of the test: should the entries ever become shorter, the file must still
    // be larger than a megabyte.
    ASSERT_GT(saved.size(), 1024 * 1024);

    ChatData chat;
    chat.chat_name = "cathryn";
    ASSERT_TRUE(chat.load_from_file());
    EXPECT_EQ(chat.history.size(), long_chat.chat.history.size());
    EXPECT_EQ(chat.encoded(), saved);
    EXPECT_EQ(data.read(name), saved);

    QByteArray damaged = saved;
    // The blank after the number keeps the match to this one line. The history comes before
    // seen_ids in the sorted file, so the first hit lies in the history.
    const qsizetype middle = damaged.indexOf("line 4000 ");
    ASSERT_GT(middle, 0);
    // Four bytes replace the four of "line", so the length stays the same and just the text is
    // bad: these bytes can never occur in UTF-8.
    damaged.replace(middle, 4, "\xff\xfe\xfd\xfc");
    data.write(name, damaged);
    ChatData refused;
    refused.chat_name = "cathryn";
    platform::log::Capture capture;
    EXPECT_FALSE(refused.load_from_file());
    EXPECT_TRUE(capture.contains("JSON Parse Error: "));
    // Thousands of good entries come before the damage, yet none of them may be left in the chat.
    EXPECT_TRUE(refused.history.isEmpty());
    // A refused load must not repair, shorten or otherwise alter the file it was reading.
    EXPECT_EQ(data.read(name), damaged);
}
