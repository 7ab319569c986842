/*
 * Drives a ChatDataCommands over a real ChatData and ChatAppGlobal, with a recording host in place
 * of the screen. Commands that change the chat append entries to its history, and popping those
 * entries undoes the change, so the tests read the history, the captured log and the host's lists
 * to see what a command did. Refused commands must log one error and leave the history alone. The
 * last test sends the same commands through the dialogue runtime, where a script's names are
 * looked up on both the global and the chat's commands.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include "core/chat_app/chat_app_global.h"
#include "core/chat_app/chat_data.h"
#include "core/chat_app/chat_data_commands.h"
#include "core/chat_app/conversation_host.h"
#include "core/rosedrop/creator_profile_data.h"
#include "dialogue/dialogue_runtime.h"
#include "dialogue/parser.h"
#include "platform/log.h"
#include "support/eventually.h"
#include "support/test_support.h"

using platform::log::Stream;

namespace {

// Stands in for the conversation screen: a call is noted in a member and nothing else happens. The
// chat is borrowed, so it must outlive the host.
class FakeHost : public ConversationHost {
public:
    explicit FakeHost(ChatData* chat) : chat(chat) {}
    ChatData* chat_data() override { return chat; }
    void set_reset_button_at_end(bool enabled) override { reset_button_at_end = enabled; }
    void show_notification(const QString& text, const QString& icon, const QString& target) override {
        notifications << QStringList{text, icon, target};
    }
    void change_scene(const QString& scene_path) override { scenes << scene_path; }

    ChatData* chat;
    // Starts as true so that no_reset_chat_button has something to turn off.
    bool reset_button_at_end = true;
    QList<QStringList> notifications;
    QStringList scenes;
};

// Member order matters: host takes the address of chat, and commands takes the addresses of chat,
// host and global, so these must be declared first and are destroyed after commands. The
// constructor body runs once the members exist, so the chat gets its name and script while
// commands already points at it.
class ChatDataCommandsTest : public ::testing::Test {
protected:
    ChatDataCommandsTest() {
        chat.chat_name = "rachel";
        chat.dialogue_file = "asset://assets/dialogue/rachel_chapter_1.dialogue";
    }

    test::TempUserData data;
    platform::log::Capture quiet;
    ChatAppGlobal global;
    ChatData chat;
    FakeHost host{&chat};
    ChatDataCommands commands{&chat, &host, &global};
};

}  // namespace

TEST_F(ChatDataCommandsTest, VariablesGoThroughTheChatsHistory) {
    commands.write("mood", "happy");
    commands.init("mood", "sad");  // set already: nothing recorded
    commands.init("visits", 1);
    EXPECT_EQ(commands.read("mood"), QJsonValue("happy"));
    EXPECT_TRUE(commands.exists("visits"));
    // One entry from the write of mood and one from the init of visits; the init of mood finds a
    // value and adds none.
    EXPECT_EQ(chat.history.size(), 2);
    EXPECT_EQ(ChatData::entry_type(chat.history.last()), ChatData::DATA_CHANGED);

    // Drops what was logged so far, so the comparison below sees the message of this one read.
    quiet.clear();
    EXPECT_EQ(commands.read("nothing"), QJsonValue());
    EXPECT_EQ(quiet.texts(Stream::Out),
              QStringList{"INFO: returning null from read mutation - key nothing hasn't been set yet."});
}

TEST_F(ChatDataCommandsTest, JumpsMarkersAndTheScreen) {
    // The target script has to exist under the asset root before the jump, because a jump to a
    // missing script is refused.
    const test::TempAssetRoot assets;
    assets.write("assets/dialogue/rachel_chapter_2.dialogue", "Rachel: Two.\n");
    commands.register_marker("met");
    commands.jump_chapter("asset://assets/dialogue/rachel_chapter_2.dialogue");
    EXPECT_EQ(chat.dialogue_file, "asset://assets/dialogue/rachel_chapter_2.dialogue");
    // The marker was set on an empty history, so its index is 0. The default of -1 keeps a missing
    // marker from passing for that 0.
    EXPECT_EQ(chat.history_markers_state.value("met", -1), 0);

    commands.no_reset_chat_button();
    EXPECT_FALSE(host.reset_button_at_end);
    // Called by name with one argument of three: icon and target reach the host as empty strings.
    commands.call("show_notification", {"Rachel sent you a picture"});
    commands.show_notification("Hi", "asset://i.png", "res://x");
    EXPECT_EQ(host.notifications,
              (QList<QStringList>{{"Rachel sent you a picture", "", ""}, {"Hi", "asset://i.png", "res://x"}}));
}

// A jump to a script that cannot load would leave the chat on an empty script
// for good; the chat stays where it is instead and the log says why.
TEST_F(ChatDataCommandsTest, AJumpToAScriptThatCannotPlayLeavesTheChatWhereItIs) {
    // The asset root is the subfolder content, which leaves room for outside.dialogue beside it,
    // inside the same temporary directory. The second directory holds the target of the link.
    QTemporaryDir assets, elsewhere;
    const test::TempAssetRoot root(assets.path() + "/content");
    test::write_file(assets.filePath("content/assets/dialogue/here.dialogue"), "Rachel: Here.\n");
    test::write_file(assets.filePath("content/assets/dialogue/notes.txt"), "Rachel: Not a script.\n");
    test::write_file(assets.filePath("outside.dialogue"), "Rachel: Outside.\n");
    test::write_file(elsewhere.filePath("linked.dialogue"), "Rachel: Linked.\n");
    // The link's own path lies inside the root and just its target does not, so the path has to be
    // resolved to tell. The test stops here if the link cannot be made, as that case would then
    // report a missing script instead.
    ASSERT_TRUE(
        QFile::link(elsewhere.filePath("linked.dialogue"), assets.filePath("content/assets/dialogue/linked.dialogue")));
    // Gives the history one entry, so a refused jump that wrongly removed an entry would show as
    // well as one that added an entry.
    commands.write("k", 1);
    const qsizetype before = chat.history.size();
    const struct {
        const char* target;
        const char* problem;
    } cases[] = {
        {"asset://assets/dialogue/missing.dialogue", "there is no script asset://assets/dialogue/missing.dialogue"},
        {"asset://../outside.dialogue", "lies outside the asset root"},
        {"asset://assets/../../outside.dialogue", "lies outside the asset root"},
        {"asset://assets/dialogue/linked.dialogue", "lies outside the asset root"},
        {"asset://assets/dialogue/notes.txt", "is not a script (.dialogue)"},
        {"asset://assets/dialogue", "is not a script"},
        {"assets/dialogue/here.dialogue", "is not a full asset path"},
        {"", "is not a full asset path"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        quiet.clear();
        commands.jump_chapter(c.target);
        EXPECT_EQ(chat.dialogue_file, "asset://assets/dialogue/rachel_chapter_1.dialogue");
        EXPECT_EQ(chat.history.size(), before);
        const QStringList errors = quiet.texts(Stream::Err);
        // Must stop on failure, since errors[0] is read next.
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith("ERROR: jump_chapter in asset://assets/dialogue/rachel_chapter_1.dialogue: "));
        EXPECT_TRUE(errors[0].contains(c.problem)) << errors[0].toStdString();
    }
    // Refused jumps do not count as the one jump allowed before the next line.
    commands.jump_chapter("asset://assets/dialogue/here.dialogue");
    EXPECT_EQ(chat.dialogue_file, "asset://assets/dialogue/here.dialogue");
}

TEST_F(ChatDataCommandsTest, ChangeSceneSavesTheChatThenSwitchesLater) {
    commands.write("k", 1);
    // The save is done when this returns, while the switch is still pending; the checks below rely
    // on no event loop having run in between.
    const auto pending = commands.change_scene("scenes/main_game");
    EXPECT_TRUE(data.exists("virtualphone/messenger/chat_rachel"));
    EXPECT_TRUE(host.scenes.isEmpty());
    EXPECT_FALSE(pending->is_finished());
    ASSERT_EVENTUALLY(pending->is_finished());
    EXPECT_EQ(host.scenes, QStringList{"scenes/main_game"});
}

TEST_F(ChatDataCommandsTest, ChangeSceneOfAClosedConversationNeverSwitches) {
    std::shared_ptr<dialogue::PendingCommand> pending;
    {
        // Destroyed at the end of the block, before the switch had a chance to run. The pending
        // command lives on through the shared pointer.
        ChatDataCommands short_lived(&chat, &host, &global);
        pending = short_lived.change_scene("scenes/main_game");
    }
    // Runs the event loop for a moment so that a switch still queued would reach the host; without
    // the wait the empty list would prove nothing.
    QTest::qWait(20);
    EXPECT_TRUE(host.scenes.isEmpty());
}

TEST_F(ChatDataCommandsTest, OnRollbackAcceptsOnlyItsOperationsWithTheirArity) {
    test::DevBuild dev(true);
    struct Case {
        const char* function;
        QJsonValue args;
        const char* error;
    };
    // An operation off the list is refused even if ChatAppGlobal has a method of that name, as
    // with unlock_character. Arguments that are no array, such as the bare "alice", count as the
    // wrong number of arguments.
    const Case refused[] = {
        {"unlock_character", QJsonArray{"alice"}, "ERROR: function unlock_character not allowed for on_rollback!"},
        {"lock_character", QJsonArray{"alice", "x"}, "ERROR: function lock_character expects 1 arguments!"},
        {"lock_character", QJsonArray{}, "ERROR: function lock_character expects 1 arguments!"},
        {"lock_character", "alice", "ERROR: function lock_character expects 1 arguments!"},
        {"rollback_character_to_marker", QJsonArray{"amber"},
         "ERROR: function rollback_character_to_marker expects 2 arguments!"},
    };
    for (const Case& c : refused) {
        quiet.clear();
        EXPECT_FALSE(commands.on_rollback(c.function, c.args));
        EXPECT_EQ(quiet.texts(Stream::Err), QStringList{c.error});
    }
    // One assertion per refused case, five in all. Their texts lack the "ERROR: " that the log
    // puts in front.
    EXPECT_EQ(dev.assertions().size(), std::size(refused));
    EXPECT_TRUE(dev.assertions().front().startsWith("function unlock_character"));
    EXPECT_TRUE(chat.history.isEmpty());

    EXPECT_TRUE(commands.on_rollback("lock_character", QJsonArray{"alice"}));
    ASSERT_EQ(chat.history.size(), 1);
    EXPECT_EQ(chat.history.front().value("func").toString(), "lock_character");
}

TEST_F(ChatDataCommandsTest, RecordedUnlockIsUndoneByAJumpBack) {
    // The unlock itself records nothing in the chat; the entry added next names the opposite
    // operation, which pop_history then runs.
    global.unlock_character("alice");
    commands.on_rollback("lock_character", QJsonArray{"alice"});
    chat.pop_history();
    EXPECT_FALSE(global.is_character_unlocked("alice"));
}

TEST_F(ChatDataCommandsTest, CreatorPictureLeavesTheProfileWhenThePlayerJumpsBack) {
    const QString creator = "rosedrop-juniper";
    // The permanent picture leaves no entry in the chat's history, so undoing the whole history
    // must keep it.
    global.rd_add_img_permanent(creator, "asset://before.jpg");
    commands.rd_add_img(creator, "asset://new.jpg");
    EXPECT_EQ(CreatorProfileData(creator).get_image_paths(), (QStringList{"asset://before.jpg", "asset://new.jpg"}));
    // Pops until empty, so the test does not depend on how many entries rd_add_img records.
    while (!chat.history.isEmpty())
        chat.pop_history();
    EXPECT_EQ(CreatorProfileData(creator).get_image_paths(), QStringList{"asset://before.jpg"});
}

TEST_F(ChatDataCommandsTest, TheRuntimeFindsEachNameOnTheRightObject) {
    // Mixes names of the chat's commands, such as write and on_rollback, with names of the global,
    // such as is_character_unlocked. The last line is reached only if both conditions hold, and
    // nothing here unlocks "tutorial", so a new global must have it unlocked.
    const auto script = dialogue::load_script(
        "Rachel: Hello.\n"
        "do write(\"seen_hello\", true)\n"
        "do write_global(\"rachel_met\", read(\"seen_hello\"))\n"
        "do on_rollback(\"lock_character\", [\"rachel\"])\n"
        "if is_character_unlocked(\"tutorial\") and global_exists(\"rachel_met\"):\n"
        "    Rachel: You came back.\n",
        "asset://assets/dialogue/rachel_chapter_1.dialogue");
    ASSERT_TRUE(script->diagnostics().isEmpty());
    dialogue::DialogueRuntime runtime;
    const dialogue::CommandObjects objects{&global, &commands};
    const auto first = runtime.line_at(script, dialogue::NULL_LINE_ID, objects);
    ASSERT_TRUE(first.has_value());
    std::optional<dialogue::LineRecord> next;
    // Goes on from the id after the first line and runs the three do lines on the way to the next
    // text. The result is checked right after the call, so the callback must have come before
    // next_line returns.
    runtime.next_line(script, first->next_id, objects, dialogue::Mode::RUN_MUTATIONS,
                      [&next](std::optional<dialogue::LineRecord> line) { next = std::move(line); });
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->text, "You came back.");
    EXPECT_EQ(global.read_global("rachel_met"), QJsonValue(true));
    EXPECT_EQ(chat.history.size(), 2);  // the chat variable and the rollback action
}
