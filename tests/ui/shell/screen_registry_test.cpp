/*
 * Checks that scene paths and home icons lead to the right screens once the game has registered
 * them. The fixture points the process-wide services and hooks at its own objects, registers the
 * screens and withdraws it all again at the end. A screen change is queued first and takes effect
 * when events are processed, so the tests read pending_screen() before that and current_screen()
 * after it.
 */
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
#include "ui/gallery/gallery_services.h"
#include "ui/rosedrop/creator_profile.h"
#include "ui/rosedrop/rosedrop_dm.h"
#include "ui/rosedrop/rosedrop_home.h"
#include "ui/scene_paths.h"
#include "ui/shell/home_app_icon.h"
#include "ui/shell/main_game.h"
#include "ui/shell/phone_background_image.h"
#include "ui/shell/screen_registry.h"
#include "ui/shell/shell_services.h"
#include "../ui_test_helpers.h"

namespace {

// The game's screens registered as the program registers them, on services
// of the test's own; the registrations are taken back afterwards so other
// tests see none.
class ScreenRegistryTest : public ::testing::Test {
protected:
    // The old hooks are copied before the body replaces them. The new ones capture this fixture,
    // so they must not outlive it.
    ScreenRegistryTest() : saved_hooks(shell_services::hooks()) {
        ChatAppDM::set_services({&global, &store});
        gallery_services::set({&global, &store});
        shell_services::hooks() = {};
        shell_services::hooks().contacts = [this] { return global.chats_helper.state(); };
        shell_services::hooks().init_global = [this](const QString& key, const QJsonValue& value) {
            global.init_global(key, value);
        };
        shell_services::hooks().read_global = [this](const QString& key) { return global.read_global(key); };
        screen_registry::register_game_screens();
    }
    // The body runs before the members are destroyed, so the services and hooks are withdrawn
    // while global and store still exist.
    ~ScreenRegistryTest() override {
        for (const QString& path : PATHS)
            platform::SceneTree::register_screen(path, {});
        for (auto app : {main_game::App::Messenger, main_game::App::Gallery, main_game::App::CreatorApp})
            main_game::set_screen_factory(app, {});
        chat_app_contacts::set_conversation_opener({});
        shell_services::hooks() = saved_hooks;
        gallery_services::set({});
        ChatAppDM::set_services({});
    }

    // The type is checked before events are processed, because the screen is no longer pending
    // afterwards. The cast gives null both for a missing screen and for one of another type, so
    // either counts as a failure.
    template <typename T>
    bool opens(const QString& path) {
        if (!tree.change_screen_to(path))
            return false;
        const bool right = qobject_cast<T*>(tree.pending_screen()) != nullptr;
        QApplication::processEvents();
        return right;
    }

    // The destructor withdraws exactly these paths; one left out here would stay registered for
    // later tests.
    const QStringList PATHS = {
        ui::scenes::MAIN_GAME,     ui::scenes::CHAT_APP_CONTACTS,        ui::scenes::GALLERY,
        ui::scenes::ROSEDROP_HOME, ui::scenes::ROSEDROP_CREATOR_PROFILE, ui::scenes::ROSEDROP_DM};
    shell_services::Hooks saved_hooks;
    test::TempUserData data;
    test::FakePlayers players;
    // The order of these members matters: global takes the address of store, and tree comes last
    // so that it is destroyed first, while the services its screens may use still exist.
    GalleryGlobal store{{}, 0};
    ChatAppGlobal global{&store};
    platform::SceneTree tree;
};

TEST_F(ScreenRegistryTest, EveryScenePathLeadsToItsScreen) {
    EXPECT_TRUE(opens<main_game>(ui::scenes::MAIN_GAME));
    EXPECT_TRUE(opens<chat_app_contacts>(ui::scenes::CHAT_APP_CONTACTS));
    EXPECT_TRUE(opens<Gallery>(ui::scenes::GALLERY));
    EXPECT_TRUE(opens<rosedrop_home>(ui::scenes::ROSEDROP_HOME));
    // Without a creator to show, a profile or creator chat path opens the app's home.
    EXPECT_TRUE(opens<rosedrop_home>(ui::scenes::ROSEDROP_CREATOR_PROFILE));
    EXPECT_TRUE(opens<rosedrop_home>(ui::scenes::ROSEDROP_DM));
    // The two creator paths tried just above now lead elsewhere, with nothing changed but this
    // unlock.
    global.unlock_character("rosedrop-juniper");
    EXPECT_TRUE(opens<CreatorProfile>(ui::scenes::ROSEDROP_CREATOR_PROFILE));
    EXPECT_TRUE(opens<RosedropDM>(ui::scenes::ROSEDROP_DM));

    // Capturing starts here, so the exact comparison below sees the error of this one path and
    // nothing from the changes before it.
    platform::log::Capture log;
    EXPECT_FALSE(tree.change_screen_to("asset://scenes/nowhere"));
    EXPECT_EQ(log.texts(platform::log::Stream::Err), QStringList{"ERROR: no screen at asset://scenes/nowhere"});
}

TEST_F(ScreenRegistryTest, HomeIconsOpenTheirAppsAndAClosedCreatorAppSaysWhy) {
    // Builds a new home screen for each press, since the previous press may have replaced the last
    // one. Events are processed before the click to make it current, but not after it, so the
    // caller can still inspect the pending screen or the toast.
    const auto press = [this](const char* icon) {
        auto* home = new main_game;
        tree.change_screen(home);
        QApplication::processEvents();
        home->findChild<home_app_icon*>(icon)->click();
        return home;
    };
    press("GalleryButton");
    EXPECT_NE(qobject_cast<Gallery*>(tree.pending_screen()), nullptr);
    QApplication::processEvents();
    press("MessengerButton");
    EXPECT_NE(qobject_cast<chat_app_contacts*>(tree.pending_screen()), nullptr);
    QApplication::processEvents();

    main_game* home = press("CreatorAppButton");
    // Still locked, the app queues no screen; the visible, non-empty toast is the answer to the
    // click.
    EXPECT_EQ(tree.pending_screen(), nullptr);
    ASSERT_NE(home->toast(), nullptr);
    EXPECT_FALSE(home->toast()->isHidden());
    EXPECT_FALSE(home->toast()->text().isEmpty());

    global.unlock_character("rosedrop-juniper");
    press("CreatorAppButton");
    EXPECT_NE(qobject_cast<rosedrop_home*>(tree.pending_screen()), nullptr);
}

TEST_F(ScreenRegistryTest, APictureSetAsBackgroundInTheGalleryShowsOnTheHomeScreen) {
    const QString picture = platform::paths::asset("assets/images/chat/cathryn_latte.jpg");
    // Unlocked before the gallery opens, so that there is a tile to click.
    store.unlock_media(picture, "cathryn", GalleryMediaType::IMAGE);
    tree.show();  // tiles are made once the gallery is drawn
    ASSERT_TRUE(tree.change_screen_to(ui::scenes::GALLERY));
    QApplication::processEvents();
    auto* gallery = qobject_cast<Gallery*>(tree.current_screen());
    ASSERT_NE(gallery, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !gallery->tiles().isEmpty(); }));
    auto* tile = qobject_cast<GalleryItemImg*>(gallery->tiles().first());
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile, Qt::RightButton);
    tile->background_button()->click();

    // No home screen existed in this tree before, so the one reached here is new and must take the
    // picture from the stored choice, not from a direct call.
    gallery->_on_back_pressed();
    QApplication::processEvents();
    auto* home = qobject_cast<main_game*>(tree.current_screen());
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->findChild<phone_background_image*>()->picture_path(), picture);
}

}  // namespace
