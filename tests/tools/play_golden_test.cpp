#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "support/test_support.h"
#include "tool_runner.h"

namespace {

using Outcome = test::ToolOutcome;

Outcome run_tool(const QStringList& args) {
    return test::run_dialogue_tool(args);
}

// The arguments a script's first line asks for: "# play: --choose 2,1".
QStringList play_args(const QString& source) {
    const QString first = source.section(u'\n', 0, 0);
    if (!first.startsWith(u"# play:"))
        return {};
    return first.mid(7).split(u' ', Qt::SkipEmptyParts);
}

QString transcript(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const QString source = QString::fromUtf8(f.readAll());
    const Outcome o = run_tool(QStringList{"play"} + play_args(source) + QStringList{path});
    QString text = o.out;
    if (!o.err.isEmpty())
        text += QStringLiteral("-- stderr\n") + o.err;
    text += QStringLiteral("-- exit %1\n").arg(o.code);
    return text.replace(QFileInfo(path).absolutePath() + u'/', QString());
}

QString content_dir() {
    return QDir(QStringLiteral(ZEL_TEST_FIXTURES_DIR "/../../content/assets/dialogue")).absolutePath();
}

// The story's chapters: every packaged script but the developer test chats,
// which hold on purpose what no player can reach (a group whose every
// response is switched off).
QStringList story_chapters() {
    QStringList files;
    for (const QString& name : QDir(content_dir()).entryList({"*.dialogue"}, QDir::Files, QDir::Name))
        if (!name.startsWith("dev_"))
            files << content_dir() + "/" + name;
    return files;
}

// The plays of a .play file, each as the arguments of `play`.
QList<QStringList> plays_of(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QStringList> plays;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith(u'#'))
            plays << dialogue_tool::split_play_line(trimmed);
    }
    return plays;
}

}  // namespace

// Each chapter of the story has its golden plays in fixtures/story_plays; their
// transcripts show any change of the runtime or the story that alters what a
// player reads. ZEL_UPDATE_GOLDEN=1 rewrites the transcripts.
TEST(PlayGolden, EveryChapterOfTheStoryMatchesItsPlays) {
    const QDir dir(test::fixture("story_plays"));
    const QStringList chapters = story_chapters();
    ASSERT_FALSE(chapters.isEmpty());
    for (const QString& chapter : chapters) {
        const QString name = QFileInfo(chapter).completeBaseName();
        SCOPED_TRACE(name.toStdString());
        const QList<QStringList> plays = plays_of(dir.filePath(name + ".play"));
        ASSERT_FALSE(plays.isEmpty()) << "no plays in " << dir.filePath(name + ".play").toStdString();
        QString actual;
        for (const QStringList& args : plays) {
            const Outcome o = run_tool(QStringList{"play", chapter} + args);
            actual += QStringLiteral("== play %1\n").arg(args.join(u' ')) + o.out;
            if (!o.err.isEmpty())
                actual += QStringLiteral("-- stderr\n") + o.err;
            actual += QStringLiteral("-- exit %1\n").arg(o.code);
        }
        test::compare_with_golden(actual, dir.filePath(name + ".out"));
    }
}

// A line no golden play reaches is a line no test reads; CI fails on it.
TEST(PlayGolden, TheStorysPlaysReachEveryLineAndResponse) {
    const Outcome o = run_tool(QStringList{"coverage"} + story_chapters() +
                               QStringList{"--plays", test::fixture("story_plays"), "--min", "100"});
    EXPECT_EQ(o.code, 0) << o.out.toStdString() << o.err.toStdString();
    EXPECT_FALSE(o.out.contains("never reached")) << o.out.toStdString();
}

// Every script in fixtures/dialogue is played and compared with the transcript
// next to it. ZEL_UPDATE_GOLDEN=1 rewrites the transcripts instead.
TEST(PlayGolden, EveryScriptMatchesItsTranscript) {
    const QDir dir(test::fixture("dialogue"));
    const QStringList scripts = dir.entryList({"*.dialogue"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(scripts.isEmpty());
    for (const QString& name : scripts) {
        SCOPED_TRACE(name.toStdString());
        const QString actual = transcript(dir.filePath(name));
        const QString golden_path = dir.filePath(QFileInfo(name).completeBaseName() + ".out");
        test::compare_with_golden(actual, golden_path);
    }
}

// The packaged chapters, played with fixed choices: tests/fixtures/story/NAME.out
// holds the choices on its first line ("# play: --choose 1,2 --set k=v") and
// then the transcript of content/assets/dialogue/NAME.dialogue, so that a
// change to the runtime or to a chapter that alters the story shows.
// ZEL_UPDATE_GOLDEN=1 rewrites the transcripts and keeps the first lines.
TEST(PlayGolden, PackagedChaptersMatchTheirTranscripts) {
    const QDir dir(test::fixture("story"));
    const QString content = QDir(test::fixture("../../content/assets/dialogue")).absolutePath();
    const QStringList goldens = dir.entryList({"*.out"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(goldens.isEmpty());
    const bool update = qEnvironmentVariableIsSet("ZEL_UPDATE_GOLDEN");
    for (const QString& name : goldens) {
        SCOPED_TRACE(name.toStdString());
        QFile golden(dir.filePath(name));
        ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(golden.readAll());
        golden.close();
        const QString first = text.section(u'\n', 0, 0);
        ASSERT_TRUE(first.startsWith(u"# play:")) << "the first line names the choices";
        const QString script = content + u'/' + QFileInfo(name).completeBaseName() + QStringLiteral(".dialogue");
        ASSERT_TRUE(QFileInfo::exists(script)) << script.toStdString();
        const Outcome o =
            run_tool(QStringList{"play"} + first.mid(7).split(u' ', Qt::SkipEmptyParts) + QStringList{script});
        QString actual = o.out;
        if (!o.err.isEmpty())
            actual += QStringLiteral("-- stderr\n") + o.err;
        actual += QStringLiteral("-- exit %1\n").arg(o.code);
        if (update) {
            ASSERT_TRUE(golden.open(QIODevice::WriteOnly));
            golden.write((first + u'\n' + actual).toUtf8());
            continue;
        }
        EXPECT_EQ(text.section(u'\n', 1).toStdString(), actual.toStdString());
    }
}
