/*
 * Drives the creator home, profile and conversation screens through real widgets and checks what
 * they show, log and store. Unlocking a character in the shared globals is what makes it appear on
 * the home; a tap there leads to its profile, and the profile's message button leads to the
 * conversation. A click leaves the next screen in pending_screen(), which the tests read at once,
 * before they run the event loop to let the switch finish. Fan status and posts pass between
 * screens through CreatorProfileData, keyed by the creator's name.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "core/chat_app/chat_app_global.h"
#include "core/gallery/gallery_global.h"
#include "core/rosedrop/creator_profile_data.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/scene_tree.h"
#include "support/test_support.h"
#include "ui/chat_app/chat_app_dm.h"
#include "ui/gallery/gallery_item.h"
#include "core/services.h"
#include "ui/gallery/media_viewer.h"
#include "ui/rosedrop/creator_profile.h"
#include "ui/rosedrop/rosedrop_banner.h"
#include "ui/rosedrop/rosedrop_dm.h"
#include "ui/rosedrop/rosedrop_home.h"
#include "ui/rosedrop/rosedrop_home_creator_preview.h"
#include "ui/scene_paths.h"
#include "../ui_test_helpers.h"

using platform::log::Stream;

namespace {

// Lookups and the stored profile's file name use this key, while the labels show "Juniper".
const QString JUNIPER = "rosedrop-juniper";

QString chat_picture(const QString& name) {
    return platform::paths::asset("assets/images/chat/" + name);
}

// The creator app on the packaged content, with a contact list and globals
// of the test's own.
class RosedropTest : public ::testing::Test {
protected:
    // Dereferences the lookup unchecked, so the name must exist in the contact list. The record
    // comes back by value: changing it does not change the list.
    QJsonObject record(const QString& name) const { return *global.chats_helper.get_character(name); }
    // The profile is initialized before it is handed to the tree, and the event loop then runs so
    // that the switch is complete on return. The tests never delete the returned pointer.
    CreatorProfile* open_profile(const QString& name) {
        auto* profile = new CreatorProfile(services);
        profile->initialize(record(name));
        tree.change_screen(profile);
        QApplication::processEvents();
        return profile;
    }
    // Only a press and a release are sent, with no move between them, so the distance between the
    // two points alone decides whether it is a tap. The defaults lie 2 pixels apart on each axis,
    // well within the limit.
    static void tap(QWidget* w, QPoint from = {20, 20}, QPoint to = {22, 22}) {
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        QTest::mouseRelease(w, Qt::LeftButton, {}, to);
    }
    // Keeps the order of the tiles, so comparing the result checks their order as well as their
    // content.
    static QStringList paths_of(const QList<GalleryItemImg*>& tiles) {
        QStringList out;
        for (const GalleryItemImg* t : tiles)
            out << t->item_path();
        return out;
    }

    // Declaration order matters here: global takes the address of store, services refers to both,
    // and navigator needs services and tree. The temporary user data comes first, so it is set up
    // before the rest and torn down last.
    test::TempUserData data;
    test::FakePlayers players;
    GalleryGlobal store{{}, 0};
    ChatAppGlobal global{&store};
    Services services{global, store};
    platform::SceneTree tree;
    test::GameNavigator navigator{services, tree};
};

TEST_F(RosedropTest, HomeListsUnlockedCreatorsTheOneTouchedLastFirst) {
    {
        RosedropHome home(services);
        EXPECT_TRUE(home.cards().isEmpty());
        EXPECT_FALSE(home.empty_label()->isHidden());
    }
    global.unlock_character(JUNIPER);
    global.unlock_character("rosedrop-odette");
    // Juniper was unlocked before Odette, so a list sorted by latest unlock would start with
    // Odette. This touch is what must bring Juniper to the front.
    global.chats_helper.update_character(JUNIPER);
    RosedropHome home(services);
    QStringList names;
    for (const rosedrop_home_creator_preview* card : home.cards())
        names << card->name_label()->text();
    EXPECT_EQ(names, (QStringList{"Juniper", "Odette"}));
    EXPECT_TRUE(home.empty_label()->isHidden());
    const rosedrop_home_creator_preview* juniper = home.cards().first();
    EXPECT_EQ(juniper->banner()->banner_path(), record(JUNIPER).value("rd_discovery_banner").toString());
    EXPECT_EQ(juniper->banner()->picture_path(), record(JUNIPER).value("image").toString());
    EXPECT_EQ(juniper->description_label()->text(), record(JUNIPER).value("rd_discovery_description").toString());
}

TEST_F(RosedropTest, ACardOpensTheProfileOnlyForATap) {
    global.unlock_character(JUNIPER);
    auto* home = new RosedropHome(services);
    tree.change_screen(home);
    // Finishes the switch to the home. Otherwise the home itself could still be pending and the
    // null check after the scroll would fail.
    QApplication::processEvents();
    rosedrop_home_creator_preview* card = home->cards().first();
    QSignalSpy pressed(card, &rosedrop_home_creator_preview::pressed);
    tap(card, {40, 40}, {40, 51});  // 11 pixels: a scroll
    EXPECT_EQ(pressed.count(), 0);
    EXPECT_EQ(tree.pending_screen(), nullptr);
    // Capturing starts after the scroll, so the first line must come from the tap itself.
    platform::log::Capture log;
    // The offset is 6 across and 8 down: the square root of 36 + 64 is 10. Adding the axes would
    // give 14, so this pins a straight-line distance with 10 still counted as a tap.
    tap(card, {40, 40}, {46, 48});  // 10 pixels: a tap
    ASSERT_EQ(pressed.count(), 1);
    auto* profile = qobject_cast<CreatorProfile*>(tree.pending_screen());
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->character.value("name").toString(), JUNIPER);
    EXPECT_TRUE(log.texts(Stream::Out).first().startsWith("INFO: rosedrop home, character clicked: {"));
    // Each step of the opening is marked, the profile's own lines inside its initialising.
    QStringList steps;
    for (const QString& line : log.texts(Stream::Out)) {
        // This longer prefix has to be tested before the general one, which it also matches;
        // otherwise the whole printed record would end up in the steps.
        if (line.startsWith("INFO: rosedrop home, character clicked: "))
            steps << "clicked";
        else if (line.startsWith("INFO: rosedrop home, "))
            steps << line.mid(QString("INFO: rosedrop home, ").size());
        else if (line.startsWith("INFO: RD creator profile ready: "))
            steps << "ready";
    }
    EXPECT_EQ(steps, (QStringList{"clicked", "creator profile created", "ready", "creator profile initialized",
                                  "switched to the creator profile"}));
}

TEST_F(RosedropTest, PostsStayPixelatedUntilThePlayerBecomesAFan) {
    global.unlock_character(JUNIPER);
    const QString a = chat_picture("juniper_sea_glass.jpg");
    const QString b = chat_picture("juniper_window_cat.jpg");
    const QString c = chat_picture("tutorial_sunset.jpg");
    {
        // The writing object is gone before the profile opens, so the profile has to find the
        // posts by the creator's name.
        CreatorProfileData posts(JUNIPER);
        for (const QString& path : {a, b, c})
            posts.add_image_path(path);
    }
    CreatorProfile* profile = open_profile(JUNIPER);
    EXPECT_EQ(profile->name_label()->text(), "Juniper");
    EXPECT_EQ(profile->banner()->banner_path(), record(JUNIPER).value("rd_creator_banner").toString());
    EXPECT_EQ(profile->fan_button()->text(), "Become a fan");
    EXPECT_TRUE(profile->fan_button()->isEnabled());
    EXPECT_TRUE(profile->message_button()->isHidden());
    // Added as a, b, c and shown as c, b, a: the newest post comes first.
    EXPECT_EQ(paths_of(profile->tiles()), (QStringList{c, b, a}));
    for (GalleryItemImg* t : profile->tiles()) {
        EXPECT_TRUE(t->pixelate);
        EXPECT_FALSE(t->long_press_enabled);
    }
    tap(profile->tiles()[1]);
    EXPECT_TRUE(profile->media_viewer()->isHidden());

    profile->fan_button()->click();
    EXPECT_EQ(profile->fan_button()->text(), "You're a fan!");
    EXPECT_FALSE(profile->fan_button()->isEnabled());
    EXPECT_FALSE(profile->message_button()->isHidden());
    // The tiles are fetched again after the click, so the check holds whether they were updated in
    // place or rebuilt.
    for (GalleryItemImg* t : profile->tiles())
        EXPECT_FALSE(t->pixelate);
    // A separate data object reads the status, which shows that the click stored it and did not
    // merely change the buttons.
    EXPECT_TRUE(CreatorProfileData(JUNIPER).get_fan_status());

    MediaViewer* viewer = profile->media_viewer();
    tap(profile->tiles()[1]);
    EXPECT_EQ(viewer->current_media_path(), b);
    // The position counts from one: tile index 1 of three reads "2 / 3".
    auto* position = viewer->findChild<QLabel*>("ViewerPosition");
    EXPECT_EQ(position->text(), "2 / 3");
    emit viewer->next_image_request(b);
    EXPECT_EQ(viewer->current_media_path(), a);
    EXPECT_EQ(position->text(), "3 / 3");
    // a is the last post, so asking for the next one stays there and does not wrap round to c.
    emit viewer->next_image_request(a);
    EXPECT_EQ(viewer->current_media_path(), a);
    // The viewer shows a, but the request names b, and the result is c. The step is counted from
    // the path in the signal; counted from the shown picture it would give b.
    emit viewer->prev_image_request(b);
    EXPECT_EQ(viewer->current_media_path(), c);

    // Reopened, the profile remembers; a script locking the creator ends it.
    CreatorProfile* again = open_profile(JUNIPER);
    EXPECT_EQ(again->fan_button()->text(), "You're a fan!");
    EXPECT_FALSE(again->fan_button()->isEnabled());
    EXPECT_FALSE(again->message_button()->isHidden());
    // Unlocking again must not bring the fan status back. The posts do survive the lock, or
    // first() below would have no tile to return.
    global.lock_character(JUNIPER);
    global.unlock_character(JUNIPER);
    CreatorProfile* locked = open_profile(JUNIPER);
    EXPECT_TRUE(locked->fan_button()->isEnabled());
    EXPECT_TRUE(locked->tiles().first()->pixelate);
}

TEST_F(RosedropTest, ACreatorWithoutPostsShowsTheEmptyLabel) {
    global.unlock_character(JUNIPER);
    CreatorProfile* profile = open_profile(JUNIPER);
    EXPECT_FALSE(profile->no_images_label()->isHidden());
    EXPECT_TRUE(profile->tiles().isEmpty());
}

TEST_F(RosedropTest, ARecordWithoutNameOrADamagedProfileShowsNothingOfTheFan) {
    {
        platform::log::Capture log;
        CreatorProfile profile(services);
        profile.initialize(QJsonObject{{"state", "unlocked"}});
        EXPECT_TRUE(
            log.texts(Stream::Err)
                .first()
                .startsWith("ERROR: RD creator profile could not find character name! character dictionary: {"));
        // Without a name there is no creator to store a status for or to talk to, so neither click
        // may write a file or open a screen.
        profile.fan_button()->click();
        profile.message_button()->click();
        EXPECT_EQ(tree.pending_screen(), nullptr);
        EXPECT_FALSE(data.exists("virtualphone/rosedrop"));
    }
    global.unlock_character(JUNIPER);
    // The JSON breaks off inside "true", so parsing fails and the profile must fall back to not
    // being a fan, even though the text hints at one.
    data.write("virtualphone/rosedrop/profile_rosedrop-juniper", "{\"fan_status\": tru");
    platform::log::Capture log;
    CreatorProfile* profile = open_profile(JUNIPER);
    EXPECT_TRUE(profile->fan_button()->isEnabled());
    EXPECT_TRUE(profile->message_button()->isHidden());
    EXPECT_TRUE(log.contains("JSON Parse Error: "));
}

TEST_F(RosedropTest, TheCreatorConversationReturnsToTheProfileWhileTheCreatorIsUnlocked) {
    int contacts_opened = 0;
    // Stands in for the contacts screen and counts its openings. The counter is captured by
    // reference and navigator outlives the test body, so this route must not be followed after the
    // test returns.
    navigator.add_route(ui::scene_paths::CHAT_APP_CONTACTS, [&](const std::any&) {
        ++contacts_opened;
        return new platform::Screen;
    });
    global.unlock_character(JUNIPER);
    // Stored before the profile opens, so its message button is available without a click on the
    // fan button.
    CreatorProfileData(JUNIPER).set_fan_status(true);
    CreatorProfile* profile = open_profile(JUNIPER);
    profile->message_button()->click();
    auto* dm = qobject_cast<RosedropDM*>(tree.pending_screen());
    ASSERT_NE(dm, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(dm->character_name_label()->text(), "Juniper");

    dm->findChild<QPushButton*>("LeaveButton")->click();
    auto* back = qobject_cast<CreatorProfile*>(tree.pending_screen());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->character.value("name").toString(), JUNIPER);
    QApplication::processEvents();

    auto* locked_dm = new RosedropDM(services);
    locked_dm->initialize(JUNIPER, record(JUNIPER).value("dialogue").toString());
    tree.change_screen(locked_dm);
    QApplication::processEvents();
    // The lock falls while the conversation is already open, so leaving has to check the creator's
    // state at that moment.
    global.lock_character(JUNIPER);
    locked_dm->findChild<QPushButton*>("LeaveButton")->click();
    // Exactly one opening also proves that the first leave, with the creator unlocked, did not
    // pass through the contacts.
    EXPECT_EQ(contacts_opened, 1);
}

}  // namespace
