/*
 * Checks that a save either lands whole or leaves the old file as it was. write_file_atomic is
 * tried with injected failures, a full file system and a link; save_files adds the rules of the
 * user data root, a size limit, damaged copies, the clearing of temporary files and a worker for
 * background writes. A failed save returns false or reports it to a callback, with an error text,
 * and also raises write_failed on the shared SaveFailures object. Root, size limit and clock hold
 * for the whole process, so tests put them back. The last test covers logged JSON errors.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <atomic>

#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/save_files.h"
#include "support/test_support.h"

namespace {

using platform::WriteStep;
namespace save_files = platform::save_files;

// Tells whether a file was replaced: writing a new file and renaming it over the old one changes
// the inode. A failed stat gives 0, so two missing files would compare equal, and the caller makes
// sure the file is there first.
ino_t inode_of(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// Hidden files are listed because the temporary ones begin with a dot, and System brings in links
// that point nowhere. Folders are left out.
QStringList every_file_in(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

}  // namespace

TEST(AtomicFile, AFailureAtAnyStepKeepsTheOldBytesAndLeavesNoTemporaryFile) {
    // One round for each stage of a write, since each leaves different things behind to clean up.
    // The old content is longer than the new, so a file that was cut short or partly overwritten
    // would show.
    for (const WriteStep step : {WriteStep::Open, WriteStep::Write, WriteStep::Flush, WriteStep::Commit}) {
        SCOPED_TRACE(static_cast<int>(step));
        test::TempUserData data;
        data.write("dir/file", "the old, longer content");
        QString error;
        {
            // The failure is in force only while this object lives, hence the block around the one
            // write.
            platform::InjectedWriteFailure full_disk(step);
            EXPECT_FALSE(platform::write_file_atomic(data.path("dir/file"), "new", &error));
        }
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(data.read("dir/file"), "the old, longer content");
        EXPECT_EQ(every_file_in(data.path("dir")), QStringList{"file"});
    }
}

TEST(AtomicFile, AFullDiskKeepsTheOldFile) {
    // A real full file system: small writes used to go to Qt's buffer and the
    // failed flush at commit left an empty file that replaced the good one.
    QTemporaryDir mount_point;
    // Mounting usually needs root, so the test is skipped for an ordinary user.
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", mount_point.path()}) != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    const QString good = mount_point.filePath("contacts_list");
    // Small enough to fit easily; the old bytes must stay in place while the replacement is
    // written beside them.
    ASSERT_TRUE(platform::write_file_atomic(good, QByteArray(2000, 'a')));
    QFile filler(mount_point.filePath("filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    // The flush pushes each block out of Qt's buffer, so that the full file system is noticed here
    // and the loop ends.
    while (filler.write(QByteArray(4096, 'x')) > 0 && filler.flush()) {
    }
    filler.close();
    QString error;
    const bool wrote = platform::write_file_atomic(good, QByteArray(3000, 'b'), &error);
    QFile kept(good);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray bytes = kept.readAll();
    // An open file would keep the file system busy and make umount fail.
    kept.close();
    // Removed so that the listing shows just the save and whatever temporary file the failed write
    // may have left.
    QFile::remove(mount_point.filePath("filler"));
    const QStringList left = every_file_in(mount_point.path());
    // The results are gathered first and compared after the unmount, so a failed comparison below
    // cannot leave the mount behind.
    QProcess::execute("umount", {mount_point.path()});
    EXPECT_FALSE(wrote);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(bytes, QByteArray(2000, 'a'));
    EXPECT_EQ(left, QStringList{"contacts_list"});
}

TEST(SaveFiles, AReadOnlySaveFolderFailsLoudlyAndKeepsTheFile) {
    QTemporaryDir mount_point;
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", mount_point.path()}) != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    const QString previous_root = platform::paths::user_data_root();
    // save_files refuses paths outside the user data root, so the mount has to become the root for
    // the write to get as far as the file system.
    platform::paths::set_user_data_root(mount_point.path());
    const QString file = mount_point.filePath("save_info");
    const bool wrote_first = save_files::write(file, "old", nullptr);
    // Remounting is what makes the folder read-only, as file permissions would not stop root, who
    // is needed for the mount.
    const bool remounted = QProcess::execute("mount", {"-o", "remount,ro", "tmpfs", mount_point.path()}) == 0;
    // Created after the first write and before the second, so it counts only the failure under
    // test.
    QSignalSpy failures(&save_files::SaveFailures::instance(), &save_files::SaveFailures::write_failed);
    QString error;
    const bool wrote_again = save_files::write(file, "new", &error);
    QByteArray bytes;
    save_files::read(file, &bytes, nullptr);
    // The root is restored and the file system unmounted before the first ASSERT, which would
    // leave the function and skip both.
    platform::paths::set_user_data_root(previous_root);
    QProcess::execute("umount", {mount_point.path()});
    ASSERT_TRUE(wrote_first);
    ASSERT_TRUE(remounted);
    EXPECT_FALSE(wrote_again);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(failures.size(), 1);
    EXPECT_EQ(bytes, "old");
}

// Renaming over a link replaces the name and does not follow it, so the bytes land in the data
// folder and the target keeps its own. This is the lower layer; save_files::write refuses a link
// altogether.
TEST(AtomicFile, ReplacesALinkItselfNeverItsTarget) {
    test::TempUserData data;
    QTemporaryDir outside;
    const QString target = outside.filePath("target");
    QFile out(target);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("outside");
    out.close();
    ASSERT_TRUE(QFile::link(target, data.path("link")));
    ASSERT_TRUE(platform::write_file_atomic(data.path("link"), "inside"));
    EXPECT_FALSE(QFileInfo(data.path("link")).isSymLink());
    EXPECT_EQ(data.read("link"), "inside");
    QFile back(target);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), "outside");
}

TEST(SaveFiles, LinksAndPathsOutsideTheRootAreRefusedForReadingAndWriting) {
    test::TempUserData data;
    QTemporaryDir outside;
    const QString target = outside.filePath("target");
    {
        QFile out(target);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("outside");
    }
    QDir().mkpath(data.path("virtualphone"));
    ASSERT_TRUE(QFile::link(target, data.path("virtualphone/file_link")));
    ASSERT_TRUE(QFile::link(outside.filePath("missing"), data.path("virtualphone/dangling")));
    ASSERT_TRUE(QFile::link(outside.path(), data.path("virtualphone/dir_link")));
    // In order: a link to a file, a link to nothing, an existing and a new file behind a linked
    // folder, a climb out of the root, and an absolute path elsewhere.
    const QString cases[] = {
        data.path("virtualphone/file_link"),
        data.path("virtualphone/dangling"),
        data.path("virtualphone/dir_link/target"),
        data.path("virtualphone/dir_link/new_file"),
        data.path("../escape"),
        outside.filePath("target"),
    };
    for (const QString& path : cases) {
        SCOPED_TRACE(path.toStdString());
        // A new spy for each path, so each count starts at 0.
        QSignalSpy failures(&save_files::SaveFailures::instance(), &save_files::SaveFailures::write_failed);
        QString error;
        EXPECT_FALSE(save_files::write(path, "overwritten", &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(failures.size(), 1);
        QByteArray bytes;
        // Failed and not Missing, even where nothing exists at the end of the path: a refused path
        // must not look like a save that was never made.
        EXPECT_EQ(save_files::read(path, &bytes, &error), save_files::ReadResult::Failed);
        EXPECT_TRUE(bytes.isEmpty());
    }
    QFile back(target);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), "outside");
    // Shows that neither "missing" nor "new_file" was created through the links.
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files), QStringList{"target"});
}

TEST(SaveFiles, ReadsTellMissingFromUnusableAndRefuseOversizedFiles) {
    test::TempUserData data;
    QByteArray bytes;
    QString error;
    EXPECT_EQ(save_files::read(data.path("nothing"), &bytes, &error), save_files::ReadResult::Missing);
    data.write("small", "{}");
    EXPECT_EQ(save_files::read(data.path("small"), &bytes, &error), save_files::ReadResult::Ok);
    EXPECT_EQ(bytes, "{}");
    data.write("big", QByteArray(2048, ' '));
    // The limit applies to the whole process, so it is put back straight after the one read and
    // before any check.
    save_files::set_max_file_size(1024);
    const save_files::ReadResult big = save_files::read(data.path("big"), &bytes, &error);
    save_files::set_max_file_size(save_files::default_max_file_size());
    EXPECT_EQ(big, save_files::ReadResult::Failed);
    // The message names the file's real size.
    EXPECT_TRUE(error.contains("2048")) << error.toStdString();
}

TEST(SaveFiles, DamagedCopiesAreNamedAfterTheFileAndAtMostThreeAreKept) {
    test::TempUserData data;
    data.write("virtualphone/messenger/chat_polly", "broken 1");
    // The copies are named by the clock, so it is fixed to make the names predictable.
    platform::clock::set_fixed(QDateTime(QDate(2025, 1, 31), QTime(9, 45)).toSecsSinceEpoch());
    QStringList copies;
    for (int i = 1; i <= 5; ++i) {
        data.write("virtualphone/messenger/chat_polly", "broken " + QByteArray::number(i));
        QString error;
        copies.append(QFileInfo(save_files::keep_damaged_copy(data.path("virtualphone/messenger/chat_polly"), &error))
                          .fileName());
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        // The stamp in the name goes down to the minute, so each copy needs a minute of its own to
        // get its own name.
        platform::clock::advance(60);
    }
    platform::clock::use_system();
    // The path below the root with its slashes turned into underscores, then date and time. This
    // keeps copies of files with equal names in different folders apart.
    EXPECT_EQ(copies.first(), "virtualphone_messenger_chat_polly.20250131-0945");
    // Five copies were made, at 09:45 to 09:49, and the two oldest are gone, which leaves 09:47,
    // 09:48 and 09:49. Sorting by name puts them in order of time, so the lists can be compared
    // directly.
    EXPECT_EQ(every_file_in(data.path("damaged")), copies.mid(2));
    EXPECT_EQ(data.read("damaged/" + copies.last()), "broken 5");
    // Nothing lands where the messenger looks for chats.
    EXPECT_EQ(every_file_in(data.path("virtualphone/messenger")), QStringList{"chat_polly"});
}

TEST(SaveFiles, StaleTemporaryFilesAreClearedAndNothingElse) {
    test::TempUserData data;
    // A dot, the name of the save, .zeltmp and a random ending mark a temporary file. The note
    // below shows that a leading dot alone is not enough to be removed.
    data.write("virtualphone/messenger/.chat_polly.zeltmp.a1B2c3", "half");
    data.write("virtualphone/messenger/chat_polly", "{}");
    data.write("virtualphone/messenger/.hidden_note", "mine");
    save_files::remove_stale_temp_files();
    EXPECT_EQ(every_file_in(data.path("virtualphone/messenger")), QStringList({".hidden_note", "chat_polly"}));
}

// Saves the game loop hands to the worker land in the order asked for, are
// built off the loop from their snapshot, and report back on the loop.
TEST(SaveFiles, BackgroundWritesLandInOrderAndReportOnTheMainThread) {
    test::TempUserData data;
    const QString file = data.path("virtualphone/messenger/chat_a");
    QDir().mkpath(QFileInfo(file).path());
    QObject context;
    std::vector<std::pair<bool, QString>> outcomes;
    // Atomic because the worker writes it while the test's thread goes on. It starts true and is
    // only ever set to false, so one build on the main thread is enough to fail.
    std::atomic<bool> built_off_main{true};
    // Needs no lock for `outcomes`, as it runs on the main thread only. It refers to that local,
    // so pending writes must be waited for before the test returns.
    const auto record = [&](bool written, const QString& error) {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        outcomes.emplace_back(written, error);
    };
    for (const QByteArray& bytes : {QByteArray("first"), QByteArray("second, longer"), QByteArray("third")})
        save_files::write_in_background(
            file,
            [bytes, &built_off_main] {
                if (QThread::currentThread() == QCoreApplication::instance()->thread())
                    built_off_main = false;
                return bytes;
            },
            &context, record);
    save_files::wait_for_background_writes();
    EXPECT_FALSE(save_files::background_writes_pending());
    EXPECT_TRUE(built_off_main);
    ASSERT_EQ(outcomes.size(), 3u) << "every outcome is told by the time the wait ends";
    for (const auto& [written, error] : outcomes)
        EXPECT_TRUE(written) << error.toStdString();
    EXPECT_EQ(data.read("virtualphone/messenger/chat_a"), "third");
    EXPECT_EQ(every_file_in(QFileInfo(file).path()), QStringList{"chat_a"});

    // A save that changes nothing costs no write: the file stays the same file.
    const ino_t before = inode_of(file);
    save_files::write_in_background(
        file, [] { return QByteArray("third"); }, &context, record);
    save_files::wait_for_background_writes();
    EXPECT_EQ(inode_of(file), before);
    // ... unless the file went meanwhile (a reset removed it).
    QFile::remove(file);
    // The bytes are the same as those last saved, so skipping an unchanged save must also depend
    // on the file still being there.
    save_files::write_in_background(
        file, [] { return QByteArray("third"); }, &context, record);
    save_files::wait_for_background_writes();
    EXPECT_EQ(data.read("virtualphone/messenger/chat_a"), "third");

    // A write in place waits for those before it, so an older snapshot never lands on top.
    save_files::write_in_background(
        file, [] { return QByteArray("older snapshot"); }, &context, record);
    // Called while the older snapshot may still be queued. If it did not wait, the worker could
    // put the old bytes over "newest" later.
    EXPECT_TRUE(save_files::write(file, "newest", nullptr));
    EXPECT_EQ(data.read("virtualphone/messenger/chat_a"), "newest");
    // Lets the last outcome be told while `context` and `outcomes` still exist.
    save_files::wait_for_background_writes();
}

TEST(SaveFiles, AFailedBackgroundWriteIsReportedAndADeadContextIsNotCalled) {
    test::TempUserData data;
    QTemporaryDir outside;
    QDir().mkpath(data.path("virtualphone"));
    const QString link = data.path("virtualphone/link");
    // A link is refused for writing, which gives a failure without needing special rights or a
    // full disk.
    ASSERT_TRUE(QFile::link(outside.filePath("target"), link));
    QSignalSpy failures(&save_files::SaveFailures::instance(), &save_files::SaveFailures::write_failed);
    QObject context;
    bool told = false;
    QString why;
    save_files::write_in_background(
        link, [] { return QByteArray("x"); }, &context,
        [&](bool written, const QString& error) {
            told = true;
            EXPECT_FALSE(written);
            why = error;
        });
    bool called_for_dead = false;
    {
        // Destroyed at the end of this block, before the wait below, so when the outcome is due
        // there is no object left to report to.
        QObject gone;
        save_files::write_in_background(
            data.path("virtualphone/other"), [] { return QByteArray("y"); }, &gone,
            [&](bool, const QString&) { called_for_dead = true; });
    }
    save_files::wait_for_background_writes();
    EXPECT_TRUE(told);
    EXPECT_FALSE(why.isEmpty());
    // The signal may arrive after the wait has returned, so the event loop is given up to two
    // seconds. One is the right number, as the write for the dead context succeeds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return failures.size() == 1; }, 2000));
    EXPECT_FALSE(QFileInfo::exists(outside.filePath("target")));
    EXPECT_FALSE(called_for_dead);
    EXPECT_EQ(data.read("virtualphone/other"), "y") << "the save itself still happens";
}

TEST(Json, ParseErrorLinesQuoteAtMostTheStartOfAHugeText) {
    platform::log::Capture log;
    // 7 bytes, 100000 digits and 4 more bytes make 100011, far more than a log line should carry.
    QByteArray huge = "{\"a\": [" + QByteArray(100000, '1') + "\n,,]";
    EXPECT_FALSE(platform::json::parse(huge, platform::log::Stream::Out));
    ASSERT_EQ(log.lines().size(), 1);
    const QString line = log.lines().first().text;
    // A bound on the whole line with its prefix and position, so quoting the full text would fail
    // by a wide margin.
    EXPECT_LT(line.size(), 2 * 1024 + 200);
    EXPECT_TRUE(line.startsWith("JSON Parse Error: ")) << line.left(100).toStdString();
    // The line says how much was left out: the size of the text less the QUOTED_BYTES shown.
    EXPECT_TRUE(line.contains(QString::number(huge.size() - platform::json::QUOTED_BYTES) + " more bytes"));
    EXPECT_TRUE(line.contains(" more bytes) at line ")) << line.right(40).toStdString();
    // A short text is still quoted whole.
    log.clear();
    // Cut off after the colon and well below the limit, so the quote must be complete and without
    // a count of further bytes.
    EXPECT_FALSE(platform::json::parse("{\"a\":", platform::log::Stream::Out));
    EXPECT_TRUE(log.lines().first().text.contains(" in {\"a\": at line 1"));
}
