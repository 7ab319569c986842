/*
 * Runs the real game as child processes on a temporary save directory and checks what a second
 * game or the save tool may do while the lock file exists. Game starts a process, gathers what it
 * prints and waits for a log line or for the exit, while zel_save calls the save tool inside the
 * test process, so both compete for the same directory. The tests wait for the first game's
 * start-up line before they look at its lock file. The last test builds the notice screen
 * directly, without a process, and compares snapshots of the save around it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <signal.h>

#include "core/locale/util_locale.h"
#include "core/save/backup_test_support.h"
#include "core/save/save_lock.h"
#include "platform/translation_server.h"
#include "save_tool.h"
#include "support/test_support.h"
#include "ui/shell/already_running_screen.h"
#include "ui/shell/phone_background_image.h"

#include "game_process.h"

namespace {

const QString GAME_LOG = QStringLiteral("logs/zel-phone.log");

// The real game, offscreen, started on `user_data` with `extra` arguments.
class Game {
public:
    Game(const QString& user_data, const QStringList& extra = {}) {
        test::prepare_game(_process);
        _process.start(ZEL_PHONE_BINARY,
                       QStringList{"--user-data-dir", user_data, "--asset-root", ZEL_CONTENT_DIR} + extra);
    }
    ~Game() {
        // A failed ASSERT leaves the test early, so a game may still be running here. Locals are
        // destroyed in reverse order, which ends the process before the QTemporaryDir declared
        // above it removes the directory.
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished();
        }
    }

    // Polls until the text appears or the process ends, for at most 60 seconds. The log
    // accumulates, so a text split over two reads is still found. The second check turns an exit
    // without the text into a failure instead of a success.
    bool wait_for_log(const QString& text) {
        return QTest::qWaitFor(
                   [&] {
                       _process.waitForReadyRead(50);
                       _log += QString::fromUtf8(_process.readAll());
                       return _log.contains(text) || _process.state() == QProcess::NotRunning;
                   },
                   60000) &&
               _log.contains(text);
    }
    // Call this only while the process runs: processId() is 0 afterwards, and kill() with 0
    // signals the test's own process group.
    void signal(int number) { ::kill(static_cast<pid_t>(_process.processId()), number); }
    int wait_for_exit() {
        // The game gets two minutes to end by itself before it is killed. The second wait collects
        // a killed process, so that its exit status is settled when it is read. Death by a signal
        // is reported as -1, which no test here expects as an exit code.
        if (!_process.waitForFinished(120000))
            _process.kill();
        _process.waitForFinished();
        _log += QString::fromUtf8(_process.readAll());
        return _process.exitStatus() == QProcess::NormalExit ? _process.exitCode() : -1;
    }
    const QString& log() const { return _log; }

private:
    QProcess _process;
    QString _log;
};

struct Outcome {
    int code = 0;
    QString out;
    QString err;
};

Outcome zel_save(const QString& user_data, QStringList arguments) {
    arguments = QStringList{"--user-data-dir", user_data} + arguments;
    Outcome o;
    QTextStream out(&o.out), err(&o.err);
    o.code = save_tool::run(arguments, out, err);
    return o;
}

}  // namespace

// The running game holds its save: a second game started on it shows why it
// does not start and quits, and zel-save will not restore under it, neither
// touching a file (the running game's log only grows); once the game has
// closed, the restore goes through.
TEST(OneGamePerSave, ASecondGameAndARestoreLeaveTheRunningGamesSaveAlone) {
    QTemporaryDir data, downloads;
    QDir(data.path()).mkpath("virtualphone/messenger");
    {
        QFile info(data.filePath("save_info"));
        ASSERT_TRUE(info.open(QIODevice::WriteOnly));
        info.write("{\n\t\"version\": \"17\"\n}");
    }
    // Taken before any game runs, so the later restore has a readable backup and can be refused
    // only because of the lock.
    const QString backup = downloads.filePath("old.zelbckp");
    ASSERT_EQ(zel_save(data.path(), {"backup", backup}).code, 0);

    Game first(data.path());
    ASSERT_TRUE(first.wait_for_log("INFO: start-up done")) << first.log().toStdString();
    ASSERT_TRUE(QFileInfo::exists(data.filePath(SaveLock::FILE_NAME)));
    // The log is left out because the running game may append to it. It is compared by prefix
    // instead: "abc" growing to "abcdef" passes, while a file started afresh does not.
    const auto before = backup_test::snapshot(data.path(), {GAME_LOG});
    const QByteArray log_before = backup_test::read_bytes(data.filePath(GAME_LOG));

    Game second(data.path(), {"--quit-after-first-frame"});
    EXPECT_EQ(second.wait_for_exit(), SaveLock::IN_USE_EXIT_CODE) << second.log().toStdString();
    EXPECT_TRUE(second.log().contains("ERROR: ZEL Phone is already running with this save"))
        << second.log().toStdString();
    EXPECT_TRUE(second.log().contains("INFO: first shown with AlreadyRunning\n")) << second.log().toStdString();
    EXPECT_FALSE(second.log().contains("save version")) << "the second game never looks at the save";

    Outcome restore = zel_save(data.path(), {"restore", backup});
    EXPECT_EQ(restore.code, SaveLock::IN_USE_EXIT_CODE) << restore.out.toStdString();
    EXPECT_TRUE(restore.err.contains("is in use by zel-phone (process ")) << restore.err.toStdString();
    EXPECT_EQ(zel_save(data.path(), {"check"}).code, 0);

    EXPECT_EQ(backup_test::snapshot(data.path(), {GAME_LOG}), before);
    EXPECT_TRUE(backup_test::read_bytes(data.filePath(GAME_LOG)).startsWith(log_before)) << "the log was rotated";
    EXPECT_FALSE(QFileInfo::exists(data.filePath("logs/zel-phone.1.log")));

    // SIGTERM can be handled, so the game is expected to end normally with 0 and to remove its
    // lock file.
    first.signal(SIGTERM);
    EXPECT_EQ(first.wait_for_exit(), 0) << first.log().toStdString();
    EXPECT_FALSE(QFileInfo::exists(data.filePath(SaveLock::FILE_NAME)));
    restore = zel_save(data.path(), {"restore", backup});
    EXPECT_EQ(restore.code, 0) << restore.err.toStdString();
}

// A game killed outright leaves its lock file behind; it blocks nothing.
TEST(OneGamePerSave, AKilledGameBlocksNeitherTheNextStartNorZelSave) {
    QTemporaryDir data, downloads;
    {
        Game killed(data.path());
        ASSERT_TRUE(killed.wait_for_log("INFO: start-up done")) << killed.log().toStdString();
        // SIGKILL cannot be caught, so the game has no chance to remove its lock file. The wait
        // after it ensures that the process is really gone before the next one starts.
        killed.signal(SIGKILL);
        killed.wait_for_exit();
    }
    ASSERT_TRUE(QFileInfo::exists(data.filePath(SaveLock::FILE_NAME)));

    Game next(data.path(), {"--quit-after-first-frame"});
    EXPECT_EQ(next.wait_for_exit(), 0) << next.log().toStdString();
    EXPECT_TRUE(next.log().contains("INFO: first shown with StartZelPhone\n")) << next.log().toStdString();
    EXPECT_FALSE(QFileInfo::exists(data.filePath(SaveLock::FILE_NAME)));
    const Outcome backup = zel_save(data.path(), {"backup", downloads.filePath("b.zelbckp")});
    EXPECT_EQ(backup.code, 0) << backup.err.toStdString();
}

// The second game's notice comes in the player's language, over the player's
// wallpaper, both read from the save without writing a byte of it.
TEST(AlreadyRunningScreen, ShowsTheNoticeInEveryLanguageFromChoicesReadWithoutWriting) {
    test::TempUserData user;
    EXPECT_FALSE(AlreadyRunningScreen::read_choices().locale.has_value()) << "no save yet";
    EXPECT_EQ(backup_test::snapshot(user.root()), (QMap<QString, QByteArray>{}));
    user.write("virtualphone/messenger/persistent_data",
               R"({"user_locale":"ja","user_background_img_path":"asset://assets/images/wallpapers/lagoon.jpg"})");
    const auto before = backup_test::snapshot(user.root());
    const AlreadyRunningScreen::Choices choices = AlreadyRunningScreen::read_choices();
    EXPECT_EQ(choices.locale, std::optional<QString>("ja"));
    {
        AlreadyRunningScreen screen(choices.wallpaper);
        // The screen is built and destroyed before the next snapshot, so the comparison covers
        // showing the wallpaper as well as reading the choices.
        EXPECT_EQ(screen.findChild<phone_background_image*>()->picture_path(),
                  "asset://assets/images/wallpapers/lagoon.jpg");
    }
    EXPECT_EQ(backup_test::snapshot(user.root()), before);

    const QString before_locale = platform::TranslationServer::instance().locale();
    const QString english = "ZEL Phone is already running with this save";
    for (const QString& locale : util_locale::AVAILABLE_LOCALES) {
        SCOPED_TRACE(locale.toStdString());
        util_locale::check_and_load_current_locale(locale);
        AlreadyRunningScreen screen({});
        const QString shown = screen.findChild<QLabel*>("Message")->text();
        // Compares both ways: "en" must show the English text and the other locales must not, so a
        // locale that fell back to English would fail here.
        EXPECT_EQ(shown == english, locale == "en") << shown.toStdString();
        EXPECT_EQ(screen.findChild<QPushButton*>("LeaveButton")->text() == "Close", locale == "en");
    }
    util_locale::check_and_load_current_locale(before_locale);
}
