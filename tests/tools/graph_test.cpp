#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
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
// if/elif/else branches with and without lines, gotos, a missing section, an
// unreachable one, a dead end, lines that hold for a marker (one at a
// section's start, one in a response after its choice) and markers
// registered. ZEL_UPDATE_GOLDEN=1 rewrites the golden.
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

namespace {

// Where Graphviz put each line of each edge's label: x from, x to, y, edge.
struct LabelLine {
    double left, right, y;
    int edge;
    QString text;
};

QList<LabelLine> label_lines(const QByteArray& json) {
    QList<LabelLine> lines;
    for (const QJsonValue& e : QJsonDocument::fromJson(json).object().value("edges").toArray()) {
        const QJsonObject edge = e.toObject();
        for (const QJsonValue& op : edge.value("_ldraw_").toArray()) {
            const QJsonObject o = op.toObject();
            if (o.value("op") != "T")
                continue;
            const double x = o.value("pt").toArray().at(0).toDouble(), w = o.value("width").toDouble();
            const QString align = o.value("align").toString();
            const double left = align == "l" ? x : align == "r" ? x - w : x - w / 2;
            lines.append({left, left + w, o.value("pt").toArray().at(1).toDouble(), edge.value("_gvid").toInt(),
                          o.value("text").toString()});
        }
    }
    return lines;
}

}  // namespace

// Labels of different edges that Graphviz sets on one row stay a blank's
// width apart at least, so that two never read as one; the packaged chapters
// drawn together have every kind of crowding the story has.
TEST(Graph, EdgeLabelsStandApart) {
    const QString dot = QStandardPaths::findExecutable("dot");
    if (dot.isEmpty())
        GTEST_SKIP() << "Graphviz dot is not installed";
    QTemporaryDir out;
    const QList<QStringList> drawings{
        scripts_in(test::fixture("graph/assets/dialogue")),
        scripts_in(QStringLiteral(ZEL_TEST_FIXTURES_DIR "/../../content/assets/dialogue")),
    };
    for (const QStringList& files : drawings) {
        SCOPED_TRACE(files.first().toStdString());
        ASSERT_EQ(test::run_dialogue_tool(QStringList{"graph"} + files + QStringList{"-o", out.filePath("g.dot")}).code,
                  0);
        QProcess process;
        process.start(dot, {"-Tjson", out.filePath("g.dot")});
        ASSERT_TRUE(process.waitForFinished(60000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        const QList<LabelLine> lines = label_lines(process.readAllStandardOutput());
        ASSERT_GT(lines.size(), 10);
        constexpr double MIN_GAP = 6;  // points; a blank of the 9-point labels is about 3
        for (qsizetype a = 0; a < lines.size(); ++a)
            for (qsizetype b = a + 1; b < lines.size(); ++b) {
                const LabelLine &p = lines[a], &q = lines[b];
                if (p.edge == q.edge || std::abs(p.y - q.y) >= 9)
                    continue;
                EXPECT_GE(std::max(q.left - p.right, p.left - q.right), MIN_GAP)
                    << p.text.toStdString() << " | " << q.text.toStdString();
            }
    }
}
