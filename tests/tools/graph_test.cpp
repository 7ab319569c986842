#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "support/test_support.h"
#include "tool_runner.h"

namespace {

QStringList scripts_in(const QString& dir) {
    QStringList files;
    for (const QString& name : QDir(dir).entryList({"*.dialogue"}, QDir::Files, QDir::Name))
        files << dir + "/" + name;
    return files;
}

}  // namespace

// Two chapters that jump to each other, with every kind of box and edge:
// conditions, gotos, a missing section, an unreachable one, a dead end,
// markers held for and registered. ZEL_UPDATE_GOLDEN=1 rewrites the golden.
TEST(Graph, TwoChaptersMatchTheirDotGolden) {
    QTemporaryDir out;
    const QStringList scripts = scripts_in(test::fixture("graph/assets/dialogue"));
    ASSERT_EQ(scripts.size(), 2);
    const test::ToolOutcome o =
        test::run_dialogue_tool(QStringList{"graph"} + scripts + QStringList{"-o", out.filePath("g.dot")});
    ASSERT_EQ(o.code, 0) << o.err.toStdString();
    EXPECT_TRUE(o.err.isEmpty()) << o.err.toStdString();
    const QString actual = test::read_text(out.filePath("g.dot"));
    test::compare_with_golden(actual, test::fixture("graph/rachel.dot"));
}

TEST(Graph, BadUsageAndBrokenScripts) {
    QTemporaryDir dir;
    test::write_file(dir.filePath("broken.dialogue"), "if\n");
    const struct {
        QStringList args;
        int code;
    } cases[] = {
        {{"graph"}, 2},
        {{"graph", dir.filePath("absent.dialogue")}, 2},
        {{"graph", dir.filePath("broken.dialogue"), "-o"}, 2},
        {{"graph", dir.filePath("broken.dialogue"), "-o", dir.filePath("g.png")}, 2},
        {{"graph", dir.filePath("broken.dialogue"), "-o", dir.filePath("g.dot")}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const test::ToolOutcome o = test::run_dialogue_tool(c.args);
        EXPECT_EQ(o.code, c.code) << o.err.toStdString();
        EXPECT_FALSE(o.err.isEmpty());
    }
    // A broken script is still drawn, as a box that says so.
    EXPECT_TRUE(test::read_text(dir.filePath("g.dot")).contains("has errors"));
}

// Every packaged chapter draws, one file at a time and all together, and
// Graphviz accepts the result. Without Graphviz the .dot text comes instead.
TEST(Graph, EveryPackagedChapterDrawsAsSvg) {
    const QStringList scripts = scripts_in(QStringLiteral(ZEL_TEST_FIXTURES_DIR "/../../content/assets/dialogue"));
    ASSERT_FALSE(scripts.isEmpty());
    QTemporaryDir out;
    const bool has_dot = !QStandardPaths::findExecutable("dot").isEmpty();
    if (!has_dot)
        std::printf("Graphviz dot is not installed: checking the .dot text only\n");
    for (const QStringList& files : QList<QStringList>{scripts} + [&] {
             QList<QStringList> one_each;
             for (const QString& s : scripts)
                 one_each << QStringList{s};
             return one_each;
         }()) {
        SCOPED_TRACE(files.size() == 1 ? files.first().toStdString() : "all together");
        const test::ToolOutcome o =
            test::run_dialogue_tool(QStringList{"graph"} + files + QStringList{"-o", out.filePath("g.svg")});
        ASSERT_EQ(o.code, 0) << o.err.toStdString();
        if (has_dot) {
            EXPECT_TRUE(o.err.isEmpty()) << o.err.toStdString();
            EXPECT_TRUE(test::read_text(out.filePath("g.svg")).contains("<svg"));
        } else {
            EXPECT_TRUE(o.err.contains("install graphviz"));
            EXPECT_TRUE(test::read_text(out.filePath("g.dot")).startsWith("digraph"));
        }
    }
}
