/*
 * Puts one set of services through a run of game states and saves a PNG of the screen at each. The
 * checks are few: pictures finish loading, the grabbed image exists and the file is written, while
 * the look itself is compared with nothing. Each screen lives in a block of its own and is
 * destroyed before the next, but the services are shared, so the order of the blocks matters: the
 * gallery is filled, then emptied, and the closed creator app is drawn before any creator is
 * unlocked.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

#include "core/chat_app/chat_app_global.h"
#include "core/gallery/gallery_global.h"
#include "core/rosedrop/creator_profile_data.h"
#include "platform/paths.h"
#include "platform/po_catalogue.h"
#include "platform/translation_server.h"
#include "platform/scene_tree.h"
#include "support/test_support.h"
#include "ui/chat_app/chat_app_dm.h"
#include "ui/gallery/gallery.h"
#include "ui/gallery/gallery_item.h"
#include "ui/rosedrop/creator_profile.h"
#include "ui/rosedrop/rosedrop_dm.h"
#include "ui/rosedrop/rosedrop_home.h"
#include "ui/shell/home_app_icon.h"
#include "ui/shell/main_game.h"
#include "ui_test_helpers.h"

// Renders the gallery and the creator app's screens on the packaged content
// and theme, for a person to look at (build/test/tests/output/screens/).
namespace {

QString asset(const QString& relative) {
    return platform::paths::asset(relative);
}

// `tiles` is a callback, not a list, because drawing makes the tiles and each poll has to ask for
// them anew. Left empty, it gives the wait nothing to hold on and the picture is taken at once.
void save(QWidget& screen, const QString& name, const std::function<QList<GalleryItem*>()>& tiles = {}) {
    screen.resize(540, 960);
    screen.show();
    QApplication::processEvents();
    // Tiles are made and load once drawn: draw, wait for the pictures, draw again.
    (void)screen.grab();
    QApplication::processEvents();
    (void)screen.grab();
    // Only visible tiles still in LOADING hold this up, so a picture that cannot be read must
    // leave LOADING too. A timeout fails the test but still saves the screen as it stands.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        for (const GalleryItem* t : tiles ? tiles() : QList<GalleryItem*>{})
            if (t->isVisible() && t->picture_state() == GalleryItem::PictureState::LOADING)
                return false;
        return true;
    }));
    const QImage image = screen.grab().toImage();
    // In a helper, ASSERT returns from the helper alone; the test goes on to its next screen.
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(test::output_path(QStringLiteral("screens/") + name + QStringLiteral(".png"))));
}

TEST(ScreensRender, GalleryAndCreatorApp) {
    test::ThemedApp theme;
    test::FakePlayers players;
    test::TempUserData data;
    test::ScreenServices services;
    platform::SceneTree tree;
    // By the files listed, type 0 goes with pictures, 1 with sounds and 2 with video.
    const struct {
        const char* path;
        const char* character;
        int type;
    } unlocked[] = {
        {"assets/video/naomi_waves.ogv", "naomi", 2},
        {"assets/images/chat/juniper_sea_glass.jpg", "naomi", 0},
        {"assets/audio/rachel_voice.mp3", "rachel", 1},
        {"assets/images/chat/rachel_bull_park.jpg", "rachel", 0},
        {"assets/images/chat/bull_selfie.jpg", "rachel", 0},
        {"assets/images/chat/cathryn_latte.jpg", "cathryn", 0},
        {"assets/images/chat/tutorial_sunset.jpg", "tutorial", 0},
        {"assets/audio/tutorial_voice.ogg", "tutorial", 1},
        {"assets/images/chat/juniper_window_cat.jpg", "rosedrop-juniper", 0},
        {"assets/images/chat/missing_on_purpose.jpg", "tutorial", 0},
    };
    // Counts down one per row, so the ten entries get 100 to 91: no two are equal and the table
    // runs from newest to oldest.
    double time = 100;
    for (const auto& u : unlocked)
        services.gallery.state().append(QJsonObject{
            {"filepath", asset(u.path)}, {"character", u.character}, {"timestamp", time--}, {"type", u.type}});

    {
        Gallery gallery(services.services);
        const auto tiles = [&gallery] { return gallery.tiles(); };
        save(gallery, "gallery", tiles);
        // Asked for only after the first save, whose drawing makes the tiles. The cast gives null
        // for any other kind of tile, so index 1 has to be a picture: the table's first row is a
        // video, its second a picture.
        auto* first_picture = qobject_cast<GalleryItemImg*>(gallery.tiles()[1]);
        QTest::mouseClick(first_picture, Qt::RightButton);
        save(gallery, "gallery_tile_menu", tiles);
    }
    {
        // The longest captions: the tile menu and the profile in French.
        platform::TranslationServer& server = platform::TranslationServer::instance();
        QString error;
        const auto french = platform::PoCatalogue::load(
            platform::paths::resolve_asset(asset("assets/localization_export/zel-phone_fr.po")), &error);
        // Stops the whole test, before the shared translation server has been changed, so there is
        // nothing to put back.
        ASSERT_NE(french, nullptr) << error.toStdString();
        // The server is one instance for the whole process; the old locale is kept so that later
        // screens and tests do not come out in French.
        const QString previous = server.locale();
        server.add_translation(french);
        server.set_locale("fr");
        {
            // A new gallery, built after the switch, so its captions are made under the French
            // locale from the start.
            Gallery gallery(services.services);
            const auto tiles = [&gallery] { return gallery.tiles(); };
            save(gallery, "gallery_fr", tiles);
            QTest::mouseClick(qobject_cast<GalleryItemImg*>(gallery.tiles()[1]), Qt::RightButton);
            save(gallery, "gallery_tile_menu_fr", tiles);
        }
        server.remove_translation(french);
        server.set_locale(previous);
    }
    {
        // The store is shared, so it stays empty for the screens below as well.
        services.gallery.state().clear();
        Gallery empty(services.services);
        save(empty, "gallery_empty");
    }

    {
        // No creator found yet: the creator app's icon says so when tapped.
        main_game home(services.services);
        // The icon is tapped before save() runs, so the home screen needs its size and its first
        // events here.
        home.resize(540, 960);
        home.show();
        QApplication::processEvents();
        home.findChild<HomeAppIcon*>("CreatorAppButton")->click();
        save(home, "home_creator_app_closed");
    }
    // Has to come after the picture of the closed app, which needs a game without creators.
    services.global.unlock_character("rosedrop-juniper");
    services.global.unlock_character("rosedrop-odette");
    services.global.unlock_character("rosedrop-sienna");
    {
        RosedropHome home(services.services);
        save(home, "rosedrop_home");
    }
    {
        // Nothing hands this object to the profile, and it is gone before that screen is built.
        CreatorProfileData posts("rosedrop-juniper");
        for (const char* name : {"juniper_sea_glass.jpg", "juniper_window_cat.jpg", "tutorial_sunset.jpg",
                                 "cathryn_latte.jpg", "lilith_moon.jpg"})
            posts.add_image_path(asset(QStringLiteral("assets/images/chat/") + QLatin1String(name)));
    }
    // A copy, used by both the profile and the conversation; the lookup must succeed, as its
    // result is dereferenced unchecked.
    const QJsonObject juniper = *services.global.chats_helper.get_character("rosedrop-juniper");
    {
        CreatorProfile profile(services.services);
        profile.initialize(juniper);
        // A list of GalleryItemImg pointers does not convert to the list of base pointers save()
        // takes, so it is copied one by one.
        const auto tiles = [&profile] {
            QList<GalleryItem*> all;
            for (GalleryItemImg* t : profile.tiles())
                all << t;
            return all;
        };
        save(profile, "creator_profile", tiles);
        profile.fan_button()->click();
        save(profile, "creator_profile_fan", tiles);
    }
    {
        RosedropDM dm(services.services);
        dm.initialize("rosedrop-juniper", juniper.value("dialogue").toString());
        // save() waits for tiles only, so the conversation's own readiness is awaited first.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dm.resumed(); }));
        save(dm, "creator_conversation");
    }
}

}  // namespace
