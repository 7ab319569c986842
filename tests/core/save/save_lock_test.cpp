/*
 * These tests pin down when a save folder counts as taken: a file in its root names the holder,
 * but an advisory lock on the open file decides. The helpers build such a file by hand, with a
 * chosen PID, program, host and age, and a test may also lock it through a descriptor of its own.
 * A SaveLock on the same folder then tries to acquire, and both its state and the bytes left in
 * the file are checked. Acquiring writes the holder's text and releasing removes the file. The
 * last test runs backup, damage check and restore while the lock is held.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "core/save/backup_manager.h"
#include "core/save/backup_test_support.h"
#include "core/save/save_check.h"
#include "core/save/save_lock.h"
#include "support/test_support.h"

namespace {

QString own_program() {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

// A lock file as a holder writes it: PID, program, host.
QByteArray lock_text(qint64 pid, const QString& program, const QString& host) {
    // Each field ends in a newline, so PID 1, program zel-phone and host x give
    // "1\nzel-phone\nx\n".
    return QByteArray::number(pid) + '\n' + program.toUtf8() + '\n' + host.toUtf8() + '\n';
}

qint64 pid_of_an_ended_process() {
    QProcess process;
    process.start(QStringLiteral("true"), {});
    process.waitForFinished();
    // QProcess reports 0 when no process is running; the fixed number is used then, so that the
    // lock text still carries a positive PID.
    return process.processId() > 0 ? process.processId() : 999999;
}

void age(const QString& path, int seconds) {
    QFile file(path);
    // ReadWrite opens the file without emptying it, so the text stays while the time changes.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime));
}

}  // namespace

TEST(SaveLock, OneHolderAtATimeAndTheFileGoesWithTheLastRelease) {
    test::TempUserData user;
    SaveLock first(user.root());
    ASSERT_EQ(first.acquire(), SaveLock::State::Held) << first.problem().toStdString();
    EXPECT_TRUE(QFileInfo::exists(user.path(SaveLock::FILE_NAME)));

    // Another holder in this process is refused as one in another would be:
    // the advisory lock is per open file, not per process.
    SaveLock second(user.root());
    EXPECT_EQ(second.acquire(), SaveLock::State::HeldElsewhere);
    EXPECT_EQ(second.holder().pid, QCoreApplication::applicationPid());
    EXPECT_EQ(second.describe_holder(),
              own_program() + QStringLiteral(" (process %1)").arg(QCoreApplication::applicationPid()));

    // The refused attempt must not have harmed the first holder's file, which is removed only now.
    first.release();
    EXPECT_FALSE(QFileInfo::exists(user.path(SaveLock::FILE_NAME)));
    // The same object that was refused can try again; a refusal is not final.
    EXPECT_EQ(second.acquire(), SaveLock::State::Held);
    second.release();
    EXPECT_FALSE(QFileInfo::exists(user.path(SaveLock::FILE_NAME)));
}

// A lock nobody holds any more never blocks a start, whatever its file says.
TEST(SaveLock, ALeftOverLockIsTakenOverAndALiveOneIsNot) {
    struct Case {
        const char* what;
        QByteArray text;
        int age_seconds;
        bool held_by_someone;
        SaveLock::State expected;
    };
    const qint64 me = QCoreApplication::applicationPid();
    const QString host = QSysInfo::machineHostName();
    // The same text appears with and without a live holder: this process's own PID is taken over
    // when nobody locks the file and respected when somebody does. An empty file aged 60 seconds
    // goes both ways too, so neither PID nor age may decide.
    const Case cases[] = {
        {"a killed holder's PID", lock_text(pid_of_an_ended_process(), "zel-phone", host), 0, false,
         SaveLock::State::Held},
        {"this process's own PID (a sandbox reuses it)", lock_text(me, own_program(), host), 0, false,
         SaveLock::State::Held},
        {"a live PID of another machine (a copied folder)", lock_text(me, own_program(), "elsewhere.example"), 0, false,
         SaveLock::State::Held},
        {"a holder killed before it wrote the file", "", 60, false, SaveLock::State::Held},
        {"an empty file made just now that nobody locks", "", 0, false, SaveLock::State::Held},
        {"a live holder with this very PID", lock_text(me, own_program(), host), 0, true,
         SaveLock::State::HeldElsewhere},
        {"a live holder that wrote nothing yet", "", 60, true, SaveLock::State::HeldElsewhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempUserData user;
        const QString path = user.path(SaveLock::FILE_NAME);
        user.write(SaveLock::FILE_NAME, c.text);
        // Ageing comes after the write, which sets the time to now.
        if (c.age_seconds > 0)
            age(path, c.age_seconds);
        int holder = -1;
        if (c.held_by_someone) {
            // flock works on a read-only descriptor. Because the file is opened separately, this
            // lock conflicts with SaveLock's even inside one process.
            holder = ::open(QFile::encodeName(path).constData(), O_RDONLY);
            ASSERT_GE(holder, 0);
            // LOCK_NB makes an unexpected conflict fail the test at once instead of hanging it.
            ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        }
        SaveLock lock(user.root());
        EXPECT_EQ(lock.acquire(), c.expected);
        // The newline after the PID matters: without it, PID 12 would also match a text starting
        // with 123. When the lock is refused, the holder's text must stay byte for byte.
        if (c.expected == SaveLock::State::Held)
            EXPECT_TRUE(user.read(SaveLock::FILE_NAME).startsWith(QByteArray::number(me) + '\n'));
        else
            EXPECT_EQ(user.read(SaveLock::FILE_NAME), c.text);
        EXPECT_FALSE(QFileInfo::exists(path + ".rmlock"));
        // Closing the descriptor gives up the lock, so it happens after the checks.
        if (holder >= 0)
            ::close(holder);
    }
}

TEST(SaveLock, AFolderThatCannotHoldTheFileIsUnguarded) {
    test::TempUserData user;
    // A regular file stands where a parent folder would be needed, so the save folder cannot be
    // created whatever the user's rights are.
    user.write("not-a-folder", "x");
    SaveLock lock(user.path("not-a-folder/save"));
    // This state differs from HeldElsewhere: nobody else has the save, it just cannot be guarded,
    // and problem() must say why.
    EXPECT_EQ(lock.acquire(), SaveLock::State::Unguarded);
    EXPECT_FALSE(lock.problem().isEmpty());
}

// The lock file sits beside the save, not in it: no backup takes it, no check
// lists it, and a restore under the game that holds it leaves it held.
TEST(SaveLock, TheLockFileIsNoneOfTheSaveFiles) {
    test::TempUserData user;
    user.write("save_info", "{\n\t\"version\": \"17\"\n}");
    user.write("virtualphone/messenger/chat_alice", R"({"history": []})");
    SaveLock lock(user.root());
    ASSERT_EQ(lock.acquire(), SaveLock::State::Held);
    // Kept to show later that the restore did not touch the holder's text.
    const QByteArray held = user.read(SaveLock::FILE_NAME);

    // The backup is written outside the save folder, so it cannot turn up among the files it
    // collects.
    QTemporaryDir downloads;
    const QString backup = downloads.filePath("b.zelbckp");
    ASSERT_TRUE(BackupManager().create_backup_zip(backup).ok());
    EXPECT_EQ(backup_test::entry_names(backup), QStringList({"save_info", "virtualphone/messenger/chat_alice"}));
    EXPECT_TRUE(core::save_check::find_damaged().isEmpty());

    // An archive that carries a lock file of its own does not bring it in.
    ASSERT_TRUE(backup_test::write_archive(downloads.filePath("l.zelbckp"),
                                           {{"save_info", "{\n\t\"version\": \"17\"\n}"},
                                            {SaveLock::FILE_NAME.toUtf8(), lock_text(1, "zel-phone", "x")},
                                            {"virtualphone/messenger/chat_bob", R"({"history": []})"}}));
    ASSERT_TRUE(BackupManager().load_backup_zip(downloads.filePath("l.zelbckp")).ok());
    // The archive's chat has arrived, so the unchanged lock file below is not merely the result of
    // a restore that did nothing.
    EXPECT_TRUE(user.exists("virtualphone/messenger/chat_bob"));
    EXPECT_EQ(user.read(SaveLock::FILE_NAME), held);
    // Equal bytes are not proof enough: a file deleted and written again with the same text would
    // no longer carry the lock, and this second holder would get in.
    SaveLock other(user.root());
    EXPECT_EQ(other.acquire(), SaveLock::State::HeldElsewhere);
}
