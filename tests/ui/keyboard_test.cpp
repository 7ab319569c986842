#include <gtest/gtest.h>

#include <QApplication>
#include <QKeySequence>
#include <QPushButton>
#include <QTest>

#include <any>
#include <functional>
#include <optional>
#include <memory>

#include "core/chat_app/chat_app_global.h"
#include "core/gallery/gallery_global.h"
#include "core/services.h"
#include "platform/scene_tree.h"
#include "support/test_support.h"
#include "ui/gallery/gallery.h"
#include "ui/gallery/gallery_item.h"
#include "ui/gallery/media_viewer.h"
#include "ui/locale/locale_item.h"
#include "ui/locale/locale_select.h"
#include "ui/rosedrop/rosedrop_home.h"
#include "ui/rosedrop/rosedrop_home_creator_preview.h"
#include "ui/scene_paths.h"
#include "ui/shell/home_app_icon.h"
#include "ui/shell/main_game.h"
#include "ui_test_helpers.h"

// A player without a pointer: every control a tap presses is reached with
// Tab and pressed with a key, on a window that has the keyboard as the
// game's has.

namespace {

// The widget the keyboard's keys go to now.
QWidget* keyboard_target(QWidget* window) {
    QWidget* focused = QApplication::focusWidget();
    return focused ? focused : window;
}

void activate(QWidget* window) {
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// Presses Tab until `control` has the focus; false if the focus went round
// the window without reaching it.
bool tab_to(QWidget* window, QWidget* control) {
    for (int step = 0; step < 60; ++step) {
        if (control->hasFocus())
            return true;
        QTest::keyClick(keyboard_target(window), Qt::Key_Tab);
    }
    return control->hasFocus();
}

// One control on a screen of its own: what a press of it does, seen by the test.
struct Reached {
    std::unique_ptr<QWidget> window;
    QWidget* control = nullptr;
    std::function<bool()> pressed;
};

// The packaged content for the creator app; a gallery brings pictures of its own.
struct World {
    test::TempUserData user;
    std::optional<test::TempAssetRoot> assets;
    test::FakePlayers players;
    test::ScreenServices screens;
    Services& services = screens.services;
};

Reached gallery_tile(World& world) {
    world.assets.emplace(test::TempAssetRoot::WithSprites);
    const QString picture = test::write_picture(*world.assets, "assets/images/chat/a.jpg", {90, 120},
                                                QColor(0xf5, 0x9e, 0x0b), QColor(0x1e, 0x3a, 0x8a));
    world.screens.gallery.state().append(
        QJsonObject{{"filepath", picture}, {"character", "rachel"}, {"timestamp", 1.0}, {"type", 0}});
    auto* gallery = new Gallery(world.services);
    gallery->resize(540, 960);
    // Tiles are made once the grid shows.
    gallery->show();
    QApplication::processEvents();
    Reached reached{std::unique_ptr<QWidget>(gallery), gallery->tiles().value(0), {}};
    reached.pressed = [gallery] { return gallery->media_viewer()->isVisible(); };
    return reached;
}

Reached creator_card(World& world) {
    world.screens.global.unlock_character("rosedrop-juniper");
    auto* home = new RosedropHome(world.services);
    home->resize(540, 960);
    rosedrop_home_creator_preview* card = home->cards().value(0);
    auto presses = std::make_shared<int>(0);
    QObject::connect(card, &rosedrop_home_creator_preview::pressed, card, [presses] { ++*presses; });
    return {std::unique_ptr<QWidget>(home), card, [presses] { return *presses == 1; }};
}

Reached language(World& world) {
    auto* host = new QWidget;
    host->resize(540, 960);
    locale_select* picker = locale_select::open(world.services, host);
    locale_item* item = picker->items().value(1);
    // The test hears the pick instead of the application changing its language.
    QObject::disconnect(item, &locale_item::locale_pressed, picker, nullptr);
    auto picked = std::make_shared<QString>();
    QObject::connect(item, &locale_item::locale_pressed, item, [picked](const QString& code) { *picked = code; });
    const QString code = item->locale;
    return {std::unique_ptr<QWidget>(host), item->button(), [picked, code] { return *picked == code; }};
}

Reached home_icon(World& world) {
    auto* home = new main_game(world.services);
    home->resize(540, 960);
    auto* gallery = home->findChild<HomeAppIcon*>("GalleryButton");
    auto presses = std::make_shared<int>(0);
    QObject::connect(gallery, &QAbstractButton::clicked, gallery, [presses] { ++*presses; });
    return {std::unique_ptr<QWidget>(home), gallery, [presses] { return *presses == 1; }};
}

// A plain push button, as most screens' return controls are: Return presses
// it as Space does.
Reached back_button(World& world) {
    world.screens.global.unlock_character("rosedrop-juniper");
    auto* home = new RosedropHome(world.services);
    home->resize(540, 960);
    auto* back = home->findChild<QPushButton*>("BackButton");
    auto presses = std::make_shared<int>(0);
    if (back) {
        // Heard here: the real one would switch screens.
        QObject::disconnect(back, &QPushButton::clicked, nullptr, nullptr);
        QObject::connect(back, &QPushButton::clicked, back, [presses] { ++*presses; });
    }
    return {std::unique_ptr<QWidget>(home), back, [presses] { return *presses == 1; }};
}

}  // namespace

TEST(Keyboard, TabReachesEveryTappedControlAndAKeyPressesIt) {
    const struct {
        const char* control;
        Reached (*make)(World&);
    } controls[] = {
        {"gallery tile", gallery_tile}, {"creator card", creator_card},  {"language", language},
        {"home icon", home_icon},       {"return control", back_button},
    };
    for (const auto& row : controls) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            SCOPED_TRACE(std::string(row.control) + " with " + QKeySequence(key).toString().toStdString());
            World world;
            Reached reached = row.make(world);
            ASSERT_NE(reached.control, nullptr);
            activate(reached.window.get());
            ASSERT_TRUE(tab_to(reached.window.get(), reached.control));
            QTest::keyClick(keyboard_target(reached.window.get()), key);
            EXPECT_TRUE(reached.pressed());
            if (locale_select* left = locale_select::open_picker())
                delete left;
        }
    }
}

// The tile's long press from the keyboard: the menu key opens the menu on its
// first choice, Return presses it, and Escape leaves the menu for the tile,
// not the gallery.
TEST(Keyboard, TheMenuKeyOpensAPicturesMenuAndEscapeGoesBackToTheTile) {
    World world;
    Reached reached = gallery_tile(world);
    auto* tile = qobject_cast<GalleryItemImg*>(reached.control);
    ASSERT_NE(tile, nullptr);
    activate(reached.window.get());
    ASSERT_TRUE(tab_to(reached.window.get(), tile));

    QTest::keyClick(tile, Qt::Key_Menu);
    ASSERT_TRUE(tile->menu_open());
    EXPECT_TRUE(tile->background_button()->hasFocus());
    QTest::keyClick(keyboard_target(tile), Qt::Key_Return);
    EXPECT_EQ(world.screens.global.read_global(GalleryItemImg::BACKGROUND_GLOBAL).toString(), tile->item_path());
    EXPECT_FALSE(tile->menu_open());
    EXPECT_TRUE(tile->hasFocus()) << "the keys went nowhere once the menu closed";

    QTest::keyClick(tile, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(tile->menu_open());
    QTest::keyClick(keyboard_target(tile), Qt::Key_Tab);
    EXPECT_TRUE(tile->save_button()->hasFocus());
    QTest::keyClick(keyboard_target(tile), Qt::Key_Escape);
    EXPECT_FALSE(tile->menu_open());
    EXPECT_TRUE(tile->hasFocus());
    EXPECT_TRUE(reached.window->isVisible());
    EXPECT_FALSE(static_cast<Gallery*>(reached.window.get())->media_viewer()->isVisible());
}

// After the lock screen the home screen has the keyboard at once: Return
// opens the messenger without a Tab first. A language picker opened over it
// keeps the focus, and gives it back when it closes.
TEST(Keyboard, TheHomeScreenStartsWithTheMessengerFocused) {
    World world;
    int opened = 0;
    {
        platform::SceneTree tree;
        test::GameNavigator navigator(world.services, tree);
        navigator.add_route(ui::scene_paths::CHAT_APP_CONTACTS, [&opened](const std::any&) -> platform::Screen* {
            ++opened;
            return new platform::Screen;
        });
        tree.show_with(new main_game(world.services));
        activate(&tree);
        auto* messenger = tree.findChild<HomeAppIcon*>("MessengerButton");
        ASSERT_NE(messenger, nullptr);
        EXPECT_TRUE(messenger->hasFocus());

        locale_select::open(world.services, &tree);
        QApplication::processEvents();
        EXPECT_FALSE(messenger->hasFocus());
        QTest::keyClick(keyboard_target(&tree), Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_EQ(locale_select::open_picker(), nullptr);
        EXPECT_TRUE(messenger->hasFocus());

        QTest::keyClick(keyboard_target(&tree), Qt::Key_Return);
        EXPECT_EQ(opened, 1);
    }
}
