#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSlider>

#include "core/chat_app/chat_app_global.h"
#include "core/gallery/gallery_global.h"
#include "platform/log.h"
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
        EXPECT_EQ(QJsonDocument::fromJson(user.read("save_info")).object(), (QJsonObject{{"version", "17"}}));
        // the fresh save emptied the globals; the home screen's wallpaper sets its key again
        main_game home;
        EXPECT_TRUE(chat_app.global_exists(phone_background_image::GLOBAL_KEY));
        EXPECT_TRUE(chat_app.read_global(phone_background_image::GLOBAL_KEY).isNull());

        user.write("save_info", R"({"version": "99"})");
        start_zel_phone refused([] { return new main_game; });
        refused.start_up();
        EXPECT_TRUE(refused.is_refused());
        EXPECT_TRUE(refused.findChild<QSlider*>("UnlockPhone")->isHidden());

        user.write("save_info", R"({"version": "16"})");
        start_zel_phone converted([] { return new main_game; });
        converted.start_up();
        EXPECT_FALSE(converted.is_refused());
        EXPECT_TRUE(log.contains("INFO: converting save version 16 to version 17"));
        EXPECT_EQ(QJsonDocument::fromJson(user.read("save_info")).object().value("version"), QJsonValue("17"));
    }
    shell_services::hooks() = saved;
}
