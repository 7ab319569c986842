/*
 * Runs the zel-save commands inside the test process, each test on a temporary user-data folder,
 * and checks exit codes, printed text and the files left behind. A test first writes save files,
 * then calls save_tool::run, mostly through a helper that names the folder and collects code and
 * output in an Outcome. The exit codes told apart are 0 for success, 1 for a damaged or refused
 * input, 2 for a wrong command line and the lock's own code for a save in use. One test changes
 * the environment and the downloads folder of the whole process, and has to put both back before
 * it ends.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include "core/chat_app/chat_data.h"
#include "core/save/backup_test_support.h"
#include "core/save/save_lock.h"
#include "platform/paths.h"
#include "save_tool.h"
#include "support/test_support.h"

namespace {

struct Outcome {
    int code = 0;
    QString out;
    QString err;
};

Outcome run(QStringList arguments, const test::TempUserData& user) {
    // The folder goes in first and the option in front of it, so {"list"} becomes --user-data-dir,
    // the root, list. The list is taken by value, so the caller's stays unchanged and can still be
    // printed.
    arguments.prepend(user.root());
    arguments.prepend("--user-data-dir");
    Outcome o;
    QTextStream out(&o.out), err(&o.err);
    o.code = save_tool::run(arguments, out, err);
    return o;
}

// No folder is passed: the chat goes where the process currently keeps its user data, so a
// TempUserData must be alive in the calling test. Messages and choices both count as history, so 3
// and 1 show up in the list command as 4 entries, 3 messages.
void write_chat(const QString& name, int messages, int choices) {
    ChatData chat;
    chat.chat_name = name;
    for (int i = 0; i < messages; ++i)
        chat.append_message(ChatData::MSG_CHARACTER, "hi");
    for (int i = 0; i < choices; ++i)
        chat.append_choice("pick");
    // A failed ASSERT leaves this helper only; the calling test carries on with the chat unsaved.
    ASSERT_TRUE(chat.save_to_file());
}

}  // namespace

TEST(ZelSave, CheckReportsVersionDamageAndKeptCopies) {
    struct Case {
        const char* what;
        QByteArray save_info;
        QByteArray chat;
        int code;
        QStringList shown;
        // What a restore cut off by a crash leaves aside, if anything.
        QByteArray left_aside = {};
    };
    // An old version still exits with 0, as it merely awaits conversion, while a version above the
    // current one exits with 1. The damaged save_info lacks its closing brace.
    const Case cases[] = {
        {"a current save",
         R"({"version": "17"})",
         R"({"history": []})",
         0,
         {"version: 17 (current)", "the save is fine"}},
        {"an older save", R"({"version": "12"})", R"({"history": []})", 0, {"version: 12 (conversion due"}},
        {"a newer save", R"({"version": "18"})", R"({"history": []})", 1, {"version: 18 (unknown to this build"}},
        {"a damaged save_info",
         R"({"version": "17")",
         R"({"history": []})",
         1,
         {"version: unreadable", "damaged: save_info is not a readable key-value file"}},
        {"a restore cut off before the swap, which the call itself undoes",
         R"({"version": "17"})",
         R"({"history": []})",
         0,
         {"WARNING: an earlier restore was cut off; putting the save back as it was", "the save is fine"},
         "virtualphone\nsave_info\n"},
        {"a chat of the wrong shape",
         R"({"version": "17"})",
         R"([1, 2])",
         1,
         {"damaged: virtualphone/messenger/chat_alice holds a list where an object belongs"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempUserData user;
        // The list of originals is written without any set-aside files beside it, which is the
        // state before the swap: the save is still in place, so undoing must leave it as it is.
        if (!c.left_aside.isEmpty())
            user.write(".restore-previous/.originals", c.left_aside);
        user.write("save_info", c.save_info);
        user.write("virtualphone/messenger/chat_alice", c.chat);
        // The kept copy is itself broken JSON, yet the cases with a sound save expect 0: copies
        // under damaged/ are listed but do not count as damage.
        user.write("damaged/virtualphone_messenger_chat_bob.20250101-1200", "{");
        const Outcome o = run({"check"}, user);
        EXPECT_EQ(o.code, c.code) << o.out.toStdString();
        // Either stream will do, since the warning about a cut-off restore need not go where the
        // report goes.
        for (const QString& text : c.shown)
            EXPECT_TRUE(o.out.contains(text) || o.err.contains(text)) << (o.out + o.err).toStdString();
        EXPECT_FALSE(user.exists(".restore-previous"));
        EXPECT_TRUE(o.out.contains("kept copy: damaged/virtualphone_messenger_chat_bob.20250101-1200"));
        // The bytes must be the same in all cases, so check neither converts version 12 nor
        // repairs the damaged file.
        EXPECT_EQ(user.read("save_info"), c.save_info);
    }
}

TEST(ZelSave, ConvertListBackupRestoreAndExportLogsOnARealSave) {
    test::TempUserData user;
    // Version 16 is one step behind, so convert has work to do. That step empties naomi and keeps
    // alice, which is why the list below expects 0 and 4 entries.
    user.write("save_info", "{\n\t\"version\": \"16\"\n}");
    write_chat("alice", 3, 1);
    write_chat("naomi", 2, 0);

    Outcome o = run({"convert"}, user);
    EXPECT_EQ(o.code, 0) << o.err.toStdString();
    EXPECT_TRUE(o.out.contains("INFO: converting save version 16 to version 17"));
    EXPECT_TRUE(o.out.contains("INFO: reset naomi while upgrading save"));

    o = run({"list"}, user);
    EXPECT_EQ(o.code, 0);
    EXPECT_TRUE(o.out.contains("alice: 4 history entries, 3 messages")) << o.out.toStdString();
    EXPECT_TRUE(o.out.contains("naomi: 0 history entries, 0 messages"));
    EXPECT_TRUE(o.out.contains("gallery: 0 unlocked media"));

    QTemporaryDir downloads;
    const QString backup = downloads.filePath("b.zelbckp");
    EXPECT_EQ(run({"backup", backup}, user).code, 0);
    // Nine messages replace the four entries that were backed up, so finding 4 again proves that
    // the restore overwrote the chat.
    write_chat("alice", 9, 0);
    o = run({"restore", backup}, user);
    EXPECT_EQ(o.code, 0) << o.err.toStdString();
    EXPECT_TRUE(run({"list"}, user).out.contains("alice: 4 history entries"));

    // A refused restore says why and leaves the save as it was.
    backup_test::write_bytes(downloads.filePath("bad.zelbckp"), "not a zip");
    const auto before = backup_test::snapshot(user.root());
    o = run({"restore", downloads.filePath("bad.zelbckp")}, user);
    EXPECT_EQ(o.code, 1);
    EXPECT_TRUE(o.err.contains("not a ZEL Phone backup")) << o.err.toStdString();
    EXPECT_EQ(backup_test::snapshot(user.root()), before);

    // Written after the comparison above, because a new file under the root would change the
    // snapshot. The archive names the log by its path relative to that root.
    user.write("logs/zel-phone.log", "INFO: x\n");
    EXPECT_EQ(run({"export-logs", downloads.filePath("logs.zip")}, user).code, 0);
    EXPECT_TRUE(backup_test::entry_names(downloads.filePath("logs.zip")).contains("logs/zel-phone.log"));
}

TEST(ZelSave, WrongCommandLinesExitWithTwo) {
    test::TempUserData user;
    // run() puts the folder option in front of each of these, so the empty list stands for a call
    // with an option but no command.
    const QList<QStringList> wrong = {{},
                                      {"frobnicate"},
                                      {"backup"},
                                      {"list", "extra"},
                                      {"--bogus", "list"},
                                      {"restore", "x", "y"},
                                      {"--max-size", "zero", "restore", "x"}};
    for (const QStringList& arguments : wrong) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const Outcome o = run(arguments, user);
        EXPECT_EQ(o.code, 2);
        // Exactly one newline means one line of explanation, without the full help text after it.
        EXPECT_EQ(o.err.count('\n'), 1) << o.err.toStdString();
    }
    Outcome help;
    QTextStream out(&help.out), err(&help.err);
    EXPECT_EQ(save_tool::run({"--help"}, out, err), 0);
    EXPECT_TRUE(help.out.contains("export-logs FILE"));
}

TEST(ZelSave, WithoutASaveFolderOptionItTakesTheEnvironmentsAndKeepsTheOtherFolders) {
    test::TempUserData user;
    write_chat("chat_naomi", 3, 1);
    QTemporaryDir downloads;
    // The downloads folder and the environment variable belong to the whole process, so both old
    // values are kept here for the tests that run later.
    const QString previous_downloads = platform::paths::downloads_dir();
    platform::paths::set_downloads_dir(downloads.path());
    const QString asset_root = platform::paths::asset_root();
    const QByteArray previous = qgetenv("ZEL_USER_DATA");
    qputenv("ZEL_USER_DATA", user.root().toUtf8());

    Outcome o;
    // The run() helper would add --user-data-dir, the very option this test leaves out, so the
    // tool is called directly.
    QTextStream out(&o.out), err(&o.err);
    o.code = save_tool::run({"list"}, out, err);

    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing; isNull keeps the two apart, so an unset variable ends up unset again.
    if (previous.isNull())
        qunsetenv("ZEL_USER_DATA");
    else
        qputenv("ZEL_USER_DATA", previous);
    // Read before the next line puts the old folder back, otherwise the check would see the test's
    // own reset and not what the tool left.
    const QString downloads_after = platform::paths::downloads_dir();
    platform::paths::set_downloads_dir(previous_downloads);
    EXPECT_EQ(o.code, 0) << o.err.toStdString();
    EXPECT_TRUE(o.out.contains("chat_naomi")) << o.out.toStdString();
    EXPECT_EQ(platform::paths::asset_root(), asset_root);
    EXPECT_EQ(downloads_after, QDir(downloads.path()).absolutePath());
}

// While another process holds the save, the commands that change it (and a
// backup, which must see it whole) refuse with their own code and change
// nothing; those that only read, and the log export, go on.
TEST(ZelSave, WritingCommandsRefuseWhileTheSaveIsHeld) {
    test::TempUserData user;
    user.write("save_info", "{\n\t\"version\": \"16\"\n}");
    write_chat("alice", 3, 1);
    QTemporaryDir downloads;
    // This backup has to be made before the lock is taken, as a backup is among the commands
    // refused afterwards.
    const QString old_backup = downloads.filePath("old.zelbckp");
    ASSERT_EQ(run({"backup", old_backup}, user).code, 0);
    user.write("logs/zel-phone.log", "INFO: the game runs\n");
    // What a finished restore still has to clear: the reading commands leave
    // it to the game that holds the save, whose own restore it may be.
    user.write(".restore-trash/virtualphone/messenger/chat_old", "{}");

    SaveLock game(user.root());
    ASSERT_EQ(game.acquire(), SaveLock::State::Held);
    // Taken after acquire(), so whatever locking itself may write under the root is already part
    // of the comparison.
    const auto before = backup_test::snapshot(user.root());
    struct Case {
        QStringList arguments;
        int code;
    };
    const Case cases[] = {
        {{"convert"}, SaveLock::IN_USE_EXIT_CODE},
        {{"restore", old_backup}, SaveLock::IN_USE_EXIT_CODE},
        {{"backup", downloads.filePath("new.zelbckp")}, SaveLock::IN_USE_EXIT_CODE},
        {{"check"}, 0},
        {{"list"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Outcome o = run(c.arguments, user);
        EXPECT_EQ(o.code, c.code) << o.err.toStdString();
        if (c.code == SaveLock::IN_USE_EXIT_CODE) {
            EXPECT_TRUE(o.err.contains("close the game first (nothing was changed)")) << o.err.toStdString();
        }
        // Compared after each command, the permitted ones included: check and list must leave the
        // folder as it was too.
        EXPECT_EQ(backup_test::snapshot(user.root()), before);
    }
    EXPECT_FALSE(QFileInfo::exists(downloads.filePath("new.zelbckp")));
    EXPECT_EQ(run({"export-logs", downloads.filePath("logs.zip")}, user).code, 0);
    EXPECT_TRUE(backup_test::entry_names(downloads.filePath("logs.zip")).contains("logs/zel-phone.log"));

    // Once the lock is free, the same convert succeeds and also clears the trash folder that had
    // to stay while the save was held.
    game.release();
    EXPECT_EQ(run({"convert"}, user).code, 0);
    EXPECT_FALSE(QFileInfo::exists(user.root() + "/.restore-trash"));
    // The help spells the code as a digit while the cases above use IN_USE_EXIT_CODE, so a change
    // of the constant has to reach the help text and this line as well.
    EXPECT_TRUE(save_tool::help_text().contains("3  the game (or another zel-save) is using this save"));
}
