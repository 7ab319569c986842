/*
 * Runs the dialogue tool's lint command over small stories written to a temporary folder and
 * compares its findings as plain strings. Each test hands a map of file names and script texts to
 * one helper, which writes the files, runs the tool and cuts each output line down to file, line
 * and code, with the message added on request. Whole lists are compared, so an extra finding fails
 * a test just as a lacking one does. Spelling suggestions are also tested directly, on the
 * function that picks the nearest name.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include "dialogue/suggest.h"
#include "tool_runner.h"

// What lint knows of the story as a whole: which variables are written and
// read, who may speak, which names a misspelt one meant, and which reads can
// run before anything was written.
namespace {

using Scripts = QMap<QString, QByteArray>;  // file name under assets/dialogue -> text

// A script's file name ties it to its chat: the two rachel files share their variables,
// read_chat("cathryn", ...) looks at the cathryn file, and the polly file gets the stricter
// speaker check of a group chat. Renaming one changes what the cases test.
const char* const RACHEL_1 = "rachel_chapter_1.dialogue";
const char* const RACHEL_2 = "rachel_chapter_2.dialogue";
const char* const CATHRYN_1 = "cathryn_chapter_1.dialogue";
const char* const POLLY_GROUP = "polly_group_chat_chapter_1.dialogue";

// Lints every script of a small story and gives each finding as "FILE LINE
// CODE", or with MESSAGES its message after the code; by file, then as lint
// prints them.
QStringList lint_story(const Scripts& scripts, bool messages = false) {
    QTemporaryDir root;
    for (auto it = scripts.cbegin(); it != scripts.cend(); ++it) {
        const QString path = root.filePath("assets/dialogue/" + it.key());
        // QFile creates no folders, and the temporary one starts empty, so the path down to the
        // script has to be made first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Goes out of scope with each turn of the loop, which closes it and flushes the text
        // before the tool reads it.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(it.value());
    }
    // Only standard output is used. The exit code plays no part here, and a run that prints
    // nothing gives an empty list.
    const test::ToolOutcome o = test::run_dialogue_tool({"lint", "--asset-root", root.path()});
    QStringList found;
    for (const QString& line : o.out.split(u'\n', Qt::SkipEmptyParts)) {
        // "DIR/FILE:LINE:COLUMN: warning CODE: message"
        const QString here = line.mid(line.lastIndexOf(u'/', line.indexOf(u".dialogue:")) + 1);
        const QString file = here.section(u':', 0, 0), place = here.section(u':', 1, 1);
        // Everything from field 3 on, later colons included: `warning unread-variable: text`. The
        // code is its second word without the colon.
        const QString rest = here.section(u':', 3).trimmed();
        const QString code = rest.section(u' ', 1, 1).chopped(1);
        // The message starts after the first colon and blank, so one that has another such pair
        // inside stays whole.
        found << file + u' ' + place + u' ' + code +
                     (messages ? QStringLiteral(" ") + rest.section(QStringLiteral(": "), 1) : QString());
    }
    return found;
}

}  // namespace

TEST(LintStory, FindsWhatTheStoryLeavesUnsaidOrUnheard) {
    const struct {
        const char* what;
        Scripts scripts;
        // In order of file name. An empty list asserts that lint stays silent.
        QStringList expected;
    } cases[] = {
        {"a chat variable read that the chat never writes, and one written that nothing reads",
         {{RACHEL_1,
           "do write(\"mood\", 1)\n"
           "do write(\"unused\", 1)\n"
           "do write(\"unused\", 2)\n"
           "if read(\"mod\") or read(\"mod\"):\n"
           "    Rachel: Hm.\n"
           "do jump_chapter(\"asset://assets/dialogue/rachel_chapter_2.dialogue\")\n"},
          {RACHEL_2, "if read(\"mood\") == 1:\n    Rachel: Same mood.\n"}},
         {"rachel_chapter_1.dialogue 2 unread-variable", "rachel_chapter_1.dialogue 4 unwritten-variable"}},
        {"another chat's read_chat counts as a read; its own chats' writes only count for it",
         {{RACHEL_1, "Rachel: Hi.\nif exists(\"bake\"):\n    Rachel: Cake!\n"},
          {CATHRYN_1, "Cathryn: Hi.\ndo write(\"bake\", true)\ndo write(\"mood\", 2)\n"},
          {POLLY_GROUP, "Polly: Hi.\nif read_chat(\"cathryn\", \"mood\") == 2:\n    Polly: Good.\n"}},
         {"cathryn_chapter_1.dialogue 2 unread-variable", "rachel_chapter_1.dialogue 2 unwritten-variable"}},
        {"globals are one store for every script",
         {{RACHEL_1, "Rachel: Hi.\ndo write_global(\"fair\", 1)\ndo write_global(\"fiar\", 2)\n"},
          {CATHRYN_1, "if read_global(\"fair\") == 1:\n    Cathryn: Fair.\n"}},
         {"rachel_chapter_1.dialogue 3 unread-global"}},
        {"speakers: a group chat shows every name, a one-to-one chat only tells the player apart",
         {{POLLY_GROUP,
           "Polly: Hi all.\n"
           "Rachel's Bull: Woof.\n"
           "rachel: Hi.\n"
           "Polli: Typo.\n"
           "player: Me.\n"
           "- Playr: Hm.\n"
           "    System: Polly left.\n"
           "Polli: Again.\n"},
          {RACHEL_1, "Bull: Woof.\nPlayre: Hi.\n"}},
         {"polly_group_chat_chapter_1.dialogue 4 unknown-speaker",
          "polly_group_chat_chapter_1.dialogue 6 unknown-speaker", "rachel_chapter_1.dialogue 2 unknown-speaker"}},
        {"reads whose value is computed with on a path that writes nothing first",
         {{RACHEL_1,
           "Rachel: Count?\n"
           "- Player: One.\n"
           "    do write(\"count\", 1)\n"
           "- Player: None.\n"
           "    Rachel: Oh.\n"
           "do show_notification(\"n=\" + read(\"count\"))\n"
           "if exists(\"count\") and read(\"count\") > 0:\n"
           "    Rachel: Some.\n"
           "if exists(\"count\"):\n"
           "    do write(\"count\", read(\"count\") + 1)\n"
           "if read(\"count\") == 1 or not read(\"count\"):\n"
           "    Rachel: One or none.\n"
           "do init(\"visits\", 0)\n"
           "do write(\"visits\", read(\"visits\") + 1)\n"
           "section again\n"
           "do write_global(\"laps\", read_global(\"laps\") * 2)\n"
           "if read(\"visits\") < 3:\n"
           "    goto again\n"}},
         {"rachel_chapter_1.dialogue 6 unset-read", "rachel_chapter_1.dialogue 16 unset-read"}},
        {"every way through a choice writes it, or the read is only tested",
         {{RACHEL_1,
           "Rachel: Count?\n"
           "- Player: One.\n"
           "    do write(\"count\", 1)\n"
           "- Player: None.\n"
           "    do write(\"count\", 0)\n"
           "Rachel: n=\n"
           "do show_notification(\"n=\" + read(\"count\"))\n"
           "if not exists(\"met\"):\n"
           "    do write(\"met\", 1)\n"
           "elif read(\"met\") > 1:\n"
           "    Rachel: Again.\n"
           "if read(\"met\") == 1:\n"
           "    Rachel: Hi.\n"}},
         {}},
        {"a variable another chapter writes may hold a value when this one starts",
         {{RACHEL_1,
           "do write(\"count\", 1)\n"
           "do jump_chapter(\"asset://assets/dialogue/rachel_chapter_2.dialogue\")\n"},
          {RACHEL_2, "if exists(\"count\"):\n    Rachel: Again.\ndo write(\"count\", read(\"count\") + 1)\n"}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lint_story(c.scripts), c.expected);
    }
}

TEST(LintStory, SuggestsTheNameAMisspeltOneMeant) {
    const QStringList found = lint_story({{RACHEL_1,
                                           "goto cafee\n"
                                           "goto nowhere_at_all\n"
                                           "section cafe\n"
                                           "Rachel: Hi. [blok-until=cathryn.met]\n"
                                           "Rachel: Wait. [block-until=cathryn.met_at_cafee]\n"
                                           "do unlock_character(\"cathryne\")\n"
                                           "do wirte(\"x\", 1)\n"
                                           "do jump_chapter(\"asset://assets/dialogue/cathryn_chapter_2.dialogue\")\n"},
                                          {CATHRYN_1, "Cathryn: Hi.\ndo register_marker(\"met_at_cafe\")\n"}},
                                         true);
    // No section has a name close to `nowhere_at_all`, so its message has to end without a
    // suggestion.
    const QStringList expected{
        "rachel_chapter_1.dialogue 1 missing-section there is no section cafee; this jump ends the dialogue (did you "
        "mean cafe?)",
        "rachel_chapter_1.dialogue 2 missing-section there is no section nowhere_at_all; this jump ends the dialogue",
        "rachel_chapter_1.dialogue 3 unreachable section cafe is never reached",
        "rachel_chapter_1.dialogue 4 unknown-tag unknown tag [blok-until] (did you mean block-until?); write \\[ for a "
        "bracket in the text",
        "rachel_chapter_1.dialogue 5 unknown-marker no script of cathryn registers the marker met_at_cafee (did you "
        "mean met_at_cafe?)",
        "rachel_chapter_1.dialogue 6 unknown-chat there is no chat cathryne in the roster (did you mean cathryn?)",
        "rachel_chapter_1.dialogue 7 unknown-command unknown command wirte (did you mean write?)",
        "rachel_chapter_1.dialogue 8 missing-chapter there is no script asset://assets/dialogue/cathryn_chapter_2."
        "dialogue under the asset root (did you mean asset://assets/dialogue/cathryn_chapter_1.dialogue?)",
    };
    EXPECT_EQ(found, expected);

    // For `cat`, `car` comes first in the list and `bat` is expected all the same: ties go by
    // alphabet, not by position.
    const struct {
        const char* name;
        QStringList candidates;
        // Empty where no suggestion may be made.
        const char* meant;
    } names[] = {
        {"wirte", {"write", "read"}, "write"},        // two letters swapped
        {"Cafe", {"cafe"}, "cafe"},                   // letter case only
        {"rd_add_im", {"rd_add_img"}, "rd_add_img"},  // one dropped
        {"reed", {"read", "reef"}, "read"},           // equally near: the first in order
        {"cat", {"car", "bat"}, "bat"},
        {"ab", {"ac"}, ""},                 // too short to guess
        {"mood", {"food", "mood"}, ""},     // a name that is there needs no advice
        {"chaptr_two", {"chapter_2"}, ""},  // three edits for ten letters
        {"chapter_tw", {"chapter_two"}, "chapter_two"},
        {"abcd", {"abxy"}, ""},  // two edits for four letters
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(dialogue::closest_name(n.name, n.candidates), QString::fromLatin1(n.meant));
    }
}

TEST(LintStory, RepeatedIdNamesBothLinesAndTheFix) {
    const QStringList found = lint_story(
        {{RACHEL_1, "Rachel: One. [id=same]\nRachel: Between.\n- Player: Two. [id=same]\n    Rachel: Ok.\n"}}, true);
    EXPECT_EQ(found, QStringList{"rachel_chapter_1.dialogue 3 dup-id the id same is used twice, on lines 1 and 3; give "
                                 "one of them another [id=...] (or drop its tag and let the game make one)"});
}
