#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/chat_app/chat_app_global.h"
#include "core/gallery/gallery_global.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/scene_tree.h"
#include "support/test_support.h"
#include "ui/chat_app/chat_app_contacts.h"
#include "ui/chat_app/chat_app_dm.h"
#include "ui/gallery/gallery.h"
#include "ui/gallery/gallery_item.h"
#include "ui/rosedrop/creator_profile.h"
#include "ui/rosedrop/rosedrop_dm.h"
#include "ui/reset/reset_scene.h"
#include "ui/rosedrop/rosedrop_home.h"
#include "ui/locale/locale_launcher.h"
#include "ui/locale/locale_select.h"
#include "ui/settings/settings_app.h"
#include "ui/shell/credits.h"
#include "ui/scene_paths.h"
#include "ui/shell/home_app_icon.h"
#include "ui/shell/main_game.h"
#include "ui/shell/phone_background_image.h"
#include "../ui_test_helpers.h"

namespace {

// The game's routes as the program gives them, on services of the test's own.
class GameRoutesTest : public ::testing::Test {
protected:
    template <typename T>
    bool opens(const QString& path, const std::any& args = {}) {
        if (!navigator.open(path, args))
            return false;
        const bool right = qobject_cast<T*>(tree.pending_screen()) != nullptr;
        QApplication::processEvents();
        return right;
    }

    test::TempUserData data;
    test::FakePlayers players;
    test::ScreenServices world;
    GalleryGlobal& store = world.gallery;
    ChatAppGlobal& global = world.global;
    platform::SceneTree tree;
    test::GameNavigator navigator{world.services, tree};
};

TEST_F(GameRoutesTest, EveryScenePathLeadsToItsScreen) {
    EXPECT_TRUE(opens<main_game>(ui::scene_paths::MAIN_GAME));
    EXPECT_TRUE(opens<chat_app_contacts>(ui::scene_paths::CHAT_APP_CONTACTS));
    EXPECT_TRUE(opens<Gallery>(ui::scene_paths::GALLERY));
    EXPECT_TRUE(opens<RosedropHome>(ui::scene_paths::ROSEDROP_HOME));
    EXPECT_TRUE(opens<ResetScene>(ui::scene_paths::RESET));
    EXPECT_TRUE(opens<SettingsApp>(ui::scene_paths::SETTINGS));
    EXPECT_TRUE(opens<Credits>(ui::scene_paths::CREDITS));
    // The conversation is opened on the chat handed over, which comes to the top of the list.
    const QString rachel_script = global.chats_helper.get_character("rachel")->value("dialogue").toString();
    EXPECT_TRUE(opens<ChatAppDM>(ui::scene_paths::CHAT_APP_DM, ui::scene_paths::Chat{"rachel", rachel_script}));
    EXPECT_EQ(global.chats_helper.state().value(0).value("name").toString(), "rachel");
    // Without a creator to show, a profile or creator chat path opens the app's home.
    EXPECT_TRUE(opens<RosedropHome>(ui::scene_paths::ROSEDROP_CREATOR_PROFILE));
    EXPECT_TRUE(opens<RosedropHome>(ui::scene_paths::ROSEDROP_DM));
    global.unlock_character("rosedrop-juniper");
    EXPECT_TRUE(opens<CreatorProfile>(ui::scene_paths::ROSEDROP_CREATOR_PROFILE));
    EXPECT_TRUE(opens<RosedropDM>(ui::scene_paths::ROSEDROP_DM));

    platform::log::Capture log;
    EXPECT_FALSE(navigator.open("asset://scenes/nowhere"));
    EXPECT_EQ(log.texts(platform::log::Stream::Err), QStringList{"ERROR: no screen at asset://scenes/nowhere"});
    // A conversation has nothing to show without its chat.
    log.clear();
    EXPECT_FALSE(navigator.open(ui::scene_paths::CHAT_APP_DM));
    EXPECT_EQ(log.texts(platform::log::Stream::Err),
              QStringList{"ERROR: no screen at asset://scenes/chat_app/chat_app_dm"});
    EXPECT_EQ(tree.pending_screen(), nullptr);
}

template <typename T>
bool is_a(QWidget* screen) {
    return qobject_cast<T*>(screen) != nullptr;
}

// Every icon of the home screen, pressed on the screens as the program
// registers them, opens its app's screen; an icon left out of the table fails.
TEST_F(GameRoutesTest, EveryHomeIconOpensItsScreen) {
    global.unlock_character("rosedrop-juniper");  // the creator app opens
    const std::pair<const char*, bool (*)(QWidget*)> icons[] = {
        {"MessengerButton", &is_a<chat_app_contacts>},
        {"GalleryButton", &is_a<Gallery>},
        {"CreatorAppButton", &is_a<RosedropHome>},
        {"SettingsButton", &is_a<SettingsApp>},
        {"ResetButton", &is_a<ResetScene>},
        {"CreditsButton", &is_a<Credits>},
        // Not screens: the community link goes to the browser, exit ends the game.
        {"CommunityButton", nullptr},
        {"ExitButton", nullptr},
    };
    QStringList known;
    for (const auto& [icon, opened] : icons) {
        known << icon;
        if (!opened)
            continue;
        SCOPED_TRACE(icon);
        auto* home = new main_game(world.services);
        tree.change_screen(home);
        QApplication::processEvents();
        home->findChild<HomeAppIcon*>(icon)->click();
        EXPECT_TRUE(opened(tree.pending_screen()));
        QApplication::processEvents();
    }
    auto* home = new main_game(world.services);
    tree.change_screen(home);
    QApplication::processEvents();
    for (const HomeAppIcon* icon : home->findChildren<HomeAppIcon*>())
        EXPECT_TRUE(known.contains(icon->objectName())) << icon->objectName().toStdString() << " has no case";

    // The language launcher opens the picker above the screen.
    home->findChild<locale_launcher*>()->click();
    ASSERT_NE(locale_select::open_picker(), nullptr);
    EXPECT_TRUE(tree.overlays().contains(locale_select::open_picker()));
    delete locale_select::open_picker();
}

// The creator app stays closed until a creator is found, and says why.
TEST_F(GameRoutesTest, AClosedCreatorAppSaysWhy) {
    auto* home = new main_game(world.services);
    tree.change_screen(home);
    QApplication::processEvents();
    home->findChild<HomeAppIcon*>("CreatorAppButton")->click();
    EXPECT_EQ(tree.pending_screen(), nullptr);
    ASSERT_NE(home->toast(), nullptr);
    EXPECT_FALSE(home->toast()->isHidden());
    EXPECT_FALSE(home->toast()->text().isEmpty());
}

TEST_F(GameRoutesTest, APictureSetAsBackgroundInTheGalleryShowsOnTheHomeScreen) {
    const QString picture = platform::paths::asset("assets/images/chat/cathryn_latte.jpg");
    store.unlock_media(picture, "cathryn", GalleryMediaType::IMAGE);
    tree.show();  // tiles are made once the gallery is drawn
    ASSERT_TRUE(navigator.open(ui::scene_paths::GALLERY));
    QApplication::processEvents();
    auto* gallery = qobject_cast<Gallery*>(tree.current_screen());
    ASSERT_NE(gallery, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !gallery->tiles().isEmpty(); }));
    auto* tile = qobject_cast<GalleryItemImg*>(gallery->tiles().first());
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile, Qt::RightButton);
    tile->background_button()->click();

    gallery->findChild<QPushButton*>("BackButton")->click();
    QApplication::processEvents();
    auto* home = qobject_cast<main_game*>(tree.current_screen());
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->findChild<phone_background_image*>()->picture_path(), picture);
}

}  // namespace
