/*
 * Checks the scan that reads the dialogue scripts for media the player can unlock, the files
 * written from its result, and the version string made from the revision count. The scan maps each
 * path to a character and counts media per roster character; that result goes out as a C++ unit or
 * as the packaged JSON catalogue. Most tests build a small asset folder of their own, while the
 * rules for single lines run on a shared fixture. The packaged catalogue is compared with a new
 * scan, so a change to a script has to be followed by writing the catalogue again.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <functional>

#include <sys/stat.h>
#endif

#include "core/chat_app/chat_app_dm_rules.h"
#include "core/chat_app/chat_app_constants.h"
#include "core/gallery/unlockable_images_counter.h"
#include "core/gallery/unlockable_media.h"
#include "dialogue/parser.h"
#include "core/version_config.h"
#include "platform/atomic_file.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "support/test_support.h"

using Pairs = QList<std::pair<QString, QString>>;
using Counts = QList<std::pair<QString, int>>;

namespace {

// The order is part of the expected result, since the counts per character come out in roster
// order. lilith has no media in the fixture and stands for the entries with 0.
const QStringList ROSTER = {"tutorial", "cathryn", "amber", "rachel", "rachel's_bull", "group_polly's_lamp_chat",
                            "lilith"};

QString image(const QString& name) {
    return "asset://assets/images/" + name;
}

QString read_text(const QString& path) {
    QByteArray bytes;
    platform::read_file(path, &bytes);
    return QString::fromUtf8(bytes);
}

}  // namespace

TEST(UnlockableImagesCounter, ListsScriptsRecursivelyWithoutDeveloperFiles) {
    UnlockableImagesCounter counter(test::fixture("catalogue"), ROSTER, {});
    // Each script of the fixture holds media of its own, so a script the scan
    // skips shows as media missing from the catalogue. dev_ files are left out
    // wherever they are, but a dev_ folder is walked; hidden files and other
    // suffixes (also upper-case ones) never count. The sorted order shows in
    // the catalogue's order, below.
    const UnlockableImagesCounter::PathMap found = counter.scan().path_to_char;
    EXPECT_EQ(found.value(image("C2.jpg")), "cathryn");
    // Each of these files could only come from a script the scan must skip, and value() gives an
    // empty string for a path that is not in the map.
    for (const char* left_out : {"DevOnly.jpg", "DevSub.jpg", "Hidden.jpg", "WrongSuffix.jpg", "Notes.jpg"})
        EXPECT_EQ(found.value(image(left_out)), QString()) << left_out;
}

#ifdef Q_OS_UNIX
TEST(UnlockableImagesCounter, APipeNamedLikeAScriptIsNotOpened) {
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("assets/dialogue"));
    platform::write_file_atomic(dir.filePath("assets/dialogue/rachel_chapter_1.dialogue"),
                                "Rachel: img: asset://r.jpg\n");
    // Opening a pipe for reading normally blocks until someone writes to it, so a scan that went
    // by the name alone would hang here. The name sorts before the real script, which must still
    // be found.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("assets/dialogue/amber_chapter_1.dialogue")).constData(), 0600),
              0);
    UnlockableImagesCounter counter(dir.path(), {"rachel"}, {});
    EXPECT_EQ(counter.scan().total, 1);  // and it returns at all
}
#endif

TEST(UnlockableImagesCounter, CharacterIdComesFromTheFileName) {
    // The id is the part before _chapter or before the first dot. Two names need a mapping of
    // their own, because "polly_group_chat" and "rachel_bull" differ from the ids used in the
    // roster.
    const std::pair<const char*, const char*> cases[] = {
        {"cathryn_chapter_1.dialogue", "cathryn"},
        {"tutorial.dialogue", "tutorial"},
        {"rosedrop-mia_chapter_1.dialogue", "rosedrop-mia"},
        {"polly_group_chat_chapter_1.dialogue", "group_polly's_lamp_chat"},
        {"rachel_bull_chapter_2.dialogue", "rachel's_bull"},
        {"rachel_chapter_1.dialogue", "rachel"},
        {"anna.part_two_chapter.dialogue", "anna"},
    };
    for (const auto& [file, id] : cases)
        EXPECT_EQ(UnlockableImagesCounter::character_id_from_file_name(file), id) << file;
}

TEST(UnlockableImagesCounter, ScanAppliesEveryLineRule) {
    UnlockableImagesCounter counter(test::fixture("catalogue"), ROSTER, {});
    const UnlockableImagesCounter::Catalogue catalogue = counter.scan();

    // The lines are read as the game shows them: double quotes are dropped,
    // the prefix counts in any letter case and the whole rest of the line is
    // the path; comments, the no-unlock and pixelated prefixes and a prefix
    // that does not start the text add nothing; a path met again keeps its
    // first place and takes the character of the later-sorting file.
    const Pairs expected = {
        {image("Shared.jpg"), "rachel"},
        {image("A1.jpg"), "amber"},
        {image("C2.jpg"), "cathryn"},
        {"asset://assets/audio/P1.mp3", "group_polly's_lamp_chat"},
        {image("B1.jpg"), "rachel's_bull"},
        {"asset://assets/video/R1.ogv", "rachel"},
        {image("S1.jpg"), "stranger"},
        {image("T1.jpg"), "tutorial"},
        {image("T2.jpg"), "tutorial"},
        {image("First.jpg") + " audio: asset://assets/audio/Second.mp3", "tutorial"},
        {image("Upper.jpg"), "tutorial"},
        {"asset://assets/video/Upper.ogv", "tutorial"},
        {"asset://assets/video/V.ogv", "tutorial"},
    };
    // Pairs keep their order, so this also checks that scripts are read in sorted order.
    // Shared.jpg shows the rule for repeats: it stands first, where it was first met, but belongs
    // to rachel, whose script comes later.
    EXPECT_EQ(catalogue.path_to_char.entries(), expected);
    // The counts below add up to 12 (6 + 1 + 1 + 2 + 1 + 1 + 0). The thirteenth is S1.jpg, whose
    // character "stranger" is not in the roster.
    EXPECT_EQ(catalogue.total, 13);
    // A character outside the roster is in the total but in no count; roster
    // characters without media are present with 0.
    EXPECT_EQ(catalogue.per_char, (Counts{{"tutorial", 6},
                                          {"cathryn", 1},
                                          {"amber", 1},
                                          {"rachel", 2},
                                          {"rachel's_bull", 1},
                                          {"group_polly's_lamp_chat", 1},
                                          {"lilith", 0}}));
}

// Every path the conversation screen unlocks from a script is in the
// catalogue, and nothing else: the gallery keeps exactly those at each start.
TEST(UnlockableImagesCounter, CataloguesExactlyWhatTheGameUnlocks) {
    // Mixes what should count with what should not. Media in a response and under a condition
    // counts whether or not a player would get there; the comment, the two other prefixes and the
    // "img:" in the middle of a sentence do not.
    const QString source = QStringLiteral(
        "Rachel: img: \"asset://assets/images/a.jpg\" [key=rachel_pic] [id=pic]\n"
        "Rachel: AUDIO: asset://assets/audio/b.mp3\n"
        "  # Rachel: img: \"asset://assets/images/commented.jpg\"\n"
        "Rachel: pick\n"
        "- Player: Show me\n"
        "    Rachel: Video: \"asset://assets/video/c.ogv\" [block-until=amber.seen]\n"
        "- Player: No\n"
        "    Rachel: img-no-unlock: \"asset://assets/images/not_counted.jpg\"\n"
        "    Rachel: IMG-PIXELATED: \"asset://assets/images/not_counted2.jpg\"\n"
        "if read(\"x\"):\n"
        "    Rachel: iMg: \"asset://assets/images/d.jpg\"\n"
        "Rachel: the img: in the middle is words\n");
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("assets/dialogue"));
    platform::write_file_atomic(dir.filePath("assets/dialogue/rachel_chapter_1.dialogue"), source.toUtf8());
    const UnlockableImagesCounter::Catalogue catalogue = UnlockableImagesCounter(dir.path(), {"rachel"}, {}).scan();
    // Compared as sets, since only membership matters here; order and owner are checked on the
    // fixture above.
    QSet<QString> scanned;
    for (const auto& [path, character] : catalogue.path_to_char.entries())
        scanned.insert(path);

    const dialogue::ScriptPtr script = dialogue::parse_script(source, "rachel_chapter_1.dialogue");
    ASSERT_FALSE(script->has_errors()) << script->diagnostics().first().to_string().toStdString();
    QSet<QString> unlocked;
    // nodes() also holds the lines nested under responses and conditions, so one flat loop reaches
    // c.ogv and d.jpg without descending into the choice.
    for (const dialogue::Node& n : script->nodes())
        if (n.kind == dialogue::Node::Kind::Line)
            if (const auto unlock = core::chat_app_dm_rules::media_unlock(n.text.toString()))
                unlocked.insert(unlock->path);
    // The expected paths are spelled out as well, so the test cannot pass merely because both
    // sides miss the same line.
    EXPECT_EQ(unlocked, (QSet<QString>{image("a.jpg"), "asset://assets/audio/b.mp3", "asset://assets/video/c.ogv",
                                       image("d.jpg")}));
    EXPECT_EQ(scanned, unlocked);
}

// A script the game cannot read still keeps its media in the catalogue, or the
// player's pictures of that chat would leave the gallery until it is repaired.
TEST(UnlockableImagesCounter, AScriptWithErrorsKeepsItsMedia) {
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("assets/dialogue"));
    // The missing colon after the condition is the error. The rules for lines still hold around
    // it: the comment and the no-unlock picture stay out, and the video offered in a response
    // counts.
    platform::write_file_atomic(dir.filePath("assets/dialogue/rachel_chapter_1.dialogue"),
                                "Rachel: IMG: \"asset://assets/images/a.jpg\" [key=k]\n"
                                "if read(\"x\")\n"
                                "    Rachel: img-no-unlock: asset://assets/images/shown.jpg\n"
                                "# Rachel: img: asset://assets/images/commented.jpg\n"
                                "- Player: video: asset://assets/video/v.ogv\n");
    platform::log::Capture capture;
    const UnlockableImagesCounter::Catalogue catalogue = UnlockableImagesCounter(dir.path(), {"rachel"}, {}).scan();
    EXPECT_EQ(catalogue.path_to_char.entries(),
              (Pairs{{image("a.jpg"), "rachel"}, {"asset://assets/video/v.ogv", "rachel"}}));
    // The scan reports the script once, as a warning, and goes on with it.
    ASSERT_EQ(capture.texts().size(), 1);
    EXPECT_TRUE(capture.texts().first().startsWith("WARNING: ")) << capture.texts().first().toStdString();
}

TEST(UnlockableImagesCounter, MissingDialogueFolderGivesAnEmptyCatalogue) {
    QTemporaryDir dir;
    // The folder "out" does not exist yet, so the write has to create it.
    const QString unit = dir.filePath("out/unlockable_images_constant.cpp");
    UnlockableImagesCounter counter(dir.path(), {"tutorial", "rachel"}, unit);
    platform::log::Capture capture;
    // No scripts means a count of 0 and a line in the log, but not a failed write. The unit is
    // still written, with every roster character at 0, so code that uses its constants has
    // something to build against.
    EXPECT_EQ(counter.update_unlockable_media_count(), 0);
    EXPECT_FALSE(counter.last_write_failed());
    ASSERT_EQ(
        capture.texts(platform::log::Stream::Out),
        QStringList{"ERROR: An error occurred when trying to access the path: " + dir.path() + "/assets/dialogue/"});
    EXPECT_TRUE(read_text(unit).contains(
        "UNLOCKABLE_PER_CHAR = {{\"tutorial\",0},{\"rachel\",0}};\n"
        "const QList<std::pair<QString, QString>> UnlockableImagesConstant::PATH_TO_CHAR = {};\n"));
}

TEST(UnlockableImagesCounter, WritesTheUnitLineByLine) {
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("assets/dialogue"));
    // Both paths would suffer if copied as they are. The é is two bytes in UTF-8, c3 and a9, which
    // are 303 and 251 in octal. The script holds R\1, and a single backslash before a digit would
    // start an octal escape in a C++ string.
    platform::write_file_atomic(dir.filePath("assets/dialogue/rachel_chapter_1.dialogue"),
                                "Rachel: img: \"asset://assets/images/Caf\xc3\xa9.jpg\"\n"
                                "Rachel: audio: asset://assets/audio/R\\1.mp3\n");
    const QString unit = dir.filePath("gen/unlockable_images_constant.cpp");
    UnlockableImagesCounter counter(dir.path(), {"tutorial", "rachel"}, unit);
    EXPECT_EQ(counter.update_unlockable_media_count(), 2);
    // Non-ASCII goes out as octal bytes and backslashes are escaped, so any
    // path a script can hold compiles back to itself.
    EXPECT_EQ(read_text(unit),
              "#include \"core/gallery/unlockable_images_constant.h\"\n"
              "\n"
              "// This file is auto generated! any changes will get overwritten!\n"
              "\n"
              "const int UnlockableImagesConstant::UNLOCKABLE_TOTAL = 2;\n"
              "const QList<std::pair<QString, int>> UnlockableImagesConstant::UNLOCKABLE_PER_CHAR = "
              "{{\"tutorial\",0},{\"rachel\",2}};\n"
              "const QList<std::pair<QString, QString>> UnlockableImagesConstant::PATH_TO_CHAR = "
              "{{\"asset://assets/images/Caf\\303\\251.jpg\", \"rachel\"}, {\"asset://assets/audio/R\\\\1.mp3\", "
              "\"rachel\"}};\n");
}

TEST(UnlockableImagesCounter, FailedWriteIsReportedAndTheVersionStillReturned) {
    QTemporaryDir dir;
    // A plain file where the folder should be makes the write fail on any account, whatever its
    // rights.
    platform::write_file_atomic(dir.filePath("blocker"), "a file where a folder should be");
    UnlockableImagesCounter counter(test::fixture("catalogue"), ROSTER, dir.filePath("blocker/unit.cpp"));
    platform::log::Capture capture;
    // The version does not depend on the write: 900 commits minus the base of 868 gives patch 32.
    const QString version = version_config::get_version({900, "abc1234"}, 868, counter);
    EXPECT_EQ(version, "0.29.32 [abc1234]");
    EXPECT_TRUE(counter.last_write_failed());
    const QStringList errors = capture.texts(platform::log::Stream::Err);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().startsWith("Failed to save version as script. Error: ")) << errors.front().toStdString();
    // The scan itself went well, so its count of 13 is still logged next to the error.
    EXPECT_EQ(capture.texts(platform::log::Stream::Out), QStringList{"DEV: saved unlockable images count: 13"});
}

TEST(VersionConfig, VersionStringFromTheRevision) {
    struct Case {
        version_config::Revision revision;
        int base;
        const char* expected;
    };
    // The patch number is the commit count minus the base, never below 0: 900 - 868 = 32, while 12
    // - 868 is raised to 0. Without a count the patch is 0 too, and an empty hash is shown as
    // "unknown". The last row, 126 giving 125, shows that the default base is 1.
    const Case cases[] = {
        {{868, "76c6b09"}, 868, "0.29.0 [76c6b09]"},
        {{900, "76c6b09"}, 868, "0.29.32 [76c6b09]"},
        {{12, "76c6b09"}, 868, "0.29.0 [76c6b09]"},  // below the base: clamped
        {{12, "76c6b09"}, 0, "0.29.12 [76c6b09]"},
        {{std::nullopt, ""}, 868, "0.29.0 [unknown]"},
        // the base the build uses: the first commit is patch 0
        {{1, "26095f9"}, version_config::DEFAULT_BASE_COUNT, "0.29.0 [26095f9]"},
        {{126, "4cefeef"}, version_config::DEFAULT_BASE_COUNT, "0.29.125 [4cefeef]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(version_config::version_string(c.revision, c.base), c.expected);
}

TEST(VersionConfig, OutsideACheckoutThereIsNoRevision) {
    QTemporaryDir dir;
    const version_config::Revision revision = version_config::read_revision(dir.path());
    // A count that is absent is kept apart from a count of 0, although both end as patch 0 in the
    // version string.
    EXPECT_FALSE(revision.commit_count.has_value());
    EXPECT_EQ(version_config::version_string(revision), "0.29.0 [unknown]");
}

TEST(VersionConfig, VersionUnitIsRewrittenOnlyWhenItChanges) {
    QTemporaryDir dir;
    const QString path = dir.filePath("version.cpp");
    ASSERT_TRUE(version_config::write_version_unit(path, "0.29.3 [abc]"));
    EXPECT_TRUE(read_text(path).contains("const QString Version::VERSION = QString::fromUtf8(\"0.29.3 [abc]\");\n"));
    // A time far in the past marks the file. Two writes in quick succession could carry the same
    // modification time, but no write made now can carry this one.
    const QDateTime long_ago = QDateTime::fromSecsSinceEpoch(1000000000);
    {
        // The block ends the handle's life, so the file is closed before the next write looks at
        // it. Setting the time needs an open file.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(long_ago, QFileDevice::FileModificationTime));
    }
    // Same text: not touched, so the build does not recompile for nothing.
    EXPECT_TRUE(version_config::write_version_unit(path, "0.29.3 [abc]"));
    EXPECT_EQ(QFileInfo(path).lastModified(), long_ago);
    EXPECT_TRUE(version_config::write_version_unit(path, "0.29.4 [def]"));
    // The counterpart of the check above: new text must give the file a new time, since build
    // tools go by that to see that it has changed.
    EXPECT_NE(QFileInfo(path).lastModified(), long_ago);
    EXPECT_TRUE(read_text(path).contains("0.29.4 [def]"));
}

// Each commit counts one up, so two builds of two commits never share a version.
TEST(VersionConfig, EveryCommitGivesANewVersion) {
    QTemporaryDir repo;
    // Name and mail address are given on the command line, so the commits work on a machine where
    // git has no user set up. A git that cannot be started or takes over 30 seconds counts as a
    // failure.
    const auto git = [&](const QStringList& args) {
        QProcess process;
        process.start("git", QStringList{"-C", repo.path(), "-c", "user.name=t", "-c", "user.email=t@t"} + args);
        return process.waitForFinished(30000) && process.exitCode() == 0;
    };
    ASSERT_TRUE(git({"init", "-q"}));
    QStringList versions;
    for (int commit = 0; commit < 2; ++commit) {
        // --allow-empty permits a commit without any file. The second commit has the first as its
        // parent, so its hash differs even with the same message in the same second.
        ASSERT_TRUE(git({"commit", "-q", "--allow-empty", "-m", "step"}));
        // The revision is read after each commit, not once at the end, so the counts are 1 and 2
        // and the patches 0 and 1 with the default base.
        versions << version_config::version_string(version_config::read_revision(repo.path()));
    }
    ASSERT_EQ(versions.size(), 2);
    EXPECT_TRUE(versions[0].startsWith("0.29.0 [")) << versions[0].toStdString();
    EXPECT_TRUE(versions[1].startsWith("0.29.1 [")) << versions[1].toStdString();
    // section(' ', 1) takes what follows the first space, the hash in brackets, so this compares
    // the hashes apart from the numbers.
    EXPECT_NE(versions[0].section(' ', 1), versions[1].section(' ', 1));
}

// The packaged catalogue is the one the game reads at start: a script changed
// without running the catalogue command (or building) fails here first.
TEST(UnlockableMediaFile, ThePackagedCatalogueIsFreshAndTrusted) {
    const QString root = platform::paths::asset_root();
    QFile file(QDir(root).filePath(core::unlockable_media::RELATIVE_PATH));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    // The whole text is compared, so a difference in formatting counts as stale just as a missing
    // path does.
    EXPECT_EQ(file.readAll(), core::unlockable_media::scan_text(root))
        << "stale: run zel-dialogue catalogue --write --asset-root content";
    const core::unlockable_media::Catalogue catalogue = core::unlockable_media::read(root);
    EXPECT_TRUE(catalogue.trusted) << catalogue.problem.toStdString();
    // The total covers each path in the map, including any whose character is outside the roster,
    // while per_char has one entry for each roster character even when its count is 0.
    EXPECT_EQ(catalogue.total, catalogue.path_to_char.size());
    EXPECT_EQ(catalogue.per_char.size(), ChatAppConstants::get_character_list().size());
}

TEST(UnlockableMediaFile, AMissingDamagedOrStaleCatalogueIsNotTrustedAndNamesTheCommand) {
    QTemporaryDir root;
    test::write_file(root.filePath("assets/dialogue/tutorial.dialogue"),
                     "Tutorial: img: asset://assets/images/a.jpg\n");
    const QString file = root.filePath("assets/config/unlockable_media.json");
    // The message must carry the root that was read, so the command can be run as it is printed.
    const QString command = "run: zel-dialogue catalogue --write --asset-root " + root.path();
    struct Case {
        const char* what;
        std::function<void()> prepare;
        const char* problem_part;
    };
    // The cases share one folder and build on one another, so their order matters: first no file,
    // then cut-off JSON, then a complete catalogue that has fallen behind.
    const Case cases[] = {
        {"missing", [] {}, "there is no unlockable-media catalogue"},
        {"damaged", [&] { test::write_file(file, "{\"total\": "); }, "cannot be read"},
        {"stale",
         [&] {
             // The catalogue is written while it is still correct, and only then is a second
             // script added. That makes it stale without being damaged.
             test::write_file(file, core::unlockable_media::scan_text(root.path()));
             test::write_file(root.filePath("assets/dialogue/tutorial_chapter_2.dialogue"),
                              "Tutorial: img: asset://assets/images/b.jpg\n");
         },
         "is older than the scripts or the roster"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        const core::unlockable_media::Catalogue catalogue = core::unlockable_media::read(root.path());
        EXPECT_FALSE(catalogue.trusted);
        EXPECT_TRUE(catalogue.problem.contains(c.problem_part)) << catalogue.problem.toStdString();
        EXPECT_TRUE(catalogue.problem.endsWith(command)) << catalogue.problem.toStdString();
    }
    // Scanning again takes in both scripts, a.jpg and b.jpg, so the catalogue is trusted and its
    // total is 2. This is the same repair that the command in the message asks for.
    test::write_file(file, core::unlockable_media::scan_text(root.path()));
    EXPECT_TRUE(core::unlockable_media::read(root.path()).trusted);
    EXPECT_EQ(core::unlockable_media::read(root.path()).total, 2);
}
