/*
 * Runs one long session on the content in ZEL_CONTENT_DIR, with the real screens changed one after
 * another on a single scene tree. Each stage needs the one before it: the chat unlocks the media,
 * the gallery shows, plays and saves it, and the creator app comes last. The chat global and the
 * gallery screen work on the same GalleryGlobal, which is how a picture sent in the chat reaches a
 * tile. The downloads folder is process-wide, so it is swapped for a temporary one and put back at
 * the end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "core/chat_app/chat_app_global.h"
#include "core/gallery/gallery_global.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/scene_tree.h"
#include "support/test_support.h"
#include "ui/chat_app/chat_app_dm.h"
#include "ui/gallery/gallery.h"
#include "ui/gallery/gallery_character_images.h"
#include "ui/gallery/gallery_item.h"
#include "core/services.h"
#include "ui/gallery/media_viewer.h"
#include "ui/rosedrop/creator_profile.h"
#include "ui/rosedrop/rosedrop_dm.h"
#include "ui/rosedrop/rosedrop_home.h"
#include "ui/rosedrop/rosedrop_home_creator_preview.h"
#include "ui_test_helpers.h"

// A new player's evening with the packaged content: Naomi's chapter played
// to its end, its picture and video found in the gallery, one made the
// background and one saved, then Juniper found in the creator app.
namespace {

// Both are values that choices_state() is compared with. The loop over the replies ends at RESET,
// while DISABLED must not be met once the chat has settled.
constexpr int RESET = -2;
constexpr int DISABLED = -1;

TEST(NaomiJourney, FromNaomisChapterToJunipersChat) {
    test::TempUserData data;
    test::FakePlayers players;
    test::FastTime fast;
    platform::log::Capture quiet;
    const test::TempAssetRoot content(ZEL_CONTENT_DIR);
    QTemporaryDir downloads;
    const QString previous_downloads = platform::paths::downloads_dir();
    platform::paths::set_downloads_dir(downloads.path());
    // The chat global takes this store by pointer and the services by reference, so it has to be
    // made before both and outlive them.
    GalleryGlobal store{{}, 0};
    ChatAppGlobal global{&store};
    Services services{global, store};
    platform::SceneTree tree;
    test::GameNavigator navigator(services, tree);
    tree.show();

    auto* dm = new ChatAppDM(services);
    dm->initialize("naomi", global.chats_helper.get_character("naomi")->value("dialogue").toString());
    tree.change_screen(dm);
    // A chat has come to rest when it has resumed, has no task left and its autoadvance timer is
    // stopped. Testing one of these alone could catch it between two lines.
    const auto settle = [&] {
        return QTest::qWaitFor(
            [&] { return dm->resumed() && dm->tasks().size() == 0 && !dm->autoadvance_timer()->isActive(); });
    };
    // The bound of 100 replies turns a script that never ends into a failure of the check after
    // the loop instead of a hang.
    for (int step = 0; step < 100 && dm->choices_state().value_or(0) != RESET; ++step) {
        ASSERT_TRUE(settle());
        QTest::qWait(5);  // the end-of-script step lands just after the last line
        const int state = dm->choices_state().value_or(0);
        if (state == RESET)
            break;
        ASSERT_NE(state, DISABLED);
        // A state above 0 takes button 2 and state 0 takes button 0, so the run follows one set
        // path through the script.
        QPushButton* reply = dm->choices()->shown_button(state > 0 ? 2 : 0);
        ASSERT_NE(reply, nullptr);
        reply->click();
    }
    ASSERT_EQ(dm->choices_state().value_or(0), RESET);

    const QString picture = platform::paths::asset("assets/images/chat/naomi_clean_up.jpg");
    const QString video = platform::paths::asset("assets/video/naomi_waves.ogv");
    auto* gallery = new Gallery(services);
    tree.change_screen(gallery);
    QApplication::processEvents();
    ASSERT_FALSE(gallery->sections().isEmpty());
    EXPECT_EQ(gallery->sections().first()->character_name, "naomi");
    // Her first chapter sends the photo and the video; the second one, which
    // follows it, the tide pool and its sound, shown before them (newest first).
    ASSERT_TRUE(QTest::qWaitFor([&] { return gallery->sections().first()->tiles().size() == 4; }));
    // Skips the two newest of the four tiles: tiles 2 and 3 become naomi[0], the photo, and
    // naomi[1], the video.
    const QList<GalleryItem*> naomi = gallery->sections().first()->tiles().mid(2);
    EXPECT_EQ(naomi[0]->item_path(), picture);
    EXPECT_EQ(naomi[1]->item_path(), video);

    QTest::mouseClick(naomi[0], Qt::LeftButton);
    MediaViewer* viewer = gallery->media_viewer();
    EXPECT_EQ(viewer->mode(), MediaViewer::Mode::PICTURE);
    EXPECT_FALSE(viewer->shown_picture().isNull());
    // The request names the item now on show and the gallery answers with the one after it, so the
    // picture's path leads to the video.
    emit viewer->next_image_request(picture);
    EXPECT_EQ(viewer->mode(), MediaViewer::Mode::VIDEO);
    EXPECT_EQ(viewer->current_media_path(), video);
    viewer->close_viewer();

    auto* tile = qobject_cast<GalleryItemImg*>(naomi[0]);
    QTest::mouseClick(tile, Qt::RightButton);
    tile->background_button()->click();
    EXPECT_EQ(global.read_global(GalleryItemImg::BACKGROUND_GLOBAL).toString(), picture);
    QTest::mouseClick(tile, Qt::RightButton);
    tile->save_button()->click();
    // An exact list: choosing the background must leave no file here, and saving leaves one under
    // the picture's own name.
    EXPECT_EQ(QDir(downloads.path()).entryList(QDir::Files), QStringList{"naomi_clean_up.jpg"});

    auto* home = new RosedropHome(services);
    tree.change_screen(home);
    QApplication::processEvents();
    ASSERT_EQ(home->cards().size(), 1);
    EXPECT_EQ(home->cards().first()->name_label()->text(), "Juniper");
    QTest::mouseClick(home->cards().first(), Qt::LeftButton);
    QApplication::processEvents();
    auto* profile = qobject_cast<CreatorProfile*>(tree.current_screen());
    ASSERT_NE(profile, nullptr);
    ASSERT_EQ(profile->tiles().size(), 1);
    EXPECT_TRUE(profile->tiles().first()->pixelate);
    profile->fan_button()->click();
    EXPECT_FALSE(profile->tiles().first()->pixelate);
    profile->message_button()->click();
    QApplication::processEvents();
    auto* creator_chat = qobject_cast<RosedropDM*>(tree.current_screen());
    ASSERT_NE(creator_chat, nullptr);
    EXPECT_EQ(creator_chat->character_name_label()->text(), "Juniper");
    EXPECT_TRUE(QTest::qWaitFor([&] { return creator_chat->resumed(); }));

    // An empty screen takes the chat's place, and the loop runs the change, before the downloads
    // folder is put back.
    tree.change_screen(new platform::Screen);
    QApplication::processEvents();
    platform::paths::set_downloads_dir(previous_downloads);
}

}  // namespace
