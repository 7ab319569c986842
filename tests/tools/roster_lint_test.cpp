/*
 * Builds a small story in a temporary folder, lints one script of it in-process and compares both
 * printed findings word for word. The roster has one good row and one bad one, and the script one
 * known name and one unknown, so each finding has a counterpart that must stay silent.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "support/test_support.h"
#include "tool_runner.h"

// A story folder's own roster decides which chats exist, and its bad rows
// are findings of their own, placed on their line of the roster file.
TEST(RosterLint, TheStorysRosterIsCheckedAndUsedForTheNamesAcrossChats) {
    QTemporaryDir dir;
    // Hands back the full path, since each finding starts with the path of the file it is about.
    const auto write = [&](const QString& name, const QByteArray& text) {
        test::write_file(dir.filePath(name), text);
        return dir.filePath(name);
    };
    write("assets/dialogue/wren_chapter_1.dialogue", "Wren: Hi.\n");
    write("assets/images/Wren.png", "png");
    const QString roster = write("assets/config/roster.json",
                                 "[\n"
                                 "  {\"name\": \"wren\", \"state\": \"unlocked\",\n"
                                 "   \"dialogue\": \"asset://assets/dialogue/wren_chapter_1.dialogue\",\n"
                                 "   \"image\": \"asset://assets/images/Wren.png\"},\n"
                                 "  {\"name\": \"Moss\", \"state\": \"unlocked\",\n"
                                 "   \"dialogue\": \"asset://assets/dialogue/wren_chapter_1.dialogue\",\n"
                                 "   \"image\": \"asset://assets/images/Wren.png\"}\n"
                                 "]\n");
    // The first call names a chat the roster has and gets no finding.
    const QString script = write("assets/dialogue/wren_chapter_2.dialogue",
                                 "do unlock_character(\"wren\")\n"
                                 "do unlock_character(\"rachel\")\n");
    const test::ToolOutcome run = test::run_dialogue_tool({"lint", script, "--asset-root", dir.path()});
    EXPECT_EQ(run.code, 1);
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << run.out.toStdString();
    EXPECT_EQ(lines[0], roster +
                            ":5:1: error roster-name: row 2: the name Moss is not in lower case (the save names chats "
                            "in lower case); the row is left out");
    // rachel is a chat of the game's roster, not of this story's.
    EXPECT_EQ(lines[1], script + ":2:4: warning unknown-chat: there is no chat rachel in the roster");
}
