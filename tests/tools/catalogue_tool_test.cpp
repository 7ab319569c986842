/*
 * Runs the dialogue tool's catalogue command on a fixture asset root and on bad input, checking
 * exit code, output and error text.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTextStream>

#include "support/test_support.h"
#include "tool_runner.h"

TEST(CatalogueTool, PrintsTheThreeConstantsForTheRoster) {
    const test::ToolOutcome run = test::run_dialogue_tool({"catalogue", "--asset-root", test::fixture("catalogue")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    // An ASSERT, because lines[0] to lines[2] below would be out of range with fewer lines.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "UNLOCKABLE_TOTAL = 13");
    // Every non-developer roster id, in roster order, also those without media.
    EXPECT_TRUE(lines[1].startsWith(R"(UNLOCKABLE_PER_CHAR = {"tutorial": 6, "cathryn": 1, "lilith": 0,)"))
        << lines[1].toStdString();
    // Both ids contain an apostrophe, which has to come through unescaped inside the double
    // quotes.
    EXPECT_TRUE(lines[1].contains(R"("rachel's_bull": 1, "group_polly's_lamp_chat": 1)"));
    EXPECT_FALSE(lines[1].contains("dev_"));
    EXPECT_TRUE(lines[2].startsWith(R"(PATH_TO_CHAR = {"asset://assets/images/Shared.jpg": "rachel", )"))
        << lines[2].toStdString();
    EXPECT_TRUE(run.err.isEmpty());
}

TEST(CatalogueTool, FolderWithoutScriptsIsBadInput) {
    QTemporaryDir dir;
    // The root itself exists here, so the error is about the missing folder below it.
    const test::ToolOutcome empty = test::run_dialogue_tool({"catalogue", "--asset-root", dir.path()});
    EXPECT_EQ(empty.code, 2);
    EXPECT_EQ(empty.err, "zel-dialogue catalogue: no assets/dialogue folder under " + dir.path() + "\n");
    // The option comes last without its value, which gives code 2 as well.
    const test::ToolOutcome missing = test::run_dialogue_tool({"catalogue", "--asset-root"});
    EXPECT_EQ(missing.code, 2);
    EXPECT_TRUE(missing.out.isEmpty());
}
