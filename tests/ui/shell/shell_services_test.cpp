/*
 * Runs the lock screen against real gallery and chat globals joined through the process-wide
 * shell_services hooks, with a temporary user data folder as the save. Both tests copy the hooks,
 * reset them, connect their own globals and put the copy back at the end, so that other tests in
 * the process find the hooks as they were. A case is chosen by writing save_info before
 * start_up(). The outcome is read from the screen's flags, its child widgets, the log and the
 * files left behind.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>

#include "core/chat_app/chat_app_global.h"
#include "core/gallery/gallery_global.h"
#include "core/save/backup_test_support.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "support/test_support.h"
#include "ui/shell/main_game.h"
#include "ui/shell/phone_background_image.h"
#include "ui/shell/shell_services.h"
#include "ui/shell/start_zel_phone.h"

TEST(ShellServices, TheStartScreenChecksTheRealSaveAndReadsTheRealGlobals) {
    test::TempUserData user;
    const shell_services::Hooks saved = shell_services::hooks();
    shell_services::hooks() = {};
    {
        // The globals and the screens live in this inner block, so they are destroyed before the
        // saved hooks return. The gallery comes first because chat_app is given its address and
        // must not outlive it.
        GalleryGlobal gallery;
        ChatAppGlobal chat_app(&gallery);
        shell_services::connect_services(chat_app, gallery);
        platform::log::Capture log;
        {
            start_zel_phone start([] { return new main_game; });
            start.start_up();
            EXPECT_FALSE(start.is_refused());
        }
        EXPECT_TRUE(log.contains("INFO: no save found; overwriting."));
        // The whole object is compared, so a second key in a fresh save_info would fail the test,
        // and so would 17 stored as a number.
        EXPECT_EQ(QJsonDocument::fromJson(user.read("save_info")).object(), (QJsonObject{{"version", "17"}}));
        // the fresh save emptied the globals; the home screen's wallpaper sets its key again
        main_game home;
        // Two checks, because a key that is set to null has to be told apart from a key that is
        // not set.
        EXPECT_TRUE(chat_app.global_exists(phone_background_image::GLOBAL_KEY));
        EXPECT_TRUE(chat_app.read_global(phone_background_image::GLOBAL_KEY).isNull());

        // 99 is above the current 17, so the save is refused and the unlock slider hidden.
        // isHidden() reports the widget's own hide state and works without the screen being shown,
        // where isVisible() would be false either way.
        user.write("save_info", R"({"version": "99"})");
        start_zel_phone refused([] { return new main_game; });
        refused.start_up();
        EXPECT_TRUE(refused.is_refused());
        EXPECT_TRUE(refused.findChild<QSlider*>("UnlockPhone")->isHidden());

        // One below 17, so this save is converted and its file rewritten. It replaces the refused
        // save in the same folder.
        user.write("save_info", R"({"version": "16"})");
        start_zel_phone converted([] { return new main_game; });
        converted.start_up();
        EXPECT_FALSE(converted.is_refused());
        EXPECT_TRUE(log.contains("INFO: converting save version 16 to version 17"));
        EXPECT_EQ(QJsonDocument::fromJson(user.read("save_info")).object().value("version"), QJsonValue("17"));
    }
    shell_services::hooks() = saved;
}

// A damaged save_info: the phone stays locked with two ways on, and a new
// save is only set up once the old one is safely in a backup.
TEST(ShellServices, ADamagedSaveIsBackedUpBeforeANewOneIsSetUp) {
    for (const bool downloads_writable : {false, true}) {
        SCOPED_TRACE(downloads_writable ? "backup written" : "backup impossible");
        test::TempUserData user;
        QTemporaryDir downloads;
        const QString previous_downloads = platform::paths::downloads_dir();
        // A folder below a file can never be created.
        backup_test::write_bytes(downloads.filePath("file"), "x");
        platform::paths::set_downloads_dir(downloads_writable ? downloads.path() : downloads.filePath("file/sub"));
        const shell_services::Hooks saved = shell_services::hooks();
        shell_services::hooks() = {};
        {
            // The version is the current one but the closing brace is missing, so it is the broken
            // JSON that makes this save damaged, not its version.
            user.write("save_info", R"({"version": "17")");
            user.write("virtualphone/messenger/chat_alice", R"({"history":[]})");
            GalleryGlobal gallery;
            ChatAppGlobal chat_app(&gallery);
            shell_services::connect_services(chat_app, gallery);
            platform::log::Capture log;
            start_zel_phone start([] { return new main_game; });
            start.start_up();
            EXPECT_TRUE(start.is_damaged());
            EXPECT_TRUE(start.findChild<QSlider*>("UnlockPhone")->isHidden());
            EXPECT_FALSE(start.findChild<QPushButton*>("LoadBackupButton")->isHidden());
            // Taken after start_up() and before the click, so the later comparison covers only
            // what the button does.
            const auto before = backup_test::snapshot(user.root(), {"logs", "logs/zel-phone.log"});

            // click() runs the connected slots before it returns and no event loop turns before
            // the message is read, so the backup and the new save must both be finished inside the
            // click.
            start.findChild<QPushButton*>("NewSaveButton")->click();
            const QString message = start.findChild<QLabel*>("Message")->text();
            if (!downloads_writable) {
                EXPECT_TRUE(start.is_refused());
                EXPECT_TRUE(message.contains("nothing was changed")) << message.toStdString();
                EXPECT_EQ(backup_test::snapshot(user.root(), {"logs", "logs/zel-phone.log"}), before);
            } else {
                EXPECT_FALSE(start.is_refused());
                EXPECT_FALSE(start.findChild<QSlider*>("UnlockPhone")->isHidden());
                const QStringList backups = QDir(downloads.path()).entryList({"ZEL-Phone-backup-*.zelbckp"});
                ASSERT_EQ(backups.size(), 1);
                EXPECT_TRUE(message.contains(downloads.filePath(backups[0]))) << message.toStdString();
                const QString backup = downloads.filePath(backups[0]);
                // The backup has to hold the damaged bytes exactly as they were, still without the
                // brace, not a repaired version of them.
                EXPECT_EQ(backup_test::entry_bytes(backup, "save_info"), QByteArray(R"({"version": "17")"));
                EXPECT_TRUE(backup_test::entry_names(backup).contains("virtualphone/messenger/chat_alice"));
                EXPECT_EQ(QJsonDocument::fromJson(user.read("save_info")).object(), (QJsonObject{{"version", "17"}}));
                // The old chat is in the backup but gone from the user data, so the new save
                // starts without it.
                EXPECT_FALSE(user.exists("virtualphone/messenger/chat_alice"));
            }
        }
        shell_services::hooks() = saved;
        platform::paths::set_downloads_dir(previous_downloads);
    }
}
