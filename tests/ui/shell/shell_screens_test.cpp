/*
 * Exercises the lock screen, home screen, wallpaper and credits, mostly inside the test process
 * without a real game. Tests write a save into a temporary root, build the services on it and then
 * either call start_up() directly or hand the screen to a SceneTree and process events, which
 * starts it. A GameNavigator connects screens to the tree, and a requested change is visible as
 * pending_screen() until events are processed. Log captures, the clock, the locale, the scale and
 * the downloads folder are shared by the process, so tests that change the lasting ones put them
 * back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

#include <algorithm>

#include "core/chat_app/chat_activity.h"
#include "core/chat_app/chat_app_chats_helper.h"
#include "core/chat_app/chat_app_global.h"
#include "core/gallery/gallery_global.h"
#include "core/locale/util_locale.h"
#include "core/save/backup_test_support.h"
#include "core/save/save_version_checker.h"
#include "core/services.h"
#include "core/chat_app/chat_app_constants.h"
#include "core/settings/user_settings.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/scene_tree.h"
#include "support/eventually.h"
#include "support/test_support.h"
#include "ui/chat_app/chat_app_contacts.h"
#include "ui/gallery/gallery.h"
#include "ui/rosedrop/rosedrop_home.h"
#include "ui/locale/locale_font.h"
#include "ui/phone_status_bar.h"
#include "ui/theme.h"
#include "platform/translation_server.h"
#include "ui/scene_paths.h"
#include "ui/settings/settings_app.h"
#include "ui/shell/credits.h"
#include "ui/shell/home_app_icon.h"
#include "ui/shell/main_game.h"
#include "ui/shell/open_link.h"
#include "ui/shell/phone_background_image.h"
#include "ui/shell/start_zel_phone.h"
#include "../ui_test_helpers.h"

using platform::log::Stream;

namespace {

// The shell on services of its own over the test's user data root, which
// holds a save of this build's format unless the test writes another.
struct ShellServices : test::ScreenServices {
    // Replaces any save_info already there, so a test that needs another version or a damaged file
    // must write it after building this, or use the base type instead.
    explicit ShellServices(test::TempUserData& user) {
        user.write("save_info", R"({"version": ")" + SaveVersionChecker::current_version.toUtf8() + R"("})");
    }
};

// Changes the matching entry in place. A name that is not in the list changes nothing and reports
// nothing, so a misspelt one could let an expectation of false pass for the wrong reason.
void set_state(QList<QJsonObject>& contacts, const QString& name, const QString& state) {
    for (QJsonObject& entry : contacts)
        if (entry.value("name").toString() == name)
            entry.insert("state", state);
}

}  // namespace

TEST(StartZelPhone, TimeZoneHoursAreCutTowardZeroAndSigned) {
    const QDateTime at(QDate(2025, 1, 31), QTime(9, 45, 7));
    // The minutes are divided by 60 and cut, so 330 gives 5 and -300 gives -5. The sign follows
    // the cut hours and not the minutes: -30 becomes 0 and is written as +0h.
    const std::pair<int, const char*> cases[] = {
        {60, "(UTC+1h)"}, {330, "(UTC+5h)"}, {-300, "(UTC-5h)"}, {0, "(UTC+0h)"}, {-30, "(UTC+0h)"}};
    for (const auto& [minutes, hours] : cases)
        EXPECT_EQ(start_zel_phone::time_zone_line(at, "CET", minutes),
                  QStringLiteral("INFO: 2025-01-31T09:45:07 CET ") + hours)
            << minutes;
    EXPECT_EQ(start_zel_phone::word_size_text(32), "32");
    EXPECT_EQ(start_zel_phone::word_size_text(64), "64");
    EXPECT_EQ(start_zel_phone::word_size_text(16), "unknown");
}

// A phone left on its lock or home screen keeps the time: the big clock and
// the date follow the status bar's minute, across midnight too.
TEST(StartZelPhone, LockAndHomeClocksFollowTheMinute) {
    test::TempUserData user;
    ShellServices world(user);
    // One minute after 23:59:30 is 00:00:30 on the 31st, so a single step changes both the clock
    // and the date.
    const QDateTime before_midnight(QDate(2026, 12, 30), QTime(23, 59, 30));
    // Fixed before the screens are built, because their labels are read below without any start-up
    // call.
    platform::clock::set_fixed(static_cast<double>(before_midnight.toSecsSinceEpoch()));
    start_zel_phone start(world.services);
    main_game home(world.services);
    auto* lock_clock = start.findChild<QLabel*>("LockClock");
    auto* home_date = home.findChild<QLabel*>("HomeClock");
    ASSERT_TRUE(lock_clock && home_date);
    EXPECT_EQ(lock_clock->text(), "23:59");
    const QString date_before = home_date->text();

    platform::clock::advance(60);
    // The signal is sent by hand, so the test need not wait for a real minute to pass. The clock
    // has to be advanced first, since the labels are updated from it.
    emit start.findChild<PhoneStatusBar*>()->minute_passed();
    emit home.findChild<PhoneStatusBar*>()->minute_passed();
    EXPECT_EQ(lock_clock->text(), "00:00");
    EXPECT_NE(home_date->text(), date_before);
    // Checks the day number alone, which keeps the test independent of how the date is laid out.
    EXPECT_TRUE(home_date->text().contains("31")) << home_date->text().toStdString();
    platform::clock::use_system();
}

TEST(StartZelPhone, StartUpLogsInOrderAndTheSliderOpensOnlyAtItsEnd) {
    test::TempUserData user;
    ShellServices world(user);
    platform::SceneTree tree;
    test::GameNavigator navigator(world.services, tree);
    auto* start = new start_zel_phone(world.services);
    tree.change_screen(start);
    // Has to exist before events are processed, because the start-up lines are written during that
    // call and the checks below count from the first of them.
    platform::log::Capture log;
    QCoreApplication::processEvents();  // the screen becomes current and starts up
    ASSERT_EQ(tree.current_screen(), start);

    const QStringList out = log.texts(Stream::Out);
    // An ASSERT, because the fixed indexes below need all these lines. A new start-up line changes
    // the count and moves the indexes after it.
    ASSERT_EQ(out.size(), 14) << out.join("\n").toStdString();
    EXPECT_TRUE(out[0].startsWith("INFO: ") && out[0].contains(" (UTC")) << out[0].toStdString();
    EXPECT_TRUE(out[1].startsWith("INFO: running on ") && out[1].endsWith("-bit"));
    EXPECT_TRUE(out[2].startsWith("INFO: OS version: "));
    EXPECT_EQ(out[3], "INFO: window_size: (540, 960)");
    EXPECT_TRUE(out[4].startsWith("INFO: viewport_size: ("));
    EXPECT_TRUE(out[5].startsWith("INFO: running game version "));
    EXPECT_EQ(out[6], "INFO: save version 17");
    EXPECT_EQ(out[7], "INFO: save version OK");
    EXPECT_TRUE(out[8].startsWith("INFO: running with locale "));
    EXPECT_EQ(out[9], "INFO: cleared loaded translations");
    // English too has a packaged catalogue: the chats' names on the reset screen.
    EXPECT_EQ(out[10],
              "INFO: language selector loaded file (filename match): "
              "asset://assets/localization_export/en/characters_en.po");
    EXPECT_TRUE(out[11].startsWith("INFO: loaded locale en in ")) << "the player's language";
    // With 14 lines this is index 12, and the empty closing line is index 13.
    EXPECT_EQ(out[out.size() - 2], "INFO: start-up done");
    EXPECT_EQ(out.last(), "");
    EXPECT_TRUE(world.global.global_exists(phone_background_image::GLOBAL_KEY));
    EXPECT_FALSE(start->findChild<QLabel*>("VersionLabel")->text().isEmpty());

    auto* slider = start->findChild<QSlider*>("UnlockPhone");
    ASSERT_FALSE(slider->isHidden());
    // One step short of the end must do nothing, so the phone cannot open while the handle is
    // still on its way. The last step queues the home screen, which is why the pending screen is
    // read without processing events.
    slider->setValue(start_zel_phone::SLIDER_STEPS - 1);
    EXPECT_EQ(tree.pending_screen(), nullptr);
    slider->setValue(start_zel_phone::SLIDER_STEPS);
    EXPECT_NE(qobject_cast<main_game*>(tree.pending_screen()), nullptr);
}

TEST(StartZelPhone, OlderSavesAreConvertedBeforeTheLocaleLoads) {
    test::TempUserData user;
    ShellServices world(user);
    // Overwrites the current-format file that ShellServices has just written.
    user.write("save_info", R"({"version": "16"})");
    start_zel_phone start(world.services);
    platform::log::Capture log;
    start.start_up();
    const QStringList out = log.texts(Stream::Out);
    const qsizetype converted = out.indexOf("INFO: converting save version 16 to version 17");
    // indexOf() gives -1 for a missing line, which would pass the "earlier than" comparison below,
    // so its presence is required first.
    ASSERT_GE(converted, 0) << out.join('\n').toStdString();
    const auto locale_loaded = std::find_if(
        out.begin(), out.end(), [](const QString& line) { return line.startsWith("INFO: loaded locale "); });
    ASSERT_NE(locale_loaded, out.end());
    // Subtracting begin() turns the iterator into an index, so both sides count lines of the same
    // log.
    EXPECT_LT(converted, locale_loaded - out.begin());
    // A converted save takes the other branch of the version check: the conversion line appears in
    // place of the OK line.
    EXPECT_FALSE(log.contains("INFO: save version OK"));
    EXPECT_EQ(QJsonDocument::fromJson(user.read("save_info")).object().value("version"), QJsonValue("17"));
    EXPECT_FALSE(start.findChild<QSlider*>("UnlockPhone")->isHidden());
}

TEST(StartZelPhone, AnUnknownSaveFormatKeepsThePhoneLocked) {
    test::TempUserData user;
    ShellServices world(user);
    user.write("save_info", R"({"version": "99"})");
    platform::SceneTree tree;
    test::GameNavigator navigator(world.services, tree);
    auto* start = new start_zel_phone(world.services);
    tree.change_screen(start);
    platform::log::Capture log;
    QCoreApplication::processEvents();

    EXPECT_TRUE(start->is_refused());
    EXPECT_EQ(log.texts(Stream::Err), QStringList{"ERROR: unknown save format!"});
    EXPECT_TRUE(start->findChild<QSlider*>("UnlockPhone")->isHidden());
    EXPECT_EQ(start->findChild<QLabel*>("Message")->text(),
              "Unknown save format!\nDid you start an older version of the Game?\nTry downloading the latest version.");
    // The message still shows in the player's language.
    EXPECT_TRUE(log.contains("INFO: loaded locale en"));
    // A refusal does not cut start-up short: the locale is still loaded and the closing line is
    // still written.
    EXPECT_TRUE(log.contains("INFO: start-up done"));
    auto* slider = start->findChild<QSlider*>("UnlockPhone");
    // A hidden slider can still be moved from code, so this checks that the refusal itself blocks
    // the way and not just the missing control.
    slider->setValue(slider->maximum());
    EXPECT_EQ(tree.pending_screen(), nullptr);
}

TEST(StartZelPhone, ADamagedSaveIsCalledDamagedAndKeepsThePhoneLocked) {
    test::TempUserData user;
    ShellServices world(user);
    // The closing brace is left out, so the text is not valid JSON although a version can be seen
    // in it. That sets this case apart from a readable but unknown version.
    user.write("save_info", R"({"version": "17")");
    start_zel_phone start(world.services);
    platform::log::Capture log;
    start.start_up();
    EXPECT_TRUE(start.is_refused());
    // Compares the complete error output, so an additional error or another order fails as well.
    EXPECT_EQ(log.texts(Stream::Err),
              (QStringList{"ERROR: save_info is damaged; leaving the save untouched", "ERROR: damaged save!"}));
    EXPECT_TRUE(start.findChild<QSlider*>("UnlockPhone")->isHidden());
    EXPECT_TRUE(start.findChild<QLabel*>("Message")->text().startsWith(
        "Your save can't be read: its file save_info is damaged.\nNothing has been deleted."));
}

// A first start finds no save: a fresh one is set up, and the home screen's
// wallpaper key comes back into the emptied globals.
TEST(StartZelPhone, AFirstStartSetsUpAFreshSave) {
    test::TempUserData user;
    // The plain base type is used here, since ShellServices would write a save_info and this would
    // no longer be a first start.
    test::ScreenServices world;
    platform::log::Capture log;
    {
        start_zel_phone start(world.services);
        start.start_up();
        EXPECT_FALSE(start.is_refused());
    }
    EXPECT_TRUE(log.contains("INFO: no save found; overwriting."));
    // Compares the whole object, so a fresh save_info may hold the version and no other key.
    EXPECT_EQ(QJsonDocument::fromJson(user.read("save_info")).object(),
              (QJsonObject{{"version", SaveVersionChecker::current_version}}));
    main_game home(world.services);
    EXPECT_TRUE(world.global.global_exists(phone_background_image::GLOBAL_KEY));
    // The key must exist and hold null. Reading alone would not prove that, so the existence check
    // comes first.
    EXPECT_TRUE(world.global.read_global(phone_background_image::GLOBAL_KEY).isNull());
}

// A damaged save_info: the phone stays locked with two ways on, and a new
// save is only set up once the old one is safely in a backup.
TEST(StartZelPhone, ADamagedSaveIsBackedUpBeforeANewOneIsSetUp) {
    for (const bool downloads_writable : {false, true}) {
        SCOPED_TRACE(downloads_writable ? "backup written" : "backup impossible");
        test::TempUserData user;
        QTemporaryDir downloads;
        // The downloads folder is a process-wide setting; it is kept here and put back at the end
        // of each round.
        const QString previous_downloads = platform::paths::downloads_dir();
        // A folder below a file can never be created.
        backup_test::write_bytes(downloads.filePath("file"), "x");
        // With the backup impossible, the target lies below a regular file. That fails for any
        // user, while a folder without write permission would not stop root.
        platform::paths::set_downloads_dir(downloads_writable ? downloads.path() : downloads.filePath("file/sub"));
        {
            user.write("save_info", R"({"version": "17")");
            user.write("virtualphone/messenger/chat_alice", R"({"history":[]})");
            // Built after the two files are written, on the base type, so the damaged save_info
            // stays as it is.
            test::ScreenServices world;
            platform::log::Capture log;
            start_zel_phone start(world.services);
            start.start_up();
            EXPECT_TRUE(start.is_damaged());
            EXPECT_TRUE(start.findChild<QSlider*>("UnlockPhone")->isHidden());
            EXPECT_FALSE(start.findChild<QPushButton*>("LoadBackupButton")->isHidden());
            // The logs are excluded, since a log line written during the click would otherwise
            // count as a change to the save.
            const auto before = backup_test::snapshot(user.root(), {"logs", "logs/zel-phone.log"});

            start.findChild<QPushButton*>("NewSaveButton")->click();
            const QString message = start.findChild<QLabel*>("Message")->text();
            // Without a backup the click must have no effect on the save: the phone stays refused
            // and the files equal the snapshot taken before it.
            if (!downloads_writable) {
                EXPECT_TRUE(start.is_refused());
                EXPECT_TRUE(message.contains("nothing was changed")) << message.toStdString();
                EXPECT_EQ(backup_test::snapshot(user.root(), {"logs", "logs/zel-phone.log"}), before);
            } else {
                EXPECT_FALSE(start.is_refused());
                EXPECT_FALSE(start.findChild<QSlider*>("UnlockPhone")->isHidden());
                // The middle of the file name varies, so the backup is found by pattern. Exactly
                // one match also shows that a single click wrote a single backup.
                const QStringList backups = QDir(downloads.path()).entryList({"ZEL-Phone-backup-*.zelbckp"});
                ASSERT_EQ(backups.size(), 1);
                EXPECT_TRUE(message.contains(downloads.filePath(backups[0]))) << message.toStdString();
                const QString backup = downloads.filePath(backups[0]);
                // The backup must hold the damaged bytes as they were, still without the closing
                // brace, and not a repaired version.
                EXPECT_EQ(backup_test::entry_bytes(backup, "save_info"), QByteArray(R"({"version": "17")"));
                EXPECT_TRUE(backup_test::entry_names(backup).contains("virtualphone/messenger/chat_alice"));
                EXPECT_EQ(QJsonDocument::fromJson(user.read("save_info")).object(), (QJsonObject{{"version", "17"}}));
                // The old chat has left the save, and the check above found it in the backup, so
                // it was moved out of the way and not lost.
                EXPECT_FALSE(user.exists("virtualphone/messenger/chat_alice"));
            }
        }
        platform::paths::set_downloads_dir(previous_downloads);
    }
}

// Two conditions must meet in one entry: it is a creator chat and its state is "unlocked". The
// changes add up in one list. A creator chat in state "dev" is not enough, nor is adding an
// unlocked chat that is no creator's; the last entry meets both, although its name does not begin
// with "rosedrop-".
TEST(MainGame, CreatorAppIsActiveOnlyForAnUnlockedCreatorChat) {
    QList<QJsonObject> contacts = ChatAppConstants::characters();
    EXPECT_FALSE(main_game::creator_app_active(contacts));
    set_state(contacts, "rosedrop-odette", "dev");
    EXPECT_FALSE(main_game::creator_app_active(contacts));
    set_state(contacts, "tutorial", "unlocked");
    EXPECT_FALSE(main_game::creator_app_active(contacts));
    set_state(contacts, "dev_rosedrop-testing", "unlocked");
    EXPECT_TRUE(main_game::creator_app_active(contacts));
}

TEST(MainGame, IconsSwitchToTheirScreensAndTheInactiveCreatorAppWaits) {
    test::TempUserData user;
    ShellServices world(user);
    // Counts across all the trees of this test: 0 after the normal build, 1 after the developer
    // build and 2 once a creator is unlocked.
    int creator_opened = 0;
    const auto creator_app = [&](const std::any&) {
        ++creator_opened;
        return new platform::Screen;
    };
    for (const bool dev : {false, true}) {
        // Lives for one round, so the developer setting is gone when the unlocked case below is
        // tested.
        test::DevBuild build(dev);
        platform::SceneTree tree;
        test::GameNavigator navigator(world.services, tree);
        navigator.add_route(ui::scene_paths::ROSEDROP_HOME, creator_app);
        // An empty factory stands for a route without a screen, so the messenger click has nothing
        // to open.
        navigator.add_route(ui::scene_paths::CHAT_APP_CONTACTS, {});
        auto* home = new main_game(world.services);
        tree.change_screen(home);
        QCoreApplication::processEvents();
        auto* creator = home->findChild<HomeAppIcon*>("CreatorAppButton");
        // The picture is the inactive one in both rounds. A developer build lets the click through
        // without making the icon look active.
        EXPECT_EQ(creator->picture_path(), main_game::CREATOR_ICON_INACTIVE);
        creator->click();
        EXPECT_EQ(creator_opened, dev ? 1 : 0) << dev;
        home->findChild<HomeAppIcon*>("MessengerButton")->click();  // no contacts screen registered: nothing
        // In the developer round the creator click has already queued a screen, so nothing can be
        // said about an empty queue there.
        if (!dev) {
            EXPECT_EQ(tree.pending_screen(), nullptr);
        }
        home->findChild<HomeAppIcon*>("CreditsButton")->click();
        EXPECT_NE(qobject_cast<Credits*>(tree.pending_screen()), nullptr);
    }

    // Unlocked before the new home screen is built, which then has to show the active picture from
    // the start.
    world.chats.unlock_character("rosedrop-juniper");
    platform::SceneTree tree;
    test::GameNavigator navigator(world.services, tree);
    navigator.add_route(ui::scene_paths::ROSEDROP_HOME, creator_app);
    auto* home = new main_game(world.services);
    tree.change_screen(home);
    QCoreApplication::processEvents();
    auto* creator = home->findChild<HomeAppIcon*>("CreatorAppButton");
    EXPECT_EQ(creator->picture_path(), main_game::CREATOR_ICON_ACTIVE);
    creator->click();
    EXPECT_EQ(creator_opened, 2);

    // The community icon shows only when the build has a link for it (none by default).
    auto* community = home->findChild<HomeAppIcon*>("CommunityButton");
    // The button must exist exactly when there is a link, so the test holds for builds with and
    // without one.
    ASSERT_EQ(community != nullptr, !main_game::community_link().isEmpty());
    if (community) {
        QStringList opened;
        // Records the address in place of opening it, so the test starts no browser.
        ui::open_link::OpenerSwap swap([&](const QString& url) { opened << url; });
        community->click();
        EXPECT_EQ(opened, QStringList{main_game::community_link()});
    }
    home->findChild<HomeAppIcon*>("SettingsButton")->click();
    EXPECT_EQ(tree.pending_screen()->objectName(), "SettingsApp");
}

TEST(PhoneBackground, InitialisesTheGlobalAndDimsTheDefaultPicture) {
    test::TempUserData user;
    ShellServices world(user);
    phone_background_image background(world.services);
    EXPECT_TRUE(world.global.global_exists("user_background_img_path"));
    EXPECT_TRUE(world.global.read_global("user_background_img_path").isNull());
    EXPECT_EQ(background.picture_path(), phone_background_image::DEFAULT_PICTURE);
    // The pixel checks below use this factor: a red value of 200 has to appear as 120, and the
    // tolerance of 1.5 accepts 119 to 121.
    EXPECT_DOUBLE_EQ(background.dim_factor(), 0.6);

    // A 1:1 size so the picture is drawn unscaled at its centre column.
    QImage source(platform::paths::resolve_asset(phone_background_image::DEFAULT_PICTURE));
    ASSERT_FALSE(source.isNull());
    background.resize(source.size());
    QCoreApplication::processEvents();
    const QImage shown = background.shown().toImage();
    for (const QPoint at : {QPoint(10, 10), QPoint(270, 480), QPoint(500, 900)}) {
        const QColor original = source.pixelColor(at), dimmed = shown.pixelColor(at);
        EXPECT_NEAR(dimmed.red(), original.red() * 0.6, 1.5);
        EXPECT_NEAR(dimmed.green(), original.green() * 0.6, 1.5);
        EXPECT_NEAR(dimmed.blue(), original.blue() * 0.6, 1.5);
        // Dimming must darken the colour and leave the picture opaque; a result that is merely
        // translucent would fail here.
        EXPECT_EQ(dimmed.alpha(), 255);
    }
    EXPECT_EQ(background.decoded_size(), source.size());

    // A small control decodes the picture at the size that covers it, and
    // one that grows decodes it again, larger.
    phone_background_image small(world.services);
    // For a source 960 pixels high a quarter is 240, so a decoded height of 240 or 241 passes. The
    // lower limit keeps the picture from being stretched, the upper one keeps it from being
    // decoded larger than needed.
    small.resize(source.size() / 4);
    EXPECT_EQ(small.shown().size(), source.size() / 4);
    EXPECT_LE(small.decoded_size().height(), source.height() / 4 + 1);
    EXPECT_GE(small.decoded_size().height(), source.height() / 4);
    small.resize(source.size() / 2);
    EXPECT_EQ(small.shown().size(), source.size() / 2);
    // Scaling up the quarter-size picture would leave its decoded height too small, so this shows
    // that the file was read again.
    EXPECT_GE(small.decoded_size().height(), source.height() / 2);
}

TEST(PhoneBackground, ShowsTheChosenPictureAndKeepsTheDefaultForABrokenOne) {
    test::TempUserData user;
    ShellServices world(user);
    // Written before the control is built, because each temporary control below is asked for its
    // picture right after construction.
    world.global.write_global("user_background_img_path", "asset://assets/images/wallpapers/lagoon.jpg");
    EXPECT_EQ(phone_background_image(world.services).picture_path(), "asset://assets/images/wallpapers/lagoon.jpg");
    world.global.write_global("user_background_img_path", "asset://assets/images/missing.jpg");
    // The path reported is that of the picture in use, not the stored choice that could not be
    // loaded.
    EXPECT_EQ(phone_background_image(world.services).picture_path(), phone_background_image::DEFAULT_PICTURE);
}

TEST(Credits, PlaceholdersAreFilledWhereverTheyStand) {
    // One list contains another list's placeholder on purpose. Replacing the keys one after
    // another could turn {animator_list} into {va_list} and then into "Rachel - Kim"; the expected
    // result is "{va_list}", so inserted text must not be scanned again.
    const QMap<QString, QString> lists{{"{supporters_list}", "Ann\nBo"},
                                       {"{va_list}", "Rachel - Kim"},
                                       {"{animator_list}", "{va_list}"},
                                       {"{translators_list}", "Luc (fr)"}};
    struct Case {
        const char* text;
        const char* filled;
    };
    const Case cases[] = {
        {"<p>{supporters_list}</p><p>{va_list}</p>", "<p>Ann\nBo</p><p>Rachel - Kim</p>"},
        {"{translators_list} and {translators_list}", "Luc (fr) and Luc (fr)"},
        {"no lists {other}", "no lists {other}"},
        {"{animator_list}!", "{va_list}!"},  // filled once, not again
    };
    for (const Case& c : cases)
        EXPECT_EQ(Credits::fill_template(c.text, lists), c.filled) << c.text;
}

TEST(Credits, OnlyWebLinksOpenAndReturnGoesHome) {
    test::TempUserData user;
    ShellServices world(user);
    QStringList opened;
    ui::open_link::OpenerSwap swap([&](const QString& url) { opened << url; });
    platform::SceneTree tree;
    test::GameNavigator navigator(world.services, tree);
    auto* credits = new Credits(world.services);
    tree.change_screen(credits);
    QCoreApplication::processEvents();
    EXPECT_TRUE(credits->text().contains("Japanese (ja)"));
    EXPECT_FALSE(credits->text().contains("{va_list}"));
    auto* text = credits->findChild<QTextBrowser*>("CreditsText");
    // Sent as if each link had been clicked. "discord" has no scheme and the mail address is not a
    // web address, so just the https link may reach the opener.
    for (const char* link : {"https://example.org/a", "discord", "mailto:team@example.org"})
        emit text->anchorClicked(QUrl(link));
    EXPECT_EQ(opened, QStringList{"https://example.org/a"});
    credits->findChild<QPushButton*>("ReturnButton")->click();
    EXPECT_NE(qobject_cast<main_game*>(tree.pending_screen()), nullptr);
}

// The credits speak the player's language where the game ships a text for it.
TEST(Credits, TextFollowsTheLanguage) {
    // The cases show the fallback order: "fr_CA" has no text of its own and uses the one for "fr",
    // "pt_BR" and "zh_CN" have regional ones, and "de" and "C" end at the general file.
    const struct {
        const char* locale;
        const char* path;
    } cases[] = {
        {"fr", "asset://assets/credits/credits_fr.html"},       {"fr_CA", "asset://assets/credits/credits_fr.html"},
        {"ja", "asset://assets/credits/credits_ja.html"},       {"pt_BR", "asset://assets/credits/credits_pt_BR.html"},
        {"zh_CN", "asset://assets/credits/credits_zh_CN.html"}, {"de", "asset://assets/credits/credits.html"},
        {"C", "asset://assets/credits/credits.html"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Credits::template_path(QString::fromLatin1(c.locale)), QString::fromLatin1(c.path)) << c.locale;
    // The lists have their own versions too, and a language without one
    // gets the English list rather than nothing.
    const auto english = Credits::packaged_lists("de");
    const auto japanese = Credits::packaged_lists("ja");
    EXPECT_FALSE(english.value("{va_list}").isEmpty());
    EXPECT_NE(japanese.value("{va_list}"), english.value("{va_list}"));
    // Equal lists for "C" and "de" show that both fall back to the same English text.
    EXPECT_EQ(Credits::packaged_lists("C"), english);
}

TEST(StartZelPhone, ADeveloperBuildSaysSoAndWhereTheSaveIs) {
    test::TempUserData user;
    ShellServices world(user);
    // Set before the screen is built, so construction and start-up both see a developer build.
    test::DevBuild dev(true);
    start_zel_phone start(world.services);
    platform::log::Capture log;
    start.start_up();
    const QStringList out = log.texts(Stream::Out);
    const qsizetype done = out.indexOf("INFO: start-up done");
    // Guards the two indexes below: if the line were missing or came too early, done - 2 would be
    // negative.
    ASSERT_GE(done, 2);
    EXPECT_EQ(out[done - 2], "DEV: running dev build");
    EXPECT_EQ(out[done - 1], "DEV: save files are saved under: \"" + QDir(user.root()).absolutePath() + "\"");
}

// Space, Enter and Up open the phone as the slider does; a refused save
// stays locked whatever the key. The power button sits inside the status bar.
TEST(StartZelPhone, KeysUnlockAndThePowerButtonIsInTheStatusBar) {
    test::TempUserData user;
    // With the handle jumping, the key takes effect within the call, so the pending screen can be
    // checked right after it without waiting for an animation.
    core::user_settings::set_reduced_motion(true);  // the handle jumps instead of running
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Up}) {
        // Rebuilt in each round together with the tree, so a key cannot profit from a phone that
        // an earlier key has opened.
        ShellServices world(user);
        platform::SceneTree tree;
        test::GameNavigator navigator(world.services, tree);
        auto* start = new start_zel_phone(world.services);
        tree.change_screen(start);
        QCoreApplication::processEvents();
        QTest::keyClick(start, key);
        EXPECT_NE(qobject_cast<main_game*>(tree.pending_screen()), nullptr) << key;
    }
    ShellServices world(user);
    // Has to follow the services, whose constructor writes a valid version into the same file.
    user.write("save_info", R"({"version": "99"})");
    platform::SceneTree tree;
    test::GameNavigator navigator(world.services, tree);
    auto* start = new start_zel_phone(world.services);
    tree.change_screen(start);
    QCoreApplication::processEvents();
    QTest::keyClick(start, Qt::Key_Space);
    EXPECT_EQ(tree.pending_screen(), nullptr);
    auto* power = start->findChild<QPushButton*>("ExitButton");
    ASSERT_NE(power, nullptr);
    EXPECT_NE(qobject_cast<PhoneStatusBar*>(power->parentWidget()), nullptr);
}

TEST(Shell, EscapeGoesBackWhereTheBackControlLeads) {
    test::TempUserData user;
    ShellServices world(user);
    // Factories and not finished screens, since each screen is handed to a tree of its own and
    // must be created while that tree exists.
    const std::function<platform::Screen*()> screens[] = {
        [&] { return new Credits(world.services); },
        [&] { return new SettingsApp(world.services); },
        [&] { return new Gallery(world.services); },
        [&] { return new RosedropHome(world.services); },
    };
    for (const auto& make : screens) {
        platform::SceneTree tree;
        test::GameNavigator navigator(world.services, tree);
        platform::Screen* screen = make();
        // Copied now because the screen is replaced during the wait below, while the failure
        // message still needs its name.
        const std::string name = screen->objectName().toStdString();
        tree.change_screen(screen);
        ASSERT_EVENTUALLY_EQ(tree.current_screen(), screen);
        // Sent to the focused widget where there is one, as a real key press would be. A child
        // that does not handle the key passes it on to its parents, so this also shows that the
        // child does not swallow it.
        QTest::keyClick(tree.focusWidget() ? tree.focusWidget() : screen, Qt::Key_Escape);
        ASSERT_EVENTUALLY(qobject_cast<main_game*>(tree.current_screen()) != nullptr) << name.c_str();
    }
    // The home screen has nowhere to go back to.
    platform::SceneTree tree;
    test::GameNavigator navigator(world.services, tree);
    auto* home = new main_game(world.services);
    tree.change_screen(home);
    ASSERT_EVENTUALLY_EQ(tree.current_screen(), home);
    QTest::keyClick(home, Qt::Key_Escape);
    // Checked without processing events, so a change queued by the key would still be visible
    // here.
    EXPECT_EQ(tree.pending_screen(), nullptr);
}

TEST(MainGame, TheMessengerIconCountsChatsWithSomethingNew) {
    test::TempUserData user;
    ShellServices world(user);
    // Builds a new home screen for each call, so the number comes from the current state and not
    // from an icon made earlier.
    auto badge = [&] { return main_game(world.services).findChild<HomeAppIcon*>("MessengerButton")->badge(); };
    EXPECT_EQ(badge(), 8) << "on a fresh phone every listed chat holds its first line";
    // The player has read every chat but Rachel's and Naomi's.
    for (const QJsonObject& entry : world.chats.state())
        core::chat_activity::note_left(entry.value("name").toString(), std::nullopt, false);
    world.chats.unlock_character("rosedrop-juniper");
    core::chat_activity::note_left("rachel", std::nullopt, true);
    core::chat_activity::note_left("naomi", std::nullopt, true);
    core::chat_activity::note_left("rosedrop-juniper", std::nullopt, true);  // listed in the creator app, not here
    core::chat_activity::note_left("alice", std::nullopt, true);             // still locked
    {
        main_game home(world.services);
        auto* messenger = home.findChild<HomeAppIcon*>("MessengerButton");
        // Four chats were marked as new, but the creator chat and the locked one do not count
        // here, which leaves 2. The accessible name has to carry the same number for screen
        // readers.
        EXPECT_EQ(messenger->badge(), 2);
        EXPECT_EQ(messenger->accessibleName(), "Messenger, 2 new");
    }
    core::chat_activity::mark_opened("rachel");
    core::chat_activity::mark_opened("naomi");
    EXPECT_EQ(badge(), 0);
}

TEST(Credits, ThePackagedCreditsHaveNoPlaceholders) {
    test::TempUserData user;
    ShellServices world(user);
    Credits credits(world.services);
    EXPECT_FALSE(credits.text().contains("to come")) << credits.text().toStdString();
    EXPECT_FALSE(credits.text().contains(".example")) << credits.text().toStdString();
    // An opening brace anywhere would be the start of an unfilled placeholder, so this also
    // catches names that the lists do not know.
    EXPECT_FALSE(credits.text().contains("{")) << credits.text().toStdString();
}

// The shell's screens as a player sees them, for a person to look at
// (build/test/tests/output/screens/): a phone-sized window and a desktop
// window that shows the phone in its middle, in English and in Japanese.
TEST(ShellRender, ScreensAtPhoneAndDesktopSizesInEnglishAndJapanese) {
    test::TempUserData user;
    ShellServices world(user);
    const QString before_locale = platform::TranslationServer::instance().locale();
    world.chats.unlock_character("alice");
    // The sample lines differ in kind: a long text, a picture reference, a short reply by the
    // player and text with emoji. This gives the contacts screen varied previews to draw.
    core::chat_activity::note_left(
        "rachel",
        core::chat_activity::LastMessage{
            "I'll be at the cafe by the window, the one with all the plants. Don't be late!",
            "I'll be at the cafe by the window, the one with all the plants. Don't be late!", "Rachel"},
        true);
    core::chat_activity::note_left(
        "cathryn",
        core::chat_activity::LastMessage{"img: \"asset://assets/images/cafe.jpg\"",
                                         "img: \"asset://assets/images/cafe.jpg\"", "Cathryn"},
        false);
    core::chat_activity::note_left(
        "naomi", core::chat_activity::LastMessage{"Sounds good \U0001F44D", "Sounds good \U0001F44D", "Player"}, false);
    core::chat_activity::note_left(
        "tutorial",
        core::chat_activity::LastMessage{"That's all there is to it. Have fun! \U0001F609",
                                         "That's all there is to it. Have fun! \U0001F609", "Tutorial"},
        false);
    core::user_settings::set_chat_speed(core::user_settings::ChatSpeed::FAST);

    const struct {
        const char* name;
        QSize window;
    } sizes[] = {{"phone", {540, 960}}, {"desktop", {1280, 800}}};
    // Each screen is created anew for each language and size, because it is handed to a tree that
    // lasts for one size. Two languages, two sizes and five screens give 20 pictures.
    const std::pair<const char*, std::function<platform::Screen*()>> screens[] = {
        {"lock", [&] { return new start_zel_phone(world.services); }},
        {"home", [&] { return new main_game(world.services); }},
        {"contacts", [&] { return new chat_app_contacts(world.services); }},
        {"settings", [&] { return new SettingsApp(world.services); }},
        {"credits", [&] { return new Credits(world.services); }},
    };
    for (const char* locale : {"en", "ja"}) {
        // The lock screen loads the player's language as it starts.
        world.global.write_global("user_locale", locale);
        // Language and font are applied before the screens are built, so that they are laid out
        // with the right text and metrics from the start.
        util_locale::check_and_load_current_locale(QString::fromLatin1(locale));
        ui::locale_font::apply_theme_and_font(QString::fromLatin1(locale));
        for (const auto& size : sizes) {
            platform::SceneTree tree;
            tree.resize(size.window);
            tree.show();
            QApplication::processEvents();
            // Needs the events processed above, so that the viewport has its size. A height of 960
            // gives a scale of 1.0; a height of 800 would give about 0.83.
            ui::theme::set_scale(*qApp, tree.viewport()->height() / 960.0);
            for (const auto& [name, make] : screens) {
                platform::Screen* screen = make();
                tree.change_screen(screen);
                // The screen change is queued, so grabbing at once could show the previous screen.
                // The events processed next let layout and painting catch up.
                ASSERT_EVENTUALLY_EQ(tree.current_screen(), screen);
                QApplication::processEvents();
                const QImage image = tree.grab().toImage();
                ASSERT_FALSE(image.isNull());
                // The lock screen on the phone in English becomes screens/lock_phone_en.png. The
                // test checks that the picture exists and can be saved; how it looks is left to
                // the person viewing it.
                EXPECT_TRUE(image.save(
                    test::output_path(QStringLiteral("screens/%1_%2_%3.png")
                                          .arg(QLatin1String(name), QLatin1String(size.name), QLatin1String(locale)))));
            }
        }
    }
    // Scale, language and font apply to the whole process, so they are put back for the tests that
    // follow.
    ui::theme::set_scale(*qApp, 1.0);
    util_locale::check_and_load_current_locale(before_locale);
    ui::locale_font::apply_theme_and_font(before_locale);
}
