#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "archive/backup_archive.h"
#include "archive/zip_module.h"
#include "core/save/archives.h"
#include "core/save/backup_manager.h"
#include "core/save/backup_test_support.h"
#include "platform/log.h"
#include "platform/module_loader.h"
#include "support/test_support.h"

using Error = BackupManager::Error;
using platform::log::Stream;

namespace {

// The test programs link the archive code; these tests take the game's way
// to it, through the module, and give the linked code back at the end.
struct ThroughTheModule {
    explicit ThroughTheModule(platform::ModuleLoader* loader = nullptr) {
        core::archives::set(nullptr);
        core::archives::set_loader(loader);
    }
    ~ThroughTheModule() {
        core::archives::set_loader(nullptr);
        core::archives::set(&archive::zip_module());
    }
    ThroughTheModule(const ThroughTheModule&) = delete;
    ThroughTheModule& operator=(const ThroughTheModule&) = delete;
};

void write_save(const test::TempUserData& user) {
    user.write("save_info", "{\n\t\"version\": \"17\"\n}");
    user.write("virtualphone/messenger/contacts_list", "[]");
    user.write("virtualphone/messenger/chat_alice", R"({"history":[]})");
}

}  // namespace

// A game installed without its backup module says so once, and every archive
// job then fails as unavailable: no archive, no partial file, the save as it was.
TEST(BackupModule, WithoutItNothingIsWrittenOrRestoredAndTheFailureSaysWhy) {
    test::TempUserData user;
    write_save(user);
    QTemporaryDir downloads;
    const QString good = downloads.filePath("good.zelbckp");
    ASSERT_TRUE(BackupManager().create_backup_zip(good).ok());
    const auto before = backup_test::snapshot(user.root(), {"logs"});

    platform::ModuleLoader missing(QStringLiteral("backup"), QStringLiteral("libzel-none.so"),
                                   platform::archive_api::ENTRY, QStringLiteral("backups cannot be made or loaded"));
    ThroughTheModule module(&missing);
    platform::log::Capture log;
    BackupManager manager;
    const QString made = downloads.filePath("new.zelbckp");
    EXPECT_EQ(manager.create_backup_zip(made).error, Error::Unavailable);
    EXPECT_EQ(manager.create_logs_zip(downloads.filePath("logs.zip")).error, Error::Unavailable);
    EXPECT_EQ(manager.check_backup(good).error, Error::Unavailable);
    const BackupManager::Result restored = manager.load_backup_zip(good);
    EXPECT_EQ(restored.error, Error::Unavailable);
    EXPECT_EQ(restored.detail, "the backup module cannot be loaded");
    BackupManager::release_thread_state();
    EXPECT_EQ(core::archives::loaded(), nullptr);

    EXPECT_EQ(QDir(downloads.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"good.zelbckp"});
    EXPECT_EQ(backup_test::snapshot(user.root(), {"logs"}), before);
    // Said once, however often the module is asked for.
    const QStringList errors = log.texts(Stream::Err);
    ASSERT_EQ(errors.size(), 2) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors[0].startsWith("ERROR: the backup module /")) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].endsWith("/libzel-none.so is missing; backups cannot be made or loaded"))
        << errors[0].toStdString();
    EXPECT_EQ(errors[1],
              "ERROR: backup " + good + " not loaded: the backup module cannot be loaded; the save is unchanged");
}

// The game's own module, from the build tree as from an installed game:
// what it writes the linked code reads, and it restores what it wrote.
TEST(BackupModule, TheGamesModuleWritesAndRestoresBackups) {
    test::TempUserData user;
    write_save(user);
    QTemporaryDir downloads;
    const auto saved = backup_test::snapshot(user.root(), {"logs"});
    ThroughTheModule module;
    platform::log::Capture log;
    const QString path = downloads.filePath("b.zelbckp");
    ASSERT_TRUE(BackupManager().create_backup_zip(path).ok());
    ASSERT_NE(core::archives::loaded(), nullptr);
    // The module's own copy of the code, not the one linked into the tests.
    EXPECT_NE(core::archives::loaded(), &archive::zip_module());
    EXPECT_TRUE(archive::inspect_file(path, {}).ok());

    user.write("virtualphone/messenger/chat_alice", "changed");
    ASSERT_TRUE(BackupManager().load_backup_zip(path).ok());
    BackupManager::release_thread_state();
    EXPECT_EQ(backup_test::snapshot(user.root(), {"logs"}), saved);
    const QStringList out = log.texts(Stream::Out);
    ASSERT_FALSE(out.isEmpty());
    EXPECT_TRUE(out[0].startsWith("INFO: backup module at ")) << out[0].toStdString();
    EXPECT_TRUE(out[0].endsWith("/zel-phone/libzel-archive.so")) << out[0].toStdString();
    EXPECT_TRUE(log.texts(Stream::Err).isEmpty()) << log.texts(Stream::Err).join('\n').toStdString();
}
