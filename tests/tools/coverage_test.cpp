/*
 * Runs the dialogue tool's coverage command on one branching script. One test compares the whole
 * report with a golden; the other writes several folders of plays and goes through a table of
 * cases. There the tool exits with 0 when the minimum is met, 1 when coverage falls below it and 2
 * on bad input.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/test_support.h"
#include "tool_runner.h"

namespace {

const QString SCRIPT = test::fixture("coverage/branches.dialogue");

}  // namespace

// The fixture's plays leave a branch, a conditional response and a global's
// line unreached. ZEL_UPDATE_GOLDEN=1 rewrites the golden.
TEST(Coverage, ListsWhatNoPlayReachesAsFileAndLine) {
    const test::ToolOutcome o = test::run_dialogue_tool({"coverage", SCRIPT, "--plays", test::fixture("coverage")});
    ASSERT_EQ(o.code, 0) << o.err.toStdString();
    // The full fixture path differs between machines, so it is cut out to leave names the golden
    // can hold. The copy is needed because replace() changes the string in place and `o` is const.
    const QString actual = QString(o.out).replace(test::fixture("coverage/"), QString());
    test::compare_with_golden(actual, test::fixture("coverage/branches.out"));
}

TEST(Coverage, MinimumAndBadPlays) {
    QTemporaryDir dir;
    // Gives each set of plays its own folder, since --plays takes a folder; the file name stays
    // branches.play, matching the script's.
    auto plays = [&](const char* name, const QByteArray& text) {
        test::write_file(dir.filePath(QStringLiteral("%1/branches.play").arg(name)), text);
        return dir.filePath(name);
    };
    const QString some = plays("some", test::read_text(test::fixture("coverage/branches.play")).toUtf8());
    // Each line is one play, hence "by 4 plays" below. The last sets the marker before choosing
    // response 3.
    const QString all = plays("all",
                              "--choose 1 --set busy_week=true\n"
                              "--choose 2 --set likes_green=true\n"
                              "--choose 2\n"
                              "--set chat_has_marker(cathryn,met_at_cafe)=true --choose 3\n");
    const QString wrong = plays("wrong", "--choose 1\n\n--choose 3\n");
    const QString junk = plays("junk", "--choose 1 extra\n");
    // An existing but empty folder counts as zero plays and misses the minimum with code 1, while
    // the absent folder below is bad input with code 2.
    QDir(dir.path()).mkpath("none");
    // A null first_line marks the cases that must fail with a single line of error text. The pair
    // 60 and 60.1 pins the limit: coverage equal to the minimum passes, a tenth above it fails.
    const struct {
        const char* what;
        QStringList args;
        int code;
        const char* first_line;
    } cases[] = {
        {"at the minimum", {"--plays", some, "--min", "60"}, 0, "60.0% of 10"},
        {"below the minimum", {"--plays", some, "--min", "60.1"}, 1, "60.0% of 10"},
        {"everything reached",
         {"--plays", all, "--min", "100"},
         0,
         "100.0% of 10 lines and responses reached by 4 plays"},
        {"no plays at all",
         {"--plays", dir.filePath("none"), "--min", "1"},
         1,
         "0.0% of 10 lines and responses reached by 0 plays"},
        {"a choice that is not offered", {"--plays", wrong}, 2, nullptr},
        {"a word that is no option", {"--plays", junk}, 2, nullptr},
        {"no such folder", {"--plays", dir.filePath("absent")}, 2, nullptr},
        {"no folder", {"--min", "5"}, 2, nullptr},
        {"a minimum that is no percentage", {"--plays", some, "--min", "101"}, 2, nullptr},
    };
    for (const auto& c : cases) {
        // The cases share the same checks, so the trace is what names the failing one.
        SCOPED_TRACE(c.what);
        const test::ToolOutcome o = test::run_dialogue_tool(QStringList{"coverage", SCRIPT} + c.args);
        EXPECT_EQ(o.code, c.code) << o.out.toStdString() << o.err.toStdString();
        if (c.first_line)
            EXPECT_TRUE(o.out.section(u'\n', 0, 0).contains(c.first_line)) << o.out.toStdString();
        else
            EXPECT_EQ(o.err.count(u'\n'), 1) << o.err.toStdString();
    }
    EXPECT_EQ(test::run_dialogue_tool({"coverage", SCRIPT, "--plays", wrong}).err,
              "zel-dialogue coverage: " + wrong + "/branches.play:3: response 3 is not offered; there are 2\n");
}
