/*
 * Runs the dialogue tool's new-character and new-creator commands on a temporary content folder,
 * then checks the exit code, the messages and what is on disk. Each test builds its own Story, so
 * none sees rows or files another one added. Successful runs are read back through the game's
 * roster reader, refused ones by comparing the roster's bytes.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include "core/chat_app/roster.h"
#include "platform/paths.h"
#include "support/test_support.h"
#include "tool_runner.h"

namespace {

// A story folder holding the packaged roster (its rows' files are not needed).
struct Story {
    QTemporaryDir dir;
    // The folders come first because QFile::copy does not create missing ones.
    Story() {
        QDir().mkpath(root() + "/assets/dialogue");
        QDir().mkpath(root() + "/assets/config");
        QFile::copy(platform::paths::asset_root() + "/assets/config/roster.json",
                    root() + "/assets/config/roster.json");
    }
    QString root() const { return dir.path() + "/content"; }
    // Reads the file afresh on each call, as raw bytes, so that a change in layout alone shows
    // too; empty if it cannot be opened.
    QByteArray roster() const {
        QFile file(root() + "/assets/config/roster.json");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

}  // namespace

TEST(NewCharacter, ScaffoldsARowAChapterAPortraitAndPlaysThatLintAndPlayCleanly) {
    Story story;
    const QByteArray before = story.roster();
    const test::ToolOutcome made = test::run_dialogue_tool({"new-character", "wren", "--asset-root", story.root()});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    EXPECT_TRUE(made.out.contains("next:"));

    const core::roster::Roster roster = core::roster::read(story.root());
    const Character& wren = roster.characters.last();
    EXPECT_EQ(wren.name, "wren");
    EXPECT_EQ(wren.dialogue, "asset://assets/dialogue/wren_chapter_1.dialogue");
    // Counts the packaged rows plus the new one, so this number moves whenever the packaged roster
    // grows or shrinks.
    EXPECT_EQ(roster.characters.size(), 22);
    // Every row before stays as it was written.
    EXPECT_TRUE(story.roster().startsWith(before.left(before.lastIndexOf('}') + 1)));
    // The packaged rows miss their files in this folder; the new row misses none.
    for (const core::roster::Problem& p : roster.problems)
        EXPECT_FALSE(p.reason.contains("wren") || p.reason.contains("Wren")) << p.log_line().toStdString();
    // An image that is missing or cannot be decoded has size 0x0 and fails here as well.
    EXPECT_EQ(QImage(story.root() + "/assets/images/Wren_Profile_Pic.png").size(), QSize(192, 192));

    const QString script = story.root() + "/assets/dialogue/wren_chapter_1.dialogue";
    const test::ToolOutcome lint = test::run_dialogue_tool({"lint", script});
    EXPECT_EQ(lint.code, 0);
    EXPECT_FALSE(lint.out.contains("wren_chapter_1.dialogue")) << lint.out.toStdString();
    const QString plays = story.root() + "/plays";
    const test::ToolOutcome coverage = test::run_dialogue_tool({"coverage", script, "--plays", plays, "--min", "100"});
    EXPECT_EQ(coverage.code, 0) << coverage.out.toStdString() << coverage.err.toStdString();
    EXPECT_TRUE(test::read_text(plays + "/wren_chapter_1.out").startsWith("== play --choose 1\nWren: Hi! It's Wren."));
}

TEST(NewCharacter, ANewCreatorGetsItsCardAndBanners) {
    Story story;
    const test::ToolOutcome made = test::run_dialogue_tool({"new-creator", "marlo", "--asset-root", story.root()});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    // A copy, since the roster read here is a temporary that ends with this statement.
    const Character marlo = core::roster::read(story.root()).characters.last();
    EXPECT_EQ(marlo.name, "rosedrop-marlo");
    EXPECT_EQ(marlo.dialogue, "asset://assets/dialogue/rosedrop-marlo.dialogue");
    // Stops the test here, as the lines below dereference creator.
    ASSERT_TRUE(marlo.creator.has_value());
    for (const QString& banner : {marlo.creator->discovery_banner, marlo.creator->creator_banner})
        EXPECT_FALSE(QImage(story.root() + "/" + platform::paths::asset_relative(banner)).isNull())
            << banner.toStdString();
    EXPECT_FALSE(marlo.creator->creator_description.isEmpty());
}

TEST(NewCharacter, RefusesANameThatBreaksTheRulesOrIsTakenAndWritesNothing) {
    Story story;
    // Gives moss a chapter on disk, so that its case is refused for the file and not for a roster
    // row.
    test::write_file(story.root() + "/assets/dialogue/moss_chapter_1.dialogue", "Moss: here already\n");
    const struct {
        QStringList args;
        const char* reason;
    } cases[] = {
        {{"new-character", "Wren"}, "not in lower case"},
        {{"new-character", "../wren"}, "holds '.'"},
        {{"new-character", "tutorial"}, "is already a row of the roster"},
        {{"new-character", "rosedrop-marlo"}, "use new-creator marlo"},
        {{"new-creator", "juniper"}, "rosedrop-juniper is already a row"},
        {{"new-character", "moss"}, "exists already; nothing was written"},
        {{"new-character"}, "name the character"},
    };
    // One snapshot serves all the cases, since none of them may change the roster.
    const QByteArray before = story.roster();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // The last case becomes "new-character --asset-root ROOT": the option must not be taken
        // for the missing name.
        const test::ToolOutcome run = test::run_dialogue_tool(c.args + QStringList{"--asset-root", story.root()});
        EXPECT_EQ(run.code, 2);
        // One line break means the refusal is a single line, with no usage text after it.
        EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.reason)) << run.err.toStdString();
        EXPECT_EQ(story.roster(), before);
    }
    // The chapter was there beforehand, so the portrait is what would betray a run that wrote some
    // files before refusing.
    EXPECT_FALSE(QFileInfo::exists(story.root() + "/assets/images/Moss_Profile_Pic.png"));
}
