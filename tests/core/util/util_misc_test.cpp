/*
 * Tests helpers for running external commands, formatting the current time and calling Android
 * features. The command tests run real programs and compare exit codes and captured output,
 * allowing for extra text in front. The time test pins the platform clock and releases it
 * afterwards.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTime>

#include "core/util/util_misc.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "support/test_support.h"

namespace {

// A login profile may print a greeting of its own in front of the output.
bool ends_with(const QStringList& output, const QString& text) {
    // The size check also requires that the whole output arrived as a single list entry.
    return output.size() == 1 && output.front().endsWith(text);
}

}  // namespace

TEST(UtilMisc, ExecuteCommandReturnsTheExitCodeAndTheMergedOutput) {
    // The entry already in the list must survive, because output is appended: one new string holds
    // both stdout and stderr.
    QStringList output{"kept"};
    EXPECT_EQ(util_misc::execute_command("sh", {"-c", "echo out; echo err >&2; exit 3"}, &output), 3);
    ASSERT_EQ(output.size(), 2);
    EXPECT_EQ(output.front(), "kept");
    EXPECT_TRUE(output.back().endsWith("out\nerr\n")) << output.back().toStdString();

    // The output list may be left out when just the exit code matters.
    EXPECT_EQ(util_misc::execute_command("true"), 0);
}

TEST(UtilMisc, ExecuteCommandPassesArgumentsVerbatim) {
    QTemporaryDir dir;
    const QString marker = dir.filePath("marker");
    QStringList output;
    // printf repeats its format for each further argument, so every one comes back followed by a
    // bar, and the final empty one shows as a second bar. If a shell expanded any of the text,
    // touch would create the marker.
    const QStringList arguments{"%s|", "it's", "$(touch " + marker + ")", "; touch " + marker, "\"$0\" `x`", ""};
    EXPECT_EQ(util_misc::execute_command("printf", arguments, &output), 0);
    EXPECT_TRUE(ends_with(output, "it's|$(touch " + marker + ")|; touch " + marker + "|\"$0\" `x`||"))
        << output.join("").toStdString();
    EXPECT_FALSE(QFileInfo::exists(marker));
}

TEST(UtilMisc, ExecuteCommandOfAMissingProgramFails) {
    QStringList output;
    EXPECT_NE(util_misc::execute_command("zel-no-such-program-here", {"--version"}, &output), 0);
    EXPECT_NE(util_misc::execute_command("", {}, nullptr), 0);
}

TEST(UtilMisc, ExecuteCommandFallsBackToShForNonPosixShells) {
    // The environment belongs to the whole process, so the value is kept here and written back
    // after the loop.
    const QByteArray previous = qgetenv("SHELL");
    // Besides fish, these are an empty value, a relative path and an absolute path that does not
    // exist.
    for (const char* shell : {"/usr/bin/fish", "", "relative/bash", "/nonexistent/bash"}) {
        qputenv("SHELL", shell);
        QStringList output;
        EXPECT_EQ(util_misc::execute_command("echo", {"ok"}, &output), 0) << shell;
        EXPECT_TRUE(ends_with(output, "ok\n")) << shell;
    }
    qputenv("SHELL", previous);
}

TEST(UtilMisc, DatetimeStringIsLocalTimeToTheMinute) {
    struct Case {
        QDate date;
        QTime time;
        const char* expected;
    };
    const Case cases[] = {
        {QDate(2025, 3, 5), QTime(7, 4, 59), "20250305-0704"},
        {QDate(2025, 1, 31), QTime(9, 45), "20250131-0945"},
        {QDate(2024, 12, 31), QTime(23, 59, 30), "20241231-2359"},
        {QDate(2026, 6, 1), QTime(0, 0), "20260601-0000"},
    };
    for (const Case& c : cases) {
        // The row's local date and time go through epoch seconds, so the expected text holds in
        // whatever time zone the test runs. Seconds are dropped, not rounded: 07:04:59 gives 0704.
        platform::clock::set_fixed(static_cast<double>(QDateTime(c.date, c.time).toSecsSinceEpoch()));
        EXPECT_EQ(util_misc::get_datetime_string(), c.expected);
    }
    // Without this, later tests in the process would still see the last fixed time.
    platform::clock::use_system();
}

TEST(UtilMisc, AndroidCallsDoNothingElsewhere) {
    platform::log::Capture capture;
    EXPECT_FALSE(util_misc::request_android_file_permissions());
    util_misc::_hide_android_navigation();
    // The calls must not even log a message on other platforms.
    EXPECT_TRUE(capture.texts().isEmpty());
}
