/*
 * Runs the dialogue command-line tool through its lint, play, pot, coverage and tag subcommands
 * and checks the exit code and the two output texts. The fixture gives each test a temporary
 * folder; a test writes scripts there, hands their paths to the tool and compares what comes back,
 * often to the character. Line and column numbers in the expectations count from one and point
 * into script texts written in the same test, so editing such a text means renumbering them. Exit
 * code 0 means done, warnings included, 1 means a script has errors, and 2 means the command was
 * refused.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "dialogue/parser.h"
#include "platform/paths.h"
#include "tool_runner.h"

namespace {

using Outcome = test::ToolOutcome;

Outcome run_tool(const QStringList& args) {
    return test::run_dialogue_tool(args);
}

// googletest builds a new fixture object for each test, so each starts with an empty folder of its
// own, and QTemporaryDir deletes that folder with the object. Whatever scripts and assets/ files a
// test needs must be written within that test.
class DialogueTool : public ::testing::Test {
protected:
    // Takes a name relative to the temporary folder, such as assets/images/there.jpg, and returns
    // the full path, which the tool's findings then repeat. Writing to a name already used
    // replaces the earlier content; the banner cases rely on that.
    QString write(const QString& name, const QByteArray& text) {
        const QString path = dir.filePath(name);
        // QFile creates a file but not the folders above it, so without this step a name with a
        // folder part would fail to open.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // The fatal ASSERT macros work only in functions returning void, so a failed open is
        // recorded as a failure and the helper goes on.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The file is flushed and closed when the QFile is destroyed on return, so the tool, which
        // runs later, reads the whole text.
        f.write(text);
        return path;
    }
    // Opens without text mode, so carriage returns stay in the result; the tag test needs them to
    // check that CRLF line ends survive.
    QString read(const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll());
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(DialogueTool, LintReportsEveryFindingAndFailsOnlyOnErrors) {
    write("assets/images/there.jpg", "x");
    write("assets/dialogue/next.dialogue", "Rachel: Next.\n");
    const QString warn = write("warn.dialogue",
                               "Rachel: img: \"asset://assets/images/there.jpg\"\n"
                               "Rachel: img: \"asset://assets/images/missing.jpg\"\n"
                               "do write_global(\"a\")\n"
                               "do jump_chapter(\"asset://assets/dialogue/next.dialogue\")\n"
                               "do unlock_characterr(\"amber\")\n"
                               "Rachel: pick\n"
                               "- Player: Yes\n");
    Outcome o = run_tool({"lint", warn, "--asset-root", dir.path()});
    EXPECT_EQ(o.code, 0) << o.err.toStdString();
    const QStringList lines = o.out.split(u'\n', Qt::SkipEmptyParts);
    // Fatal, because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(lines.size(), 5) << o.out.toStdString();
    EXPECT_EQ(lines[0],
              warn + ":2:1: warning missing-media: no file asset://assets/images/missing.jpg under the asset root");
    EXPECT_EQ(lines[1], warn + ":3:4: warning arity: write_global takes 2 argument(s), not 1");
    EXPECT_EQ(lines[2], warn + ":3:4: warning unread-global: no script reads the global a");
    EXPECT_TRUE(lines[3].startsWith(warn + ":5:4: warning unknown-command:"));
    EXPECT_TRUE(lines[4].startsWith(warn + ":7:1: warning response-ends:"));

    const QString keys = write("keys.dialogue", "Rachel: Hello [key=k]\nRachel: Hello [key=k]\nRachel: Bye [key=k]\n");
    o = run_tool({"lint", keys});
    EXPECT_EQ(o.out, keys + ":3:1: warning dup-key: the key k already stands for another text at " + keys + ":1\n");

    // A prefix in another case works in the game; lint asks for lower case.
    const QString cased = write("cased.dialogue",
                                "Rachel: IMG: \"asset://assets/images/there.jpg\"\n"
                                "Rachel: img: \"asset://assets/images/there.jpg\"\n"
                                "Rachel: Video-No-Unlock: asset://assets/video/v.ogv\n");
    o = run_tool({"lint", cased});
    EXPECT_EQ(o.code, 0);
    // The folder holding assets/ is the file's story, so its media are looked up there.
    EXPECT_EQ(o.out, cased + ":1:1: warning media-case: write the media prefix IMG: in lower case: img:\n" + cased +
                         ":3:1: warning media-case: write the media prefix Video-No-Unlock: in lower case: "
                         "video-no-unlock:\n" +
                         cased +
                         ":3:1: warning missing-media: no file asset://assets/video/v.ogv under the asset root\n");

    const QString bad = write("bad.dialogue", "Rachel: hi\nif read(\"x\")\n    Rachel: no colon\n");
    // A script with only warnings goes in beside one with an error; the error alone is enough to
    // turn the exit code to 1.
    o = run_tool({"lint", warn, bad});
    EXPECT_EQ(o.code, 1);
    EXPECT_TRUE(o.out.contains(bad + ":2:13: error missing-colon: a condition ends with ':'")) << o.out.toStdString();
}

// A banner that names a contact is one the player taps to answer: without a
// target nothing opens.
TEST_F(DialogueTool, LintWarnsAboutABannerThatNamesAContactAndLeadsNowhere) {
    // The rows cover how a name is found and what counts as a target. Rachel's Bull also contains
    // Rachel, and the longer name must win. A target of one blank counts as missing, while an
    // expression counts as present, since its value is known only during play. In a suggested chat
    // target the name is lower case with an underscore for the space, as in chatapp:rachel's_bull.
    const struct {
        const char* what;
        const char* call;
        QString message;  // empty: no finding
    } cases[] = {
        {"a shown name, no target", R"(show_notification("Anna sent you a message"))",
         R"(this notification names Anna but has no target, so tapping it opens nothing: give it "chatapp:anna" as )"
         "its third argument"},
        {"the longest name wins, and an empty target is none",
         R"(show_notification("Rachel's Bull sent you a message", "asset://x.png", " "))",
         R"(this notification names Rachel's Bull but has no target, so tapping it opens nothing: give it )"
         R"("chatapp:rachel's_bull" as its third argument)"},
        {"a roster name in a text built from parts, not the chat a read_chat asks",
         R"(show_notification("knock in dev_unlock_test: " + read_chat("alice", "knock")))",
         R"(this notification names dev_unlock_test but has no target, so tapping it opens nothing: give it )"
         R"("chatapp:dev_unlock_test" as its third argument)"},
        {"a creator leads to the creator app", R"(show_notification("Odette posted a new picture"))",
         "this notification names Odette but has no target, so tapping it opens nothing: give it the creator "
         "app's screen that shows Odette as its third argument"},
        {"with a target", R"(show_notification("Anna sent you a message", "", "chatapp:anna"))", {}},
        {"a target worked out while playing", R"(show_notification("Anna is here", "", read("where")))", {}},
        {"no contact named: a part of a word, another letter case, a read_chat's chat",
         R"(show_notification("Annabel and amber skies " + read_chat("alice", "x")))",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = write("banner.dialogue", QByteArray("A: Hi.\ndo ") + c.call + "\n");
        const Outcome o = run_tool({"lint", file});
        EXPECT_EQ(o.code, 0);
        // The whole output is compared: a row without a message demands complete silence, and the
        // other rows demand that nothing else is reported.
        EXPECT_EQ(o.out,
                  c.message.isEmpty() ? QString() : file + ":2:4: warning notification-target: " + c.message + "\n");
    }
}

// What one script says about another chat is checked against the rest of the
// story: the roster, the chats' scripts and what they register and write.
TEST_F(DialogueTool, LintChecksNamesAcrossChatsAndChapterJumps) {
    // The chat cathryn has two scripts, the first jumping to the second. Among them only the
    // second registers said_bye, so accepting Cathryn.said_bye below shows that a later chapter
    // counts towards its chat and that the capital letter does no harm.
    write("assets/dialogue/cathryn_chapter_1.dialogue",
          "Cathryn: Hi.\n"
          "do register_marker(\"met_at_cafe\")\n"
          "do write(\"mood\", 1)\n"
          "do jump_chapter(\"asset://assets/dialogue/cathryn_later.dialogue\")\n");
    write("assets/dialogue/cathryn_later.dialogue", "Cathryn: Later.\ndo register_marker(\"said_bye\")\n");
    write("assets/dialogue/lone.dialogue", "do write_global(\"seen\", true)\ndo register_marker(\"said_bye\")\n");
    write("outside.dialogue", "A: Out.\n");
    const QString rachel = write("assets/dialogue/rachel_chapter_1.dialogue",
                                 "Rachel: Wait. [block-until=cathryn.met_at_cafe]\n"
                                 "Rachel: Wait. [block-until=Cathryn.said_bye]\n"
                                 "Rachel: Wait. [block-until=cathryn.met_at_caffe]\n"
                                 "Rachel: Wait. [block-until=nobody.met]\n"
                                 "if chat_has_marker(\"cathryn\", \"met_at_cafe\") and read_global(\"seen\"):\n"
                                 "    Rachel: Known.\n"
                                 "if read_chat(\"cathryn\", \"mood\") or global_exists(\"unseen\"):\n"
                                 "    Rachel: Unknown.\n"
                                 "if read_chat(\"cathryn\", \"moood\") or chat_has_marker(\"lone\", \"said_bye\"):\n"
                                 "    Rachel: Unknown.\n"
                                 "do unlock_character(\"alice\")\n"
                                 "do lock_character(\"alicee\")\n"
                                 "do on_rollback(\"lock_character\", [\"bobby\"])\n"
                                 "do jump_chapter(\"asset://assets/dialogue/cathryn_later.dialogue\")\n"
                                 "do jump_chapter(\"asset://assets/dialogue/missing.dialogue\")\n"
                                 "do jump_chapter(\"asset://../outside.dialogue\")\n");
    // Reduces a finding such as "path:3:1: warning unknown-marker: ..." to "3 unknown-marker". The
    // second colon field is the line number, and the third space field is the code, whose closing
    // colon is chopped off. A path holding a space or a colon would shift these fields.
    auto findings = [](const QString& out) {
        QStringList codes;
        for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts))
            codes << line.section(u':', 1, 1) + u' ' + line.section(u' ', 2, 2).chopped(1);
        return codes;
    };
    // Both rows expect the same nine findings, because the folder lint finds by itself above the
    // script is the one the first row names outright.
    const struct {
        const char* what;
        QStringList args;
        int code;
        QStringList expected;
    } cases[] = {
        {"with the asset root, every cross-chat name is looked up",
         {"lint", rachel, "--asset-root", dir.path()},
         1,
         {"3 unknown-marker", "4 unknown-chat", "7 unwritten-global", "9 unwritten-variable", "9 unknown-chat",
          "12 unknown-chat", "13 unknown-chat", "15 missing-chapter", "16 missing-chapter"}},
        {"one file alone is linted with the story folder above it",
         {"lint", rachel},
         1,
         {"3 unknown-marker", "4 unknown-chat", "7 unwritten-global", "9 unwritten-variable", "9 unknown-chat",
          "12 unknown-chat", "13 unknown-chat", "15 missing-chapter", "16 missing-chapter"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = run_tool(c.args);
        EXPECT_EQ(o.code, c.code);
        EXPECT_EQ(findings(o.out), c.expected) << o.out.toStdString();
    }
    const Outcome o = run_tool({"lint", rachel, "--asset-root", dir.path()});
    // A missing chapter is an error, which by itself accounts for the exit code 1 in both rows;
    // the marker finding checked next is a warning.
    EXPECT_TRUE(o.out.contains(rachel + ":15:4: error missing-chapter: there is no script "
                                        "asset://assets/dialogue/missing.dialogue under the asset root"))
        << o.out.toStdString();
    EXPECT_TRUE(o.out.contains(rachel +
                               ":3:1: warning unknown-marker: no script of cathryn registers the marker met_at_caffe"));
    // Outside any story folder only what the file itself shows is checked.
    QTemporaryDir lone;
    const QString alone = lone.filePath("rachel_chapter_1.dialogue");
    ASSERT_TRUE(QFile::copy(rachel, alone));
    EXPECT_EQ(findings(run_tool({"lint", alone}).out), QStringList{"16 missing-chapter"});
    // --verbose says which root was used and how it was found.
    EXPECT_TRUE(run_tool({"lint", rachel, "--verbose"})
                    .err.contains("zel-dialogue lint: asset root " + dir.path() + ", found above " + rachel));
    EXPECT_TRUE(run_tool({"lint", alone, "--verbose"}).err.contains("no asset root above " + alone));
    // The asset root alone lints every script under it.
    const Outcome all = run_tool({"lint", "--asset-root", dir.path()});
    EXPECT_EQ(all.code, 1);
    // Nine is also the count for the rachel script by itself, so the other scripts under the root
    // must add nothing.
    EXPECT_EQ(all.out.split(u'\n', Qt::SkipEmptyParts).size(), 9) << all.out.toStdString();
}

TEST_F(DialogueTool, LintSpeaksJsonForEditorsAndRefusesOversizedScripts) {
    const QString f = write("f.dialogue", "Rachel: hi\nif read(\"x\")\n    Rachel: no colon\ndo wirte(\"a\", 1)\n");
    // The speaker prefix comes on top of MAX_LINE_BYTES characters, which puts the line three
    // bytes over the limit.
    const QString big = write("big.dialogue", "A: " + QByteArray(dialogue::MAX_LINE_BYTES, 'x') + "\n");
    Outcome o = run_tool({"lint", "--format=json", f, big});
    EXPECT_EQ(o.code, 1);
    // Findings for all files arrive in one array in the order the files were given: two from the
    // first script, then the long line.
    const QJsonArray found = QJsonDocument::fromJson(o.out.toUtf8()).array();
    ASSERT_EQ(found.size(), 3) << o.out.toStdString();
    // Comparing the whole object pins the set of fields too, so an added, renamed or dropped field
    // fails here.
    EXPECT_EQ(found[0].toObject(), (QJsonObject{{"file", f},
                                                {"line", 2},
                                                {"column", 13},
                                                {"severity", "error"},
                                                {"code", "missing-colon"},
                                                {"message", "a condition ends with ':'"}}));
    EXPECT_EQ(found[1].toObject().value("code"), "unknown-command");
    EXPECT_EQ(found[1].toObject().value("severity"), "warning");
    EXPECT_EQ(found[2].toObject().value("code"), "long-line");
    // The first script has two findings, and the gcc format gives one line to each. An unknown
    // format is a refused command with code 2, whereas play fails on the oversized script with 1,
    // since there the script is at fault and not the command.
    EXPECT_EQ(run_tool({"lint", "--format=gcc", f}).out.split(u'\n', Qt::SkipEmptyParts).size(), 2);
    EXPECT_EQ(run_tool({"lint", "--format=xml", f}).code, 2);
    EXPECT_EQ(run_tool({"play", big}).code, 1);
}

TEST_F(DialogueTool, BadUsageGivesOneLineAndExitTwo) {
    const QStringList cases[] = {
        {},
        {"frobnicate"},
        {"lint"},
        {"lint", dir.filePath("absent.dialogue")},
        // A catalogue is no script: one line, not a syntax error per line.
        {"lint", platform::paths::asset_root() + "/assets/localization_export/zel-phone_fr.po"},
        {"lint", "--asset-root"},
        {"play", "--choose", "x", "f"},
        {"play", "--set", "novalue", "f"},
        {"pot", "--bogus"},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Outcome o = run_tool(args);
        EXPECT_EQ(o.code, 2);
        // Exactly one line break means a single message, with no help text or follow-up errors
        // behind it.
        EXPECT_EQ(o.err.count(u'\n'), 1) << o.err.toStdString();
        EXPECT_TRUE(o.err.startsWith("zel-dialogue")) << o.err.toStdString();
    }
    // Help that was asked for is a success, and its text goes to the normal output, unlike the
    // refusals above.
    EXPECT_EQ(run_tool({"--help"}).code, 0);
    EXPECT_TRUE(run_tool({"play", "--help"}).out.contains("--choose"));
}

TEST_F(DialogueTool, PlayRejectsAChoiceThatIsNotOffered) {
    const QString f = write("c.dialogue", "A: pick\n- one\n    A: 1\n- two\n    A: 2\n");
    // Responses are numbered from one, so with two on offer 3 is the first number past the end.
    const Outcome o = run_tool({"play", f, "--choose", "3"});
    EXPECT_EQ(o.code, 2);
    EXPECT_EQ(o.err, "zel-dialogue play: response 3 is not offered; there are 2\n");
}

TEST_F(DialogueTool, PotListsKeysWithReferencesAndSpeakerComments) {
    const QString a = write("a.dialogue",
                            "Rachel: Hi \"you\"\n"
                            "Rachel: img: \"asset://assets/images/x.jpg\"\n"
                            "Rachel: Words [key=rachel_words]\n"
                            "- Player: Hi \"you\"\n"
                            "    : Narration\n");
    const QString b = write("b.dialogue",
                            "Amber: Hi \"you\"\n"
                            "do show_notification(\"Hi \\\"you\\\"\", \"\", \"chatapp:amber\")\n"
                            "do show_notification(\"n = \" + read(\"n\"))\n");
    const Outcome o = run_tool({"pot", a, b});
    ASSERT_EQ(o.code, 0) << o.err.toStdString();
    // A notification written out as one text is looked up in its own context;
    // one built while playing cannot be and stays out.
    const QString expected =
        QStringLiteral(
            "#. Rachel\n#. Player\n#. Amber\n#: %1:1 %1:4 %2:1\nmsgid \"Hi \\\"you\\\"\"\nmsgstr \"\"\n\n"
            "#. Rachel: Words\n#: %1:3\nmsgid \"rachel_words\"\nmsgstr \"\"\n\n"
            "#: %1:5\nmsgid \"Narration\"\nmsgstr \"\"\n\n"
            "#. a notification\n#: %2:2\nmsgctxt \"notifications\"\nmsgid \"Hi \\\"you\\\"\"\nmsgstr \"\"\n")
            .arg(a, b);
    // Compares only the end, because the catalogue header comes first; the two checks that follow
    // cover the header.
    EXPECT_TRUE(o.out.endsWith(expected)) << o.out.toStdString();
    EXPECT_TRUE(o.out.contains("msgid \"\"\nmsgstr \"\"\n"));
    EXPECT_TRUE(o.out.contains("\"Content-Type: text/plain; charset=UTF-8\\n\"\n"));
    EXPECT_FALSE(o.out.contains("img:"));
}

// A time skip is a line of its own kind: lint checks it, pot offers it to the
// translators as one, play shows it as the chat's divider does.
TEST_F(DialogueTool, TimeSkipsAreLintedTranslatedAndPlayed) {
    const QString f = write("c.dialogue",
                            "A: See you tomorrow\n"
                            "time-skip: The next day\n"
                            "A: Morning!\n"
                            "Time-Skip: Saturday, at the fair\n");
    const Outcome lint = run_tool({"lint", f});
    EXPECT_EQ(lint.code, 0);
    // Counts the word in the whole output, so the script's file name must not contain it.
    EXPECT_EQ(lint.out.count("time-skip"), 2) << lint.out.toStdString();
    EXPECT_TRUE(lint.out.contains(f + ":4:1: warning time-skip:")) << lint.out.toStdString();

    const Outcome pot = run_tool({"pot", f});
    ASSERT_EQ(pot.code, 0) << pot.err.toStdString();
    // The prefix stays out of the msgid, and the note "a time skip" stands where a speaker's name
    // would be.
    EXPECT_TRUE(pot.out.contains(QStringLiteral("#. a time skip\n#: %1:2\nmsgid \"The next day\"\n").arg(f)))
        << pot.out.toStdString();

    const Outcome play = run_tool({"play", f, "--choose", ""});
    EXPECT_EQ(play.code, 0) << play.err.toStdString();
    EXPECT_TRUE(play.out.startsWith("A: See you tomorrow\n-- The next day --\nA: Morning!\n"))
        << play.out.toStdString();
}

TEST_F(DialogueTool, ABacklogIsLintedPlayedFirstCoveredAndTranslated) {
    const QString f = write("past.dialogue",
                            "backlog\n"
                            "    -1d 21:40 Naomi: Home safe?\n"
                            "    -2h Player: Yes! [key=past.yes]\n"
                            "Naomi: Morning!\n"
                            "- Fine.\n"
                            "    Naomi: Good.\n"
                            "- Tired.\n"
                            "    Naomi: Coffee?\n");
    EXPECT_EQ(run_tool({"lint", f}).code, 0);
    // There is no hour 25. Four spaces, -2d and one more space fill eight columns, so the time
    // begins at column 9.
    const QString bad = write("bad.dialogue", "backlog\n    -2d 25:00 Naomi: Late\nNaomi: hi\n");
    const Outcome lint = run_tool({"lint", bad});
    EXPECT_EQ(lint.code, 1);
    EXPECT_TRUE(lint.out.contains(bad + ":2:9: error backlog-time: a line days ago needs the clock time"))
        << lint.out.toStdString();

    const Outcome play = run_tool({"play", f, "--choose", "1"});
    EXPECT_EQ(play.code, 0) << play.err.toStdString();
    // Play turns the offsets into words, -1d into yesterday and -2h into 2 hours ago, drops the
    // key tag and marks where the past ends with a divider.
    EXPECT_TRUE(
        play.out.startsWith("(yesterday, 21:40) Naomi: Home safe?\n(2 hours ago) Player: Yes!\n"
                            "-- the chat opens --\nNaomi: Morning!\n"))
        << play.out.toStdString();

    const Outcome pot = run_tool({"pot", f});
    ASSERT_EQ(pot.code, 0) << pot.err.toStdString();
    EXPECT_TRUE(pot.out.contains(QStringLiteral("#. Naomi\n#: %1:2\nmsgid \"Home safe?\"\n").arg(f)))
        << pot.out.toStdString();
    EXPECT_TRUE(pot.out.contains(QStringLiteral("#. Player: Yes!\n#: %1:3\nmsgid \"past.yes\"\n").arg(f)));

    // Any play from the start reads the whole past; without a play none of it is read.
    QDir(dir.path()).mkpath("plays");
    // The folder exists but holds no play yet, so the first coverage run must report the backlog
    // as unread.
    const QString plays = dir.filePath("plays");
    Outcome coverage = run_tool({"coverage", f, "--plays", plays});
    EXPECT_TRUE(coverage.out.contains(f + ":2: never reached: backlog line Naomi: Home safe?"))
        << coverage.out.toStdString();
    // A play file holds the same option as the command line; this one takes the first response.
    write("plays/past.play", "--choose 1\n");
    coverage = run_tool({"coverage", f, "--plays", plays});
    EXPECT_EQ(coverage.code, 0) << coverage.err.toStdString();
    // Seven items count: two backlog lines, the opening line, two responses and the reply under
    // each. Choosing 1 reaches five of them, and 5 / 7 gives 71.4%, leaving the response Tired and
    // its reply.
    EXPECT_EQ(coverage.out, f + ": 71.4% of 7 lines and responses reached by 1 play\n" + f +
                                ":7: never reached: response - Tired.\n" + f +
                                ":8: never reached: line Naomi: Coffee?\n");
}

TEST_F(DialogueTool, TagWritesKeysThatSurviveTextEdits) {
    const QString original = QStringLiteral(
        "# intro\r\n"
        "Rachel: Hello there   \r\n"
        "Rachel: Kept [key=own]\r\n"
        "Rachel: img: \"asset://assets/images/x.jpg\"\r\n"
        "- Player: Hi\r\n"
        "    Rachel: Bye\r\n"
        "Rachel: Hello there\r\n"
        "Rachel: Fixed [id=fixed_one]\r\n");
    const QString f = write("rachel_chapter_1.dialogue", original.toUtf8());
    Outcome o = run_tool({"tag", f});
    ASSERT_EQ(o.code, 0) << o.err.toStdString();
    const QString tagged = read(f);
    const QStringList lines = tagged.split(QStringLiteral("\r\n"));
    // Eight lines that each end in CRLF split into nine parts, the last one empty. A line end
    // turned into a bare line feed would lower the count.
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[0], "# intro");
    // The blanks at the end of the line are gone. The generated id starts with "_.", and the key
    // is the script's base name, a dot and that id.
    EXPECT_TRUE(lines[1].startsWith("Rachel: Hello there [id=_.")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains("] [key=rachel_chapter_1._.")) << lines[1].toStdString();
    // A line that already has a key is left as it was and gets no id either; the media line after
    // it is untouched too.
    EXPECT_EQ(lines[2], "Rachel: Kept [key=own]");
    EXPECT_EQ(lines[3], "Rachel: img: \"asset://assets/images/x.jpg\"");
    EXPECT_TRUE(lines[4].startsWith("- Player: Hi [id="));
    EXPECT_TRUE(lines[5].startsWith("    Rachel: Bye [id="));
    EXPECT_TRUE(lines[6].contains("~2] [key=")) << "the repeat keeps its place among the repeats";
    // An id already present is kept, and the new key is built from it.
    EXPECT_EQ(lines[7], "Rachel: Fixed [id=fixed_one] [key=rachel_chapter_1.fixed_one]");
    EXPECT_EQ(run_tool({"lint", f}).code, 0);

    // Saved chats point at ids: tagging keeps every one of them, so a chat
    // played before tagging does not go back.
    const auto untagged = dialogue::parse_script(original, f);
    // The name refers to the edit further down: this is the tagged script before its text changes,
    // while untagged is the script before tagging.
    const auto before = dialogue::parse_script(tagged, f);
    // Fatal on a mismatch, because the loop uses one index for both node lists.
    ASSERT_EQ(untagged->nodes().size(), before->nodes().size());
    for (size_t i = 0; i < untagged->nodes().size(); ++i) {
        EXPECT_EQ(untagged->nodes()[i].id, before->nodes()[i].id) << i;
        for (size_t r = 0; r < untagged->nodes()[i].responses.size(); ++r)
            EXPECT_EQ(untagged->nodes()[i].responses[r].id, before->nodes()[i].responses[r].id);
    }

    // Tagging again finds nothing to do, and an edited text keeps its key and id.
    EXPECT_TRUE(run_tool({"tag", f}).out.contains("nothing to tag"));
    // QString::replace changes the string in place, so it works on a copy. Both lines that read
    // Hello there are edited; the checks look at the first.
    const QString edited = QString(tagged).replace("Hello there [", "Hello, you [");
    const auto after = dialogue::parse_script(edited, f);
    EXPECT_EQ(before->nodes()[0].translation_key(), after->nodes()[0].translation_key());
    EXPECT_EQ(before->nodes()[0].id, after->nodes()[0].id);
    // Proves that the edit took effect, without which the two comparisons above would hold for an
    // unchanged script. It also shows that tags are not part of the text.
    EXPECT_EQ(after->nodes()[0].text, "Hello, you");
}
