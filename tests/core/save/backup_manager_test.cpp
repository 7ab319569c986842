/*
 * Tests backing up a save into a zip archive, restoring it and exporting the logs. A Game writes a
 * small save into a temporary user root and starts the gallery and chat services on it; a
 * BackupManager then packs that tree or replaces it from an archive. Snapshots taken before and
 * after show the central rule: a restore either swaps in the new save as a whole or leaves the old
 * one byte for byte as it was. Several bad archives are made by patching good ones, and disk
 * failures by scripted file steps.
 */
#include <gtest/gtest.h>

#include "core/chat_app/chat_activity.h"
#include "core/settings/user_settings.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <functional>
#include <optional>

#include "core/chat_app/chat_app_global.h"
#include "core/chat_app/chat_data.h"
#include "core/gallery/gallery_global.h"
#include "core/save/backup_manager.h"
#include "core/save/save_version_checker.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "core/save/backup_test_support.h"
#include "core/save/scripted_steps.h"
#include "support/test_support.h"

using backup_test::ArchiveEntry;
using backup_test::entry_names;
using backup_test::snapshot;
using platform::log::Level;
using Error = BackupManager::Error;

namespace {

const QString CHAT_ALICE = QStringLiteral("virtualphone/messenger/chat_alice");
const QString CONTACTS = QStringLiteral("virtualphone/messenger/contacts_list");
const QString GLOBALS = QStringLiteral("virtualphone/messenger/persistent_data");
const QString GALLERY = QStringLiteral("virtualphone/gallery/unlocked_photos");
const QString PROFILE = QStringLiteral("virtualphone/rosedrop/profile_rosedrop-juniper");

// save_to_file takes no folder, so the chat lands in the current user root and a TempUserData must
// already exist. The fatal assertion needs a void function and leaves just this helper; the
// calling test runs on.
void write_chat(const QString& name, int messages) {
    ChatData chat;
    chat.chat_name = name;
    chat.dialogue_file = platform::paths::asset("assets/dialogue/" + name + "_chapter_1.dialogue");
    for (int i = 0; i < messages; ++i)
        chat.append_message(ChatData::MSG_CHARACTER, QStringLiteral("line %1 of %2").arg(i).arg(name));
    ASSERT_TRUE(chat.save_to_file());
}

void write_save(const test::TempUserData& user, const QString& version = QStringLiteral("17")) {
    user.write("save_info", "{\n\t\"version\": \"" + version.toUtf8() + "\"\n}");
    write_chat("alice", 3);
    write_chat("cathryn", 2);
    user.write(GLOBALS, R"({"user_locale":"fr"})");
    user.write(GALLERY,
               R"([{"character":"alice","filepath":"asset://assets/images/Alice01.jpg","timestamp":5,"type":0}])");
    user.write(PROFILE, "{\n\t\"fan_status\": true\n}");
}

// A save and the services that hold it, as the game has them.
struct Game {
    // The save is on disk before the services are built, and gallery comes first because chat_app
    // is given a pointer to it. Both are optionals so that they can be built here and not along
    // with the members, which would be before write_save has run.
    Game() {
        write_save(user);
        gallery.emplace(GalleryGlobal::CatalogueMap{{"asset://assets/images/Alice01.jpg", "alice"}}, 1);
        gallery->start();
        chat_app.emplace(&*gallery);
    }
    BackupManager manager() { return BackupManager(&*chat_app, &*gallery); }
    QString archive(const QString& name) const { return downloads.filePath(name); }
    // The log folder and file are left out, since logging between two snapshots would make equal
    // saves look different.
    QMap<QString, QByteArray> tree() const { return snapshot(user.root(), {"logs", "logs/zel-phone.log"}); }

    // The order of the members matters: user is set up before the constructor body writes to it,
    // and destruction runs backwards, so chat_app goes before the gallery it was given and the
    // temporary root goes last.
    test::TempUserData user;
    QTemporaryDir downloads;
    std::optional<GalleryGlobal> gallery;
    std::optional<ChatAppGlobal> chat_app;
    platform::log::Capture log;
};

QList<ArchiveEntry> good_entries() {
    return {{"save_info", "{\"version\": \"17\"}"},
            {"virtualphone/messenger/chat_zoe", R"({"history":[]})"},
            {"virtualphone/messenger/contacts_list", "[]"}};
}

// Patches every occurrence, which a zip needs because a name or size stands both in the entry's
// local header and in the central directory. from and to must have equal length, or the offsets
// stored in the archive no longer fit.
QByteArray replaced(QByteArray bytes, const QByteArray& from, const QByteArray& to) {
    return bytes.replace(from, to);
}

}  // namespace

TEST(BackupManager, BackupHoldsSaveInfoFirstThenFilesOnlyAndRestoresTheSameTree) {
    Game game;
    game.user.write("virtualphone/messenger/.hidden", "not listed");
    // This snapshot contains .hidden, the archive does not, and a restore replaces the whole
    // virtualphone tree. So the file is gone afterwards and has to be taken out of the expected
    // map.
    const QMap<QString, QByteArray> at_backup = game.tree();
    const QString path = game.archive("ZEL-Phone-backup-20250101-1200.zelbckp");
    ASSERT_TRUE(game.manager().create_backup_zip(path).ok());

    const QStringList names = entry_names(path);
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.first(), "save_info");
    EXPECT_TRUE(names.contains(CHAT_ALICE));
    EXPECT_TRUE(names.contains(PROFILE));
    EXPECT_FALSE(names.contains("virtualphone/messenger/.hidden"));
    for (const QString& name : names)
        EXPECT_FALSE(name.endsWith('/')) << name.toStdString();
    EXPECT_EQ(backup_test::entry_bytes(path, CHAT_ALICE), game.user.read(CHAT_ALICE));

    // Play on: a new chat, another contact list, a lost gallery.
    write_chat("naomi", 4);
    game.user.write(CONTACTS, "[]");
    // Makes the running chat service take over the emptied list, so the check on its state at the
    // end can pass only if the restore reloads it.
    game.chat_app->chats_helper.load_characters_from_file();
    QFile::remove(game.user.path(GALLERY));
    ASSERT_TRUE(game.manager().load_backup_zip(path).ok());

    QMap<QString, QByteArray> restored = game.tree();
    QMap<QString, QByteArray> expected = at_backup;
    expected.remove("virtualphone/messenger/.hidden");
    EXPECT_EQ(restored.keys(), expected.keys());
    EXPECT_EQ(restored, expected);
    EXPECT_FALSE(game.user.exists("virtualphone/messenger/chat_naomi"));
    // The services read the restored files.
    EXPECT_EQ(game.chat_app->read_global("user_locale"), QJsonValue("fr"));
    EXPECT_EQ(game.gallery->state().size(), 1);
    EXPECT_FALSE(game.chat_app->chats_helper.state().isEmpty());
}

TEST(BackupManager, FreshInstallAndMissingSaveInfo) {
    test::TempUserData user;
    QTemporaryDir downloads;
    platform::log::Capture log;
    const QString path = downloads.filePath("b.zelbckp");
    // A manager without services on an empty root must still succeed. save_info is written as an
    // empty entry, which keeps the archive loadable: one without that entry is refused as
    // NotABackup.
    ASSERT_TRUE(BackupManager().create_backup_zip(path).ok());
    EXPECT_EQ(entry_names(path), QStringList{"save_info"});
    EXPECT_EQ(backup_test::entry_bytes(path, "save_info"), QByteArray());
    const QString dir_line =
        "ERROR: dir " + platform::paths::user_path("virtualphone") + "/ is null, aborting adding dir to zip.";
    EXPECT_TRUE(log.texts(platform::log::Stream::Out).contains(dir_line)) << log.texts().join('\n').toStdString();

    // Restored, the empty save_info makes the next start set up a fresh save.
    write_chat("alice", 1);
    ASSERT_TRUE(BackupManager().load_backup_zip(path).ok());
    EXPECT_EQ(user.read("save_info"), QByteArray());
    EXPECT_FALSE(user.exists(CHAT_ALICE));
}

TEST(BackupManager, WriterErrorsAreReturned) {
    test::TempUserData user;
    QTemporaryDir downloads;
    const BackupManager::Result result =
        BackupManager().create_backup_zip(downloads.filePath("no/such/folder/b.zelbckp"));
    EXPECT_EQ(result.error, Error::WriteFailed);
    EXPECT_FALSE(result.detail.isEmpty());
}

// Archives that must be refused whole, leaving the save byte for byte as it was.
TEST(BackupManager, RefusedArchivesChangeNothingOnDisk) {
    // bytes receives the path of a valid backup and returns what to store under file_name, so a
    // case may damage the real thing or ignore it. limits, when set, changes the manager's bounds
    // before the load; left empty, the defaults apply.
    struct Case {
        const char* what;
        QString file_name;
        std::function<QByteArray(const QString& good_path)> bytes;
        Error error;
        std::function<void(core::backup_archive::Limits&)> limits = {};
    };
    const auto with = [](QList<ArchiveEntry> entries) {
        return [entries](const QString& good) {
            const QString path = good + ".tmp";
            backup_test::write_archive(path, entries);
            return backup_test::read_bytes(path);
        };
    };
    QList<ArchiveEntry> duplicates = good_entries();
    // Written under two names and made equal afterwards by patching dupB to dupA, four bytes for
    // four.
    duplicates << ArchiveEntry{"virtualphone/dupA", "1"} << ArchiveEntry{"virtualphone/dupB", "2"};
    QList<ArchiveEntry> bomb = good_entries();
    // 8 << 20 is 8,388,608 spaces, which deflate to a tiny fraction of that. The case sets no
    // limits, so the defaults have to refuse it.
    bomb << ArchiveEntry{"virtualphone/messenger/chat_bomb", QByteArray(8 << 20, ' ')};
    QList<ArchiveEntry> liar = good_entries();
    liar << ArchiveEntry{"virtualphone/messenger/chat_liar", QByteArray(3000, 'x')};
    // For the size bound the three contents take 17, 14 and 2 bytes, 33 together against a limit
    // of 20, so save_info alone would still fit. The .zip case holds an intact backup and fails by
    // its name alone. In the last case both entries are skipped, which leaves no save_info.
    const Case cases[] = {
        {"not a zip at all", "b.zelbckp", [](const QString&) { return QByteArray("just some text\n"); },
         Error::NotABackup},
        {"zero bytes", "b.zelbckp", [](const QString&) { return QByteArray(); }, Error::NotABackup},
        {"a .zip ending", "b.zip", [](const QString& good) { return backup_test::read_bytes(good); }, Error::BadPath},
        {"truncated", "b.zelbckp",
         [](const QString& good) {
             const QByteArray b = backup_test::read_bytes(good);
             // The closing zip record is 22 bytes long when it has no comment. Cutting 30 removes
             // it and the last 8 bytes of the central directory.
             return b.left(b.size() - 30);
         },
         Error::Damaged},
        {"a later entry corrupt", "b.zelbckp",
         [](const QString& good) {
             // The last chat's compressed bytes sit just before the central directory.
             QByteArray b = backup_test::read_bytes(good);
             const qsizetype directory = b.indexOf("PK\x01\x02");
             // XOR with a non-zero value always changes the byte. The headers and the directory
             // stay intact, so the damage shows only when that entry's data is unpacked or
             // checked.
             b[directory - 5] = static_cast<char>(b[directory - 5] ^ 0x5a);
             return b;
         },
         Error::Damaged},
        {"duplicate names", "b.zelbckp",
         [&](const QString& good) { return replaced(with(duplicates)(good), "dupB", "dupA"); }, Error::Damaged},
        {"more entries than allowed", "b.zelbckp", with(good_entries()), Error::TooLarge,
         [](core::backup_archive::Limits& l) { l.max_entries = 2; }},
        {"an end record claiming 65,534 entries", "b.zelbckp",
         [&](const QString& good) {
             QByteArray b = with(good_entries())(good);
             // Without a comment the end record takes the last 22 bytes. At its offsets 8 and 10
             // stand the entry counts for this disk and in total; fe ff, low byte first, is
             // 65,534, one less than the value reserved for Zip64. The three real entries are far
             // below the limit of 1000, so the claim alone must lead to refusal.
             const qsizetype end = b.size() - 22;
             for (const qsizetype at : {end + 8, end + 10}) {
                 b[at] = '\xfe';
                 b[at + 1] = '\xff';
             }
             return b;
         },
         Error::TooLarge, [](core::backup_archive::Limits& l) { l.max_entries = 1000; }},
        {"past the size bound", "b.zelbckp", with(good_entries()), Error::TooLarge,
         [](core::backup_archive::Limits& l) { l.max_total_bytes = 20; }},
        {"a decompression bomb", "b.zelbckp", with(bomb), Error::TooLarge},
        {"an entry larger than it claims", "b.zelbckp",
         [&](const QString& good) {
             // 3000 = 0x0bb8 as the stored size in both headers; claim 0x0ab8.
             return replaced(with(liar)(good), QByteArray("\xb8\x0b\x00\x00", 4), QByteArray("\xb8\x0a\x00\x00", 4));
         },
         Error::Damaged},
        {"a name that is both a file and a folder", "b.zelbckp",
         with({{"save_info", "{}"}, {"virtualphone/messenger", "x"}, {"virtualphone/messenger/chat_a", "{}"}}),
         Error::Damaged},
        {"no save_info", "b.zelbckp", with({{"virtualphone/messenger/contacts_list", "[]"}}), Error::NotABackup},
        {"every entry skipped", "b.zelbckp", with({{"../save_info", "{}"}, {"/etc/x", "y"}}), Error::NotABackup},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game game;
        const QString good = game.archive("good.zelbckp");
        write_chat("polly", 40);
        ASSERT_TRUE(game.manager().create_backup_zip(good).ok());
        const QString path = game.archive(c.file_name);
        backup_test::write_bytes(path, c.bytes(good));
        const QMap<QString, QByteArray> before = game.tree();
        BackupManager manager = game.manager();
        if (c.limits)
            c.limits(manager.limits);
        // Drops what building and packing logged, so the error found below must come from the
        // load.
        game.log.clear();
        const BackupManager::Result result = manager.load_backup_zip(path);
        EXPECT_EQ(result.error, c.error) << result.detail.toStdString();
        EXPECT_EQ(game.tree(), before);
        EXPECT_TRUE(game.log.has_fragment(Level::Error, "backup ")) << game.log.texts().join('\n').toStdString();
    }
}

// Entries that may never be written are left out with a WARNING; the rest of
// the archive is restored and nothing lands outside the save.
TEST(BackupManager, UnsafeEntriesAreSkippedAndNeverWritten) {
    Game game;
    QTemporaryDir outside;
    const QString escape = QDir(game.user.root()).relativeFilePath(outside.filePath("escaped"));
    QList<ArchiveEntry> entries = good_entries();
    // The octal modes mark a symbolic link (0120777) and a character device (0020644). Together
    // with the path, backslash, NUL, folder and custom_translations cases, eight entries join the
    // good ones, and eight warnings are expected.
    entries << ArchiveEntry{("virtualphone/" + escape).toUtf8(), "climbed out"}
            << ArchiveEntry{outside.filePath("absolute").toUtf8(), "absolute"}
            << ArchiveEntry{"virtualphone\\messenger\\chat_back", "backslash"}
            << ArchiveEntry{"virtualphone/messenger/chat_nulXevil", "nul"}
            << ArchiveEntry{"virtualphone/messenger/chat_link", "/etc/passwd", 0120777}
            << ArchiveEntry{"virtualphone/messenger/chat_dev", "", 0020644}
            << ArchiveEntry{"virtualphone/messenger/", ""} << ArchiveEntry{"custom_translations/fr.po", "msgid \"\""};
    const QString path = game.archive("b.zelbckp");
    ASSERT_TRUE(backup_test::write_archive(path, entries));
    // The NUL goes in after writing, nine bytes for nine. The explicit length keeps it; without
    // one QByteArray would stop at the NUL and the archive would get shorter.
    backup_test::write_bytes(path, replaced(backup_test::read_bytes(path), "chat_nulX", QByteArray("chat_nul\0", 9)));

    ASSERT_TRUE(game.manager().load_backup_zip(path).ok());
    EXPECT_TRUE(game.user.exists("virtualphone/messenger/chat_zoe"));
    EXPECT_FALSE(game.user.exists(CHAT_ALICE));
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
    EXPECT_FALSE(game.user.exists("custom_translations"));
    // System makes QDir list device files and broken links too, which Files alone would pass over.
    const QStringList files = QDir(game.user.path("virtualphone/messenger")).entryList(QDir::Files | QDir::System);
    EXPECT_EQ(files, (QStringList{"chat_zoe", "contacts_list"}));
    const QStringList warnings = game.log.texts(platform::log::Stream::Err).filter("WARNING: backup entry");
    EXPECT_EQ(warnings.size(), 8) << warnings.join('\n').toStdString();
    EXPECT_TRUE(game.log.contains("file content is null when trying to load file " +
                                  game.user.path("virtualphone/messenger/") + " from backup!"));
}

TEST(BackupManager, WriteFailuresAndAFailedSwapKeepTheOldSave) {
    struct Case {
        const char* what;
        QString failing_step;
    };
    // The texts follow the order of a restore: unpack into staging, move the old tree aside, move
    // the new virtualphone in, then save_info. The later the failure, the more has to be put back;
    // in the last case the new tree is already in place.
    const Case cases[] = {
        {"the disk fills up while unpacking", "write "},
        {"the old save cannot be moved aside", "/virtualphone -> "},
        {"the new save cannot be moved in", "/.restore-staging/virtualphone -> "},
        {"the second half of the new save cannot be moved in", "/.restore-staging/save_info -> "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game game;
        write_chat("polly", 60);
        const QString path = game.archive("b.zelbckp");
        ASSERT_TRUE(game.manager().create_backup_zip(path).ok());
        // The current save now differs from the archive in a chat and in the version, so a restore
        // that half succeeds cannot pass for an untouched save.
        write_chat("naomi", 2);
        game.user.write("save_info", "{\n\t\"version\": \"16\"\n}");
        const QMap<QString, QByteArray> before = game.tree();
        backup_test::ScriptedSteps steps;
        steps.target_text = c.failing_step;
        BackupManager manager = game.manager();
        manager.file_steps = &steps;
        EXPECT_EQ(manager.load_backup_zip(path).error, Error::WriteFailed);
        // An empty text shows that the step was reached and made to fail. If the paths change and
        // nothing matches, this check tells that apart from a failing rollback.
        EXPECT_TRUE(steps.target_text.isEmpty()) << "no such step";
        EXPECT_EQ(game.tree(), before);
    }
}

TEST(BackupManager, ReadOnlySaveFolderRefusesTheRestore) {
    Game game;
    const QString path = game.archive("b.zelbckp");
    ASSERT_TRUE(game.manager().create_backup_zip(path).ok());
    const QMap<QString, QByteArray> before = game.tree();
    QFile::setPermissions(game.user.root(), QFile::ReadOwner | QFile::ExeOwner);
    // Some accounts, such as root, write regardless of permissions, and then the refusal cannot be
    // provoked. The rights are given back before the skip because GTEST_SKIP returns at once.
    if (QDir().mkdir(game.user.path("probe"))) {
        QDir().rmdir(game.user.path("probe"));
        QFile::setPermissions(game.user.root(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    }
    // A fatal assertion here would return with the folder still read-only, and the temporary root
    // could then not be emptied.
    EXPECT_EQ(game.manager().load_backup_zip(path).error, Error::WriteFailed);
    QFile::setPermissions(game.user.root(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(game.tree(), before);
}

TEST(BackupManager, ARestoreCutOffMidwayIsUndoneNextTime) {
    Game game;
    const QMap<QString, QByteArray> before = game.tree();
    // As a crash leaves it: the old tree moved aside, half of the new one in.
    const QString previous = game.user.path(BackupManager::PREVIOUS_DIR);
    QDir().mkpath(previous);
    // .originals lists what the save consisted of, one name per line. Here save_info is listed but
    // was not moved yet, so recovery must bring virtualphone back, drop the new half and leave
    // save_info as it is.
    game.user.write(BackupManager::PREVIOUS_DIR + "/.originals", "virtualphone\nsave_info");
    ASSERT_TRUE(QDir().rename(game.user.path("virtualphone"), previous + "/virtualphone"));
    game.user.write("virtualphone/messenger/chat_new", "{}");
    BackupManager::recover_interrupted_restore();
    EXPECT_EQ(game.tree(), before);
    EXPECT_TRUE(game.log.has_fragment(Level::Warning, "an earlier restore was cut off"));
}

TEST(BackupManager, BackupOfAnOlderSaveIsConvertedAtTheNextStart) {
    Game game;
    game.user.write("save_info", "{\n\t\"version\": \"12\"\n}");
    const QString path = game.archive("old.zelbckp");
    ASSERT_TRUE(game.manager().create_backup_zip(path).ok());
    // Set to another version, so CONVERT can only result from the 12 in the restored file.
    game.user.write("save_info", "{\n\t\"version\": \"17\"\n}");
    ASSERT_TRUE(game.manager().load_backup_zip(path).ok());
    SaveVersionChecker checker(*game.chat_app, *game.gallery);
    EXPECT_EQ(checker.check(), SaveVersionChecker::Status::CONVERT);
}

TEST(BackupManager, LogExportHoldsAFreshBackupAndTheLogs) {
    Game game;
    game.user.write("logs/zel-phone.log", "INFO: hello\n");
    const QString path = game.archive("ZEL-Phone-logs-20250101-1200.zip");
    ASSERT_TRUE(game.manager().create_logs_zip(path).ok());
    QStringList names = entry_names(path);
    // Entry order is not part of the expectation here, unlike in the backup inside, where
    // save_info comes first.
    names.sort();
    EXPECT_EQ(names, (QStringList{"logs/backup.zelbckp", "logs/zel-phone.log"}));
    EXPECT_EQ(entry_names(game.user.path("logs/backup.zelbckp")).first(), "save_info");
}

TEST(BackupManager, NewestBackupByItsDateStamp) {
    struct Case {
        QStringList files;
        QString proposed;
    };
    // The stamp decides: 20240315-0800 beats 20240101-1200 because the date counts before the
    // hour. Text in front of the name is accepted, but dashes within the date or a further .zip
    // ending rule a file out, and with no candidate left the result is empty.
    const Case cases[] = {
        {{"ZEL-Phone-backup-20240101-1200.zelbckp", "ZEL-Phone-backup-20240315-0800.zelbckp"},
         "ZEL-Phone-backup-20240315-0800.zelbckp"},
        {{"ZEL-Phone-backup-2024-03-15.zelbckp", "ZEL-Phone-backup-20240315-0800.zelbckp.zip"}, ""},
        {{"copy of ZEL-Phone-backup-20250101-0000.zelbckp", "ZEL-Phone-backup-20240101-0000.zelbckp"},
         "copy of ZEL-Phone-backup-20250101-0000.zelbckp"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.join(", ").toStdString());
        QTemporaryDir dir;
        for (const QString& file : c.files)
            backup_test::write_bytes(dir.filePath(file), "x");
        EXPECT_EQ(BackupManager::newest_backup_name(dir.path()), c.proposed);
    }
    EXPECT_EQ(BackupManager::newest_backup_name("/no/such/dir"), "");
    EXPECT_TRUE(BackupManager::backup_name_pattern().match(BackupManager::proposed_backup_name()).hasMatch());
    EXPECT_TRUE(BackupManager::proposed_logs_name().startsWith("ZEL-Phone-logs-"));
}

// The player's settings and the contacts screen's summaries travel with the
// save: a restore brings back the chat speed as it was at the backup.
TEST(BackupManager, TheBackupTakesTheSettingsAlong) {
    Game game;
    core::user_settings::set_chat_speed(core::user_settings::ChatSpeed::FAST);
    core::chat_activity::note_left("alice", core::chat_activity::LastMessage{"See you!", "See you!", "Alice"}, true);
    const QString path = game.archive("ZEL-Phone-backup-20250101-1300.zelbckp");
    ASSERT_TRUE(game.manager().create_backup_zip(path).ok());
    const QStringList names = entry_names(path);
    EXPECT_TRUE(names.contains(core::user_settings::FILE_NAME));
    EXPECT_TRUE(names.contains(core::chat_activity::FILE_NAME));

    // A different speed than at the backup; FAST afterwards proves that the setting comes from the
    // restored file and not from a value kept in memory.
    core::user_settings::set_chat_speed(core::user_settings::ChatSpeed::SLOW);
    ASSERT_TRUE(game.manager().load_backup_zip(path).ok());
    EXPECT_EQ(core::user_settings::chat_speed(), core::user_settings::ChatSpeed::FAST);
}
