/*
 * Checks the platform layer's file writes, path mapping, log, developer switch and clock through
 * their public calls. Tests that touch the disk work below a test::TempUserData and read the
 * result back through it. The log, the clock and the developer switch are reached through free
 * functions, so a setting stays in force until something changes it. Capture and DevBuild objects
 * therefore live in scopes, and the clock is put back on system time once the fixed time has been
 * checked.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <optional>

#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "support/test_support.h"

TEST(AtomicFile, CreatesParentsAndReplacesWhole) {
    test::TempUserData data;
    // Nothing has made a/b/c yet, so the first write has to create the folders. The second text is
    // shorter than the first: written over it without cutting the rest off, the file would read
    // "secondversion, long".
    const QString path = data.path("a/b/c/file");
    ASSERT_TRUE(platform::write_file_atomic(path, "first version, long"));
    ASSERT_TRUE(platform::write_file_atomic(path, "second"));
    EXPECT_EQ(data.read("a/b/c/file"), "second");
    QByteArray bytes;
    EXPECT_TRUE(platform::read_file(path, &bytes));
    EXPECT_EQ(bytes, "second");
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(data.path("a/b/c")).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(AtomicFile, FailureKeepsTheOldFile) {
    test::TempUserData data;
    data.write("dir/file", "old");
    // A directory where the parent should be makes the write impossible.
    data.write("blocker", "x");
    QString error;
    EXPECT_FALSE(platform::write_file_atomic(data.path("blocker/child"), "new", &error));
    EXPECT_FALSE(error.isEmpty());
    // Without the owner's write bit no file can be created or renamed in the folder, while the
    // remaining bits still let the old file be reached.
    QFile::setPermissions(data.path("dir"), QFile::ReadOwner | QFile::ExeOwner);
    const bool wrote = platform::write_file_atomic(data.path("dir/file"), "new");
    // The write bit comes back before anything is checked, or the file could not be removed from
    // the folder afterwards.
    QFile::setPermissions(data.path("dir"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Root ignores permissions, so the check only means something for users.
    if (!wrote) {
        EXPECT_EQ(data.read("dir/file"), "old");
    }
}

TEST(Paths, AssetPathsResolveInsideTheRootOnly) {
    const test::TempAssetRoot root("/opt/content");
    struct Case {
        const char* path;
        const char* resolved;
    };
    const Case cases[] = {
        {"asset://assets/images/a.jpg", "/opt/content/assets/images/a.jpg"},
        {"asset://assets/../assets/x.png", "/opt/content/assets/x.png"},
        {"asset://../secret", ""},
        {"asset://assets/../../etc/passwd", ""},
        {"/etc/passwd", ""},
        {"assets/images/a.jpg", ""},
    };
    // A refusal is an empty result. QString compares null and empty as equal, so either form
    // passes.
    for (const Case& c : cases)
        EXPECT_EQ(platform::paths::resolve_asset(c.path), QString(c.resolved)) << c.path;
    EXPECT_EQ(platform::paths::asset("assets/x"), "asset://assets/x");
    EXPECT_EQ(platform::paths::asset_relative("asset://assets/x"), "assets/x");
}

TEST(Paths, UserPathIsBelowTheRoot) {
    test::TempUserData data;
    EXPECT_EQ(platform::paths::user_path("virtualphone/messenger/chat_a"),
              data.root() + "/virtualphone/messenger/chat_a");
}

TEST(Log, FileKeepsTheLastFiveRuns) {
    test::TempUserData data;
    // Opening the log again starts a new run and moves the older files up by one, even though the
    // previous file was not closed. After seven runs the plain name holds run 7, .1 holds run 6
    // and so on to .4 with run 3; runs 1 and 2 are gone.
    for (int run = 1; run <= 7; ++run) {
        ASSERT_TRUE(platform::log::open_file(data.root()));
        platform::log::Capture quiet;
        platform::log::write(platform::log::Stream::Out, QStringLiteral("run %1").arg(run));
        platform::log::write(platform::log::Stream::Err, QStringLiteral("run %1 error").arg(run));
    }
    platform::log::close_file();
    QDir logs(data.path("logs"));
    EXPECT_EQ(
        logs.entryList(QDir::Files, QDir::Name),
        QStringList({"zel-phone.1.log", "zel-phone.2.log", "zel-phone.3.log", "zel-phone.4.log", "zel-phone.log"}));
    // Lines of both streams land in the one file in the order they were written, also while a
    // Capture is active.
    EXPECT_EQ(data.read("logs/zel-phone.log"), "run 7\nrun 7 error\n");
    EXPECT_EQ(data.read("logs/zel-phone.4.log"), "run 3\nrun 3 error\n");
}

TEST(Log, DevLinesOnlyInDeveloperBuilds) {
    // The capture outlives both blocks, so a line let through by the first one would show up in
    // the final list.
    platform::log::Capture capture;
    {
        test::DevBuild release(false);
        platform::log::dev("hidden");
    }
    {
        test::DevBuild dev(true);
        platform::log::dev("shown");
    }
    EXPECT_EQ(capture.texts(), QStringList({"DEV: shown"}));
}

// The level decides the words and the stream of a line; the file gets the
// same words, and the capture can tell the level back from raw lines too.
TEST(Log, EachLevelHasItsPrefixAndStream) {
    using platform::log::Level;
    using platform::log::Stream;
    struct Case {
        const char* name;
        // Kept as a function so that the line is written only once the file is open and the
        // capture is in place.
        std::function<void()> write;
        Stream stream;
        QString text;
        // Empty for a raw line that does not start with a level's prefix.
        std::optional<Level> level;
    };
    const QList<Case> cases = {
        {"info", [] { platform::log::info("started"); }, Stream::Out, "INFO: started", Level::Info},
        {"warning", [] { platform::log::warning("odd"); }, Stream::Err, "WARNING: odd", Level::Warning},
        {"error", [] { platform::log::error("broken"); }, Stream::Err, "ERROR: broken", Level::Error},
        {"dev", [] { platform::log::dev("inside"); }, Stream::Out, "DEV: inside", Level::Dev},
        {"warning on stdout", [] { platform::log::warning_to_stdout("odd"); }, Stream::Out, "WARNING: odd",
         Level::Warning},
        {"error on stdout", [] { platform::log::error_to_stdout("broken"); }, Stream::Out, "ERROR: broken",
         Level::Error},
        {"raw line without a level", [] { platform::log::write(Stream::Out, "Failed to load texture"); }, Stream::Out,
         "Failed to load texture", std::nullopt},
        {"raw line with a level word", [] { platform::log::write(Stream::Err, "ERROR: legacy"); }, Stream::Err,
         "ERROR: legacy", Level::Error},
        {"level word not at the start", [] { platform::log::write(Stream::Err, "JSON Parse Error: x"); }, Stream::Err,
         "JSON Parse Error: x", std::nullopt},
    };
    test::TempUserData data;
    // Without a developer build the "dev" case would write nothing and fail the check for exactly
    // one line.
    test::DevBuild dev(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening per case starts a fresh zel-phone.log, so the file comparison below sees this
        // case's line alone.
        ASSERT_TRUE(platform::log::open_file(data.root()));
        platform::log::Capture capture;
        c.write();
        platform::log::close_file();
        ASSERT_EQ(capture.lines().size(), 1);
        const platform::log::Line& line = capture.lines().first();
        EXPECT_EQ(line.stream, c.stream);
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.level, c.level);
        EXPECT_EQ(data.read("logs/zel-phone.log"), c.text.toUtf8() + "\n");
        if (c.level) {
            // Prefix and message must split and join without loss: "ERROR: legacy" has to give
            // back the same text from its level and message, although it was written raw.
            EXPECT_EQ(line.message(), c.text.mid(platform::log::prefix(*c.level).size()));
            EXPECT_TRUE(capture.has(*c.level, line.message()));
            EXPECT_EQ(platform::log::line_text(*c.level, line.message()), c.text);
            // stream_of gives a level's usual stream. Only the cases that send a warning or error
            // to stdout differ from it, and they are recognised by "stdout" in their name, so
            // renaming a case can change what is expected here.
            EXPECT_EQ(platform::log::stream_of(*c.level) == c.stream, !QString(c.name).contains("stdout"));
        } else {
            EXPECT_EQ(line.message(), c.text);
        }
    }
}

TEST(DevBuild, AssertStopsOnlyDeveloperBuilds) {
    {
        test::DevBuild dev(true);
        platform::dev_assert(true, "fine");
        // A failed assertion is recorded under the DevBuild and the test runs on; the true
        // condition before it leaves no entry.
        platform::dev_assert(false, "broken");
        EXPECT_EQ(dev.assertions(), QStringList({"broken"}));
    }
    test::DevBuild release(false);
    platform::dev_assert(false, "broken");
    EXPECT_TRUE(release.assertions().isEmpty());
}

TEST(Clock, FixedClockAndTimeScale) {
    platform::clock::set_fixed(1000.5);
    platform::clock::advance(2.25);
    // 1000.5 + 2.25 gives 1002.75: advance adds seconds to the fixed time.
    EXPECT_DOUBLE_EQ(platform::clock::unix_time(), 1002.75);
    platform::clock::use_system();
    // 1.7e9 seconds is a moment in November 2023, far above the fixed 1002.75, so passing shows
    // that the system clock is back in use.
    EXPECT_GT(platform::clock::unix_time(), 1.7e9);

    // The scale multiplies the seconds before they become milliseconds: 2.0 * 0.01 * 1000 = 20.
    platform::clock::set_time_scale(0.01);
    EXPECT_EQ(platform::clock::timer_ms(2.0), 20);
    platform::clock::set_time_scale(1.0);
    EXPECT_EQ(platform::clock::timer_ms(1.5), 1500);
    // A negative duration is cut to 0 rather than becoming -1000.
    EXPECT_EQ(platform::clock::timer_ms(-1), 0);
}
