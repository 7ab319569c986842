#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/chat_app/chat_data.h"
#include "dialogue/parser.h"
#include "support/test_support.h"
#include "tool_runner.h"

namespace {

// Two chapters with what a player meets: a picture, a choice, a hold on
// another chat's marker, a condition and a jump whose old chapter goes on to
// a line the game drops.
constexpr auto ONE =
    "Rachel: Hi.\n"
    "Rachel: img: \"asset://assets/images/x.jpg\"\n"
    "Rachel: Coffee or tea?\n"
    "- Player: Coffee.\n"
    "    do write(\"drink\", \"coffee\")\n"
    "- Player: Tea.\n"
    "    do write(\"drink\", \"tea\")\n"
    "Rachel: Wait for Cathryn. [block-until=cathryn.met]\n"
    "if read(\"drink\") == \"tea\":\n"
    "    Rachel: Green tea it is.\n"
    "do jump_chapter(\"asset://assets/dialogue/two.dialogue\")\n"
    "\n"
    "section later\n"
    "Rachel: Later.\n";
constexpr auto TWO =
    "Cathryn: Chapter two.\n"
    "- Player: Bye.\n"
    "    Cathryn: Bye!\n";

class PlayInteractive : public ::testing::Test {
protected:
    void SetUp() override {
        test::write_file(dir.filePath("assets/dialogue/one.dialogue"), ONE);
        test::write_file(dir.filePath("assets/dialogue/two.dialogue"), TWO);
    }
    QString one() const { return dir.filePath("assets/dialogue/one.dialogue"); }

    test::ToolOutcome play(const QStringList& args, const QByteArray& typed, bool terminal = false) {
        QByteArray bytes = typed;
        QTextStream in(&bytes);
        const dialogue_tool::PlayInput input{&in, terminal};
        test::ToolOutcome o;
        QTextStream out(&o.out), err(&o.err);
        o.code = dialogue_tool::play_with_input(args, input, out, err);
        out.flush();
        err.flush();
        return o;
    }

    QTemporaryDir dir;
};

constexpr auto OPENING =
    "Rachel: Hi.\n"
    "Rachel: [picture asset://assets/images/x.jpg, now in the gallery]\n"
    "Rachel: Coffee or tea?\n"
    "  1) Player: Coffee.\n"
    "  2) Player: Tea.\n";

}  // namespace

// Piped answers: each is echoed after "> ", so the transcript is the same on
// every run; what the player types is a number, b, q, or Enter at a hold.
TEST_F(PlayInteractive, PipedAnswersPlayAsTheGameDoes) {
    const QString coffee_to_the_hold = QString(OPENING) +
                                       "> 1\n"
                                       "Player: Coffee.\n"
                                       "do write(\"drink\", \"coffee\")\n"
                                       "Rachel: Wait for Cathryn.\n";
    const QString hold = "-- the game holds here until cathryn.met\n";
    const QString chapter_two =
        "do jump_chapter(\"asset://assets/dialogue/two.dialogue\")\n"
        "-- next chapter: asset://assets/dialogue/two.dialogue\n"
        "Cathryn: Chapter two.\n"
        "  1) Player: Bye.\n";
    const struct {
        const char* what;
        QByteArray typed;
        QString transcript;
        int code;
    } cases[] = {
        {"through the hold and the jump, to the end of the next chapter", "1\n\n1\n",
         coffee_to_the_hold + hold + ">\n" + chapter_two + "> 1\nPlayer: Bye.\nCathryn: Bye!\n-- end\n", 0},
        {"b undoes the choice and what it wrote; the condition sees the new one", "1\nb\n2\n\nq\n",
         coffee_to_the_hold + hold +
             "> b\n-- back to the last choice\n"
             "  1) Player: Coffee.\n  2) Player: Tea.\n"
             "> 2\nPlayer: Tea.\ndo write(\"drink\", \"tea\")\n"
             "Rachel: Wait for Cathryn.\n" +
             hold + ">\nRachel: Green tea it is.\n" + chapter_two + "> q\n-- quit\n",
         0},
        {"b before any choice starts over", "b\n", QString(OPENING) + "> b\n-- back to the start\n" + OPENING,
         dialogue_tool::EXIT_INPUT_ENDED},
        {"what is not offered is asked again", "7\nyes\nq\n",
         QString(OPENING) + "> 7\n-- answer with a number from 1 to 2, b or q\n"
                            "> yes\n-- answer with a number from 1 to 2, b or q\n> q\n-- quit\n",
         0},
        {"a closed pipe ends the run with its own code", "", OPENING, dialogue_tool::EXIT_INPUT_ENDED},
        {"a closed pipe at a hold too", "1\n", coffee_to_the_hold + hold, dialogue_tool::EXIT_INPUT_ENDED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const test::ToolOutcome o = play({one()}, c.typed);
        EXPECT_EQ(o.out.toStdString(), c.transcript.toStdString());
        EXPECT_EQ(o.code, c.code) << o.err.toStdString();
        if (c.code == dialogue_tool::EXIT_INPUT_ENDED) {
            EXPECT_EQ(o.err, "zel-dialogue play: the input ended while the game waited for an answer\n");
        }
        // The same input gives the same bytes every time.
        EXPECT_EQ(play({one()}, c.typed).out, o.out);
    }
}

// --choose keeps the transcript the golden plays record, whatever the input
// holds: one chapter, media lines as written, holds passed.
TEST_F(PlayInteractive, ChooseIgnoresTheInputAndStaysInItsChapter) {
    const test::ToolOutcome o = play({one(), "--choose", "2"}, "1\nq\n");
    EXPECT_EQ(o.code, 0);
    EXPECT_TRUE(o.out.contains("Rachel: img: \"asset://assets/images/x.jpg\"\n")) << o.out.toStdString();
    EXPECT_TRUE(o.out.contains("-- the game holds here until cathryn.met\nRachel: Green tea it is.\n"));
    EXPECT_TRUE(o.out.endsWith("do jump_chapter(\"asset://assets/dialogue/two.dialogue\")\nRachel: Later.\n-- end\n"))
        << o.out.toStdString();
    EXPECT_EQ(o.out, test::run_dialogue_tool({"play", one(), "--choose", "2"}).out);
}

TEST_F(PlayInteractive, ATerminalIsPromptedInsteadOfEchoed) {
    const test::ToolOutcome o = play({one()}, "2\n\nq\n", true);
    EXPECT_TRUE(o.out.contains("  2) Player: Tea.\nchoose 1-2 (b back, q quit): Player: Tea.\n"))
        << o.out.toStdString();
    EXPECT_TRUE(o.out.contains("cathryn.met\nEnter goes on as if it were registered (b back, q quit): Rachel: Green"));
    EXPECT_FALSE(o.out.contains("> "));
}

TEST_F(PlayInteractive, FromASectionAndJumpsTheGameRefuses) {
    test::ToolOutcome o = play({one(), "--from", "later"}, "");
    EXPECT_EQ(o.out, "Rachel: Later.\n-- end\n");
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(play({one(), "--from", "nowhere"}, "").code, 2);

    // A jump to a script that is not there leaves the chat where it was.
    const QString lost = dir.filePath("assets/dialogue/lost.dialogue");
    test::write_file(lost, "A: Before.\ndo jump_chapter(\"asset://assets/dialogue/absent.dialogue\")\nA: After.\n");
    o = play({lost}, "");
    EXPECT_TRUE(
        o.out.endsWith("do jump_chapter(\"asset://assets/dialogue/absent.dialogue\")\n"
                       "-- the game refuses the jump: there is no script "
                       "asset://assets/dialogue/absent.dialogue under the asset root; "
                       "the chat stays where it is\nA: After.\n-- end\n"))
        << o.out.toStdString();
}

// From a real save: where the chat stands, its variables, the globals and the
// other chats' markers, and the save is left as it was.
TEST_F(PlayInteractive, AChatPlaysOnFromItsSaveWithoutWritingIt) {
    const auto script = dialogue::parse_script(QString::fromUtf8(ONE), one());
    int wait = -1;
    for (int i = 0; i < static_cast<int>(script->nodes().size()); ++i)
        if (script->nodes()[i].kind == dialogue::Node::Kind::Line && script->nodes()[i].text == u"Wait for Cathryn.")
            wait = i;
    ASSERT_GE(wait, 0);
    test::TempUserData data;
    {
        ChatData rachel;
        rachel.chat_name = "rachel";
        rachel.dialogue_file = "asset://assets/dialogue/one.dialogue";
        rachel.current_id = script->nodes()[wait].id;
        rachel.next_id = script->next_id_of_line(wait);
        rachel.data_state = QJsonObject{{"drink", "tea"}};
        ASSERT_TRUE(rachel.save_to_file());
        ChatData cathryn;
        cathryn.chat_name = "cathryn";
        cathryn.set_history_marker("met");
        cathryn.data_state = QJsonObject{{"mood", 2}};
        ASSERT_TRUE(cathryn.save_to_file());
    }
    data.write("virtualphone/messenger/persistent_data", R"({"busy":true})");
    const QString messenger = data.path("virtualphone/messenger");
    QMap<QString, QByteArray> before;  // the save, to show it is left as it was
    for (const QString& name : QDir(messenger).entryList(QDir::Files))
        before.insert(name, data.read("virtualphone/messenger/" + name));

    // The chat stands on the held line, Cathryn's save has the marker, so
    // nothing holds; the saved "tea" answers the condition; the jump is
    // followed. Without a file, the save names the script.
    const QStringList args{"--user-data-dir", data.root(), "--chat", "Rachel", "--asset-root", dir.path()};
    const QString resumed =
        "-- the save of rachel stands here:\n"
        "Rachel: Wait for Cathryn.\n"
        "-- cathryn.met is registered, so the game does not hold here\n"
        "Rachel: Green tea it is.\n"
        "do jump_chapter(\"asset://assets/dialogue/two.dialogue\")\n";
    test::ToolOutcome o = play(args, "1\n");
    EXPECT_EQ(o.out.toStdString(),
              (resumed + "-- next chapter: asset://assets/dialogue/two.dialogue\n"
                         "Cathryn: Chapter two.\n  1) Player: Bye.\n> 1\nPlayer: Bye.\nCathryn: Bye!\n-- end\n")
                  .toStdString());
    EXPECT_EQ(o.code, 0) << o.err.toStdString();
    // Going back with no choice taken starts over where the save stood.
    o = play(args + QStringList{one()}, "b\nq\n");
    EXPECT_TRUE(o.out.contains("> b\n-- back to the start\n" + resumed)) << o.out.toStdString();
    EXPECT_EQ(play(args + QStringList{"--choose", ""}, "").out, resumed + "Rachel: Later.\n-- end\n");
    // A chat that stands nowhere yet starts at the top, with what the save
    // holds for it, for the globals and for the other chats.
    const QString asks = dir.filePath("assets/dialogue/asks.dialogue");
    test::write_file(
        asks,
        "if read(\"mood\") == 2 and read_global(\"busy\") and read_chat(\"rachel\", \"drink\") == \"tea\":\n"
        "    A: All from the save.\n");
    o = play({asks, "--user-data-dir", data.root(), "--chat", "cathryn"}, "");
    EXPECT_EQ(o.out, "A: All from the save.\n-- end\n") << o.err.toStdString();
    EXPECT_TRUE(o.err.isEmpty()) << o.err.toStdString();
    // A save the game would convert first is played as it stands, with a warning.
    data.write("save_info", R"({"version":"16"})");
    o = play({asks, "--user-data-dir", data.root(), "--chat", "cathryn"}, "");
    EXPECT_EQ(o.out, "A: All from the save.\n-- end\n");
    EXPECT_TRUE(o.err.contains("warning: the save is of version 16")) << o.err.toStdString();

    const struct {
        QStringList args;
        const char* error;
    } bad[] = {
        {{"--user-data-dir", data.root(), "--chat", "nobody", "--asset-root", dir.path()},
         "no save of the chat nobody"},
        {{"--user-data-dir", data.root(), "--chat", "../rachel", "--asset-root", dir.path()}, "no save of the chat"},
        {{"--user-data-dir", data.root()}, "go together"},
        {{one(), "--from", "later", "--user-data-dir", data.root(), "--chat", "rachel"}, "give one"},
        {{dir.filePath("assets/dialogue/two.dialogue"), "--user-data-dir", data.root(), "--chat", "rachel"},
         "is in asset://assets/dialogue/one.dialogue"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.error);
        o = play(c.args, "");
        EXPECT_EQ(o.code, 2);
        EXPECT_TRUE(o.err.contains(c.error)) << o.err.toStdString();
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(data.read("virtualphone/messenger/" + it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(QDir(messenger).entryList(QDir::Files).size(), before.size());
    EXPECT_EQ(data.read("save_info"), R"({"version":"16"})");
}
