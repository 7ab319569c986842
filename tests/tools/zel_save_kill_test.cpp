// zel-save stopped by the system with SIGKILL at each change it makes to the
// disk (strace injects the signal at the n-th call of one system call), as a
// player's machine may stop it: the next zel-save call finds exactly the old
// save or exactly the new one, a restore after it works, and no partial
// archive outlives the next backup.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include "core/save/backup_test_support.h"
#include "save_tool.h"
#include "support/test_support.h"

namespace {

using Tree = QMap<QString, QByteArray>;

// Runs zel-save on `root` with `args`, killed at the `n`-th call of
// `syscall`; false when it ran to its end instead.
bool killed_run(const QString& root, const QStringList& args, const QString& syscall, int n) {
    // The kill has to hit a separate process, because SIGKILL cannot be caught and would end the
    // test with it. The calls that must run to their end go through tool() instead, inside the
    // test process.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LSAN_OPTIONS", ZEL_TOOL_LSAN_OPTIONS);
    process.setProcessEnvironment(env);
    process.setProgram("strace");
    // With n = 3 and rename, strace gets inject=rename:signal=SIGKILL:when=3, so the third rename
    // brings the signal. -f follows child processes and threads too, and -o /dev/null keeps the
    // trace out of the output.
    process.setArguments(QStringList{"-f", "-qq", "-o", "/dev/null", "-e", "trace=" + syscall, "-e",
                                     "inject=" + syscall + ":signal=SIGKILL:when=" + QString::number(n),
                                     ZEL_SAVE_BINARY, "--user-data-dir", root} +
                         args);
    process.start();
    // A run that takes longer than 60 seconds is recorded as a failure, but the function still
    // goes on to its return value.
    EXPECT_TRUE(process.waitForFinished(60000));
    // strace ends itself with the signal that ended the tool.
    return process.exitStatus() == QProcess::CrashExit || process.exitCode() >= 128;
}

// Both streams are dropped, so callers judge a call by its exit code and by the files it leaves.
int tool(const QString& root, const QStringList& args) {
    QString out, err;
    QTextStream out_stream(&out), err_stream(&err);
    return save_tool::run(QStringList{"--user-data-dir", root} + args, out_stream, err_stream);
}

void write_save(const QString& root, const QByteArray& version, const QStringList& chats) {
    // The content depends on the arguments alone, so two folders written with the same version and
    // chats give equal snapshots.
    test::write_file(root + "/save_info", "{\n\t\"version\": \"" + version + "\"\n}");
    for (const QString& chat : chats)
        test::write_file(root + "/virtualphone/messenger/chat_" + chat,
                         R"({"chat_name":")" + chat.toUtf8() + R"(","history":[]})");
    test::write_file(root + "/virtualphone/messenger/contacts_list", "[]");
    test::write_file(root + "/virtualphone/gallery/unlocked_photos", "[]");
}

// The tests repeat everything under each folder listed here: shared memory where it is writable,
// and the build's output folder in any case, so the list is never empty.
QStringList parents() {
    QStringList list;
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        list.append(QStringLiteral("/dev/shm"));
    const QString disk = QStringLiteral(ZEL_TEST_OUTPUT_DIR "/zel-save-kill");
    QDir().mkpath(disk);
    list.append(disk);
    return list;
}

// These names go to strace as they stand. One that the tool does not call costs a single round:
// the run with n = 1 ends by itself and the loop moves on.
const QStringList CHANGES = {"rename", "unlink", "rmdir", "mkdir", "fsync", "write"};

}  // namespace

TEST(ZelSaveKilled, ARestoreKilledAtEveryChangeIsFinishedOrUndoneByTheNextCall) {
    if (QStandardPaths::findExecutable("strace").isEmpty())
        GTEST_SKIP() << "needs strace (scripts/install-deps.sh installs it)";
    for (const QString& parent : parents()) {
        SCOPED_TRACE(parent.toStdString());
        QTemporaryDir work(parent + "/zel-XXXXXX");
        const QString archive = work.filePath("new.zelbckp");
        const QString source = work.filePath("source");
        // The archive differs from the old save in both directions: zoe is new, while cathryn,
        // naomi, polly and mabel are missing from it. A mix of the two trees therefore matches
        // neither snapshot.
        write_save(source, "17", {"zoe", "alice"});
        ASSERT_EQ(tool(source, {"backup", archive}), 0);
        const QString reference = work.filePath("reference");
        // An undisturbed restore supplies both permitted results. The version and chats must stay
        // the same as in the rounds below, or old_tree would no longer describe their starting
        // point.
        write_save(reference, "16", {"alice", "cathryn", "naomi", "polly", "mabel"});
        const Tree old_tree = backup_test::snapshot(reference);
        ASSERT_EQ(tool(reference, {"restore", archive}), 0);
        const Tree new_tree = backup_test::snapshot(reference);
        for (const QString& syscall : CHANGES) {
            for (int n = 1;; ++n) {
                SCOPED_TRACE("killed at " + syscall.toStdString() + " " + std::to_string(n));
                const QString root = work.filePath(QStringLiteral("%1-%2").arg(syscall).arg(n));
                write_save(root, "16", {"alice", "cathryn", "naomi", "polly", "mabel"});
                const bool killed = killed_run(root, {"restore", archive}, syscall, n);
                // This call has to come before the snapshot: it is the one that finishes or undoes
                // the cut-off restore, and until then the folder may hold a state in between.
                EXPECT_EQ(tool(root, {"list"}), 0);
                const Tree after = backup_test::snapshot(root);
                EXPECT_TRUE(after == old_tree || after == new_tree)
                    << QStringList(after.keys()).join('\n').toStdString();
                EXPECT_EQ(tool(root, {"restore", archive}), 0);
                EXPECT_EQ(backup_test::snapshot(root), new_tree);
                EXPECT_EQ(tool(root, {"check"}), 0);
                QDir(root).removeRecursively();
                // If the tool makes four renames, rounds 1 to 4 are killed and round 5 runs to its
                // end, is checked like the others and stops the loop. The limit ends it after
                // round 201 at the latest.
                if (!killed || n > 200)
                    break;
            }
        }
    }
}

TEST(ZelSaveKilled, ABackupKilledAtEveryChangeLeavesNoPartialFileAfterTheNextBackup) {
    if (QStandardPaths::findExecutable("strace").isEmpty())
        GTEST_SKIP() << "needs strace (scripts/install-deps.sh installs it)";
    for (const QString& parent : parents()) {
        SCOPED_TRACE(parent.toStdString());
        QTemporaryDir work(parent + "/zel-XXXXXX");
        const QString root = work.filePath("save");
        // One save serves all the rounds, since a backup writes its archive elsewhere; the
        // downloads folder is what each round makes anew.
        write_save(root, "17", {"alice", "cathryn", "naomi"});
        for (const QString& syscall : CHANGES) {
            for (int n = 1;; ++n) {
                SCOPED_TRACE("killed at " + syscall.toStdString() + " " + std::to_string(n));
                const QString downloads = work.filePath(QStringLiteral("downloads-%1-%2").arg(syscall).arg(n));
                QDir().mkpath(downloads);
                const bool killed = killed_run(root, {"backup", downloads + "/b.zelbckp"}, syscall, n);
                // The second backup takes another name in the same folder, so b.zelbckp stays as
                // the kill left it while the leftovers beside it must go.
                ASSERT_EQ(tool(root, {"backup", downloads + "/c.zelbckp"}), 0);
                // Hidden and system entries are asked for as well, so a partial archive under a
                // dot name cannot slip past the comparison.
                QStringList files = QDir(downloads).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
                files.removeAll("b.zelbckp");
                EXPECT_EQ(files, QStringList{"c.zelbckp"});
                // The chosen name holds a whole backup or nothing.
                if (QFileInfo::exists(downloads + "/b.zelbckp")) {
                    // value(0) gives an empty string for an empty list, so an archive without
                    // entries fails the comparison instead of being read out of range.
                    EXPECT_EQ(backup_test::entry_names(downloads + "/b.zelbckp").value(0), "save_info");
                }
                QDir(downloads).removeRecursively();
                if (!killed || n > 200)
                    break;
            }
        }
    }
}
