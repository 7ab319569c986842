/*
 * Drives the gallery screen from unlock records to tiles, menus and the viewer. A test writes
 * media files and appends their records to the store, and then open() builds the screen from them.
 * Tiles are looked up by media path and pressed with synthetic mouse events, and the viewer is
 * reached through the gallery that owns the tiles. Pictures load in the background, so a test that
 * judges one waits until its tile has left the loading state.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QToolButton>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include <memory>

#include "core/chat_app/chat_app_constants.h"
#include "core/chat_app/chat_app_global.h"
#include "core/gallery/gallery_global.h"
#include "core/services.h"
#include "core/gallery/unlockable_media.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "support/test_support.h"
#include "ui/gallery/gallery.h"
#include "ui/gallery/gallery_character_images.h"
#include "ui/gallery/gallery_item.h"
#include "ui/gallery/media_viewer.h"
#include "../ui_test_helpers.h"

using platform::log::Level;
using platform::log::Stream;

namespace {

// Gives the number of media a character can unlock, or -1 when the table has no such name. The
// same -1 shows up in the title of an unknown sender, "Stranger 1/-1".
int per_char(const QString& character) {
    for (const auto& [name, count] : core::unlockable_media::current().per_char)
        if (name == character)
            return count;
    return -1;
}

// A PNG that says it is 20,000 pixels square and holds nothing else.
QByteArray huge_png_header() {
    // The chunk's type goes into the same buffer as its data because the PNG checksum covers both,
    // but not the length in front of them.
    QByteArray ihdr("IHDR");
    // PNG integers are big-endian, so the value is swapped before its raw bytes are appended, once
    // as the width and once as the height.
    quint32 side = qToBigEndian<quint32>(20000);
    ihdr.append(reinterpret_cast<const char*>(&side), 4).append(reinterpret_cast<const char*>(&side), 4);
    // The explicit count of 5 keeps the zero bytes, at which a plain C string would end.
    ihdr.append("\x08\x02\x00\x00\x00", 5);
    // The checksum is the usual CRC-32, taken bit by bit: it starts as all ones and is inverted at
    // the end. It has to be right, or a reader could turn the file down as damaged before its size
    // matters.
    quint32 crc = 0xffffffffu;
    for (char byte : ihdr) {
        // The cast keeps a byte of 0x80 or more from being sign-extended into the upper 24 bits
        // where char is signed.
        crc ^= static_cast<quint8>(byte);
        // The term 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc = qToBigEndian<quint32>(~crc);
    // The length counts the data alone: 4 + 4 + 5 = 13, without the four letters of the type that
    // the buffer also holds.
    quint32 length = qToBigEndian<quint32>(13);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png.append(reinterpret_cast<const char*>(&length), 4).append(ihdr).append(reinterpret_cast<const char*>(&crc), 4);
    return png;
}

// Members are built in the order they are declared, so the store exists before the global state
// and the services that are given it, and the screen pointer comes last.
class GalleryTest : public ::testing::Test {
protected:
    // The screen is destroyed before any member, because it works on the services and the store to
    // the end of its life.
    ~GalleryTest() override { screen.reset(); }

    // Every name gets its own file with the same size and colours. The returned path is the one
    // that records carry and that tile() compares, so keep it rather than the bare name.
    QString picture(const QString& name) {
        return test::write_picture(assets, "assets/images/chat/" + name, {90, 120}, QColor(0xf5, 0x9e, 0x0b),
                                   QColor(0x1e, 0x3a, 0x8a));
    }
    // Appends a record straight to the store's state, so call it before open(). The type is 0 for
    // a picture, 1 for a voice message and 2 for a video, and the time decides the order on
    // screen.
    void unlock(const QString& path, const QString& character, double time, int type = 0) {
        store.state().append(
            QJsonObject{{"filepath", path}, {"character", character}, {"timestamp", time}, {"type", type}});
    }
    // The size is set before the screen is shown, and pending events are run before it is
    // returned, because the tiles that get made depend on the area laid out.
    Gallery& open() {
        screen = std::make_unique<Gallery>(services);
        screen->resize(540, 960);
        screen->show();
        QApplication::processEvents();
        return *screen;
    }
    // Searches only the tiles that exist at the moment. In a long gallery the result is null for
    // media too far from the visible area to have a tile yet.
    GalleryItem* tile(const QString& path) const {
        for (GalleryItem* t : screen->tiles())
            if (t->item_path() == path)
                return t;
        return nullptr;
    }
    // The release lands 2 pixels right and 1 down from the press, about 2.2 pixels away, which is
    // well within the distance that counts as a tap. With the right button the same gesture opens
    // the menu.
    static void tap(GalleryItem* t, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(t, button, {}, QPoint(20, 20));
        QTest::mouseRelease(t, button, {}, QPoint(22, 21));
    }
    // True as soon as no tile is loading. Tiles that hold no picture or a missing one also pass,
    // and so does an empty list, so callers check the final state themselves.
    static bool all_loaded(const QList<GalleryItem*>& tiles) {
        for (const GalleryItem* t : tiles)
            if (t->picture_state() == GalleryItem::PictureState::LOADING)
                return false;
        return true;
    }

    test::TempUserData data;
    test::TempAssetRoot assets{test::TempAssetRoot::WithSprites};
    test::FakePlayers players;
    GalleryGlobal store{{}, 0};
    ChatAppGlobal global{&store};
    Services services{global, store};
    std::unique_ptr<Gallery> screen;
};

TEST_F(GalleryTest, NothingUnlockedShowsOnlyTheEmptyLabel) {
    Gallery& gallery = open();
    EXPECT_TRUE(gallery.no_images_label()->isVisible());
    EXPECT_TRUE(gallery.sections().isEmpty());
    EXPECT_EQ(gallery.title_label()->text(), QString("Gallery (0/%1)").arg(core::unlockable_media::current().total));
}

TEST_F(GalleryTest, SectionsComeByNewestMediaThenWhatIsLeftFolded) {
    // The records are appended out of time order, 3, 5, 2, 1, so the expected order of Rachel,
    // Cathryn, Juniper, Stranger can only come from the timestamps.
    unlock(picture("c.jpg"), "cathryn", 3);
    unlock(picture("r.jpg"), "rachel", 5);
    unlock(picture("j.jpg"), "rosedrop-juniper", 2);
    unlock(picture("s.jpg"), "stranger", 1);
    Gallery& gallery = open();
    EXPECT_FALSE(gallery.no_images_label()->isVisible());
    EXPECT_EQ(gallery.title_label()->text(), QString("Gallery (4/%1)").arg(core::unlockable_media::current().total));

    const QStringList expected = {
        QString("Rachel 1/%1").arg(per_char("rachel")),
        QString("Cathryn 1/%1").arg(per_char("cathryn")),
        QString("Juniper (RD) 1/%1").arg(per_char("rosedrop-juniper")),
        "Stranger 1/-1",
    };
    QStringList titles;
    for (const gallery_character_images* section : gallery.sections())
        titles << section->title();
    EXPECT_EQ(titles.mid(0, 4), expected);
    // The rest: every roster character with something to unlock, in roster order, none unlocked, folded.
    int at = 4;
    for (const QString& name : ChatAppConstants::get_character_list(false)) {
        // Characters with unlocked media were checked above. The lookup gives -1 for a name
        // outside the table, so the <= 0 test skips both unknown names and those with nothing to
        // unlock.
        if (QStringList{"rachel", "cathryn", "rosedrop-juniper"}.contains(name) || per_char(name) <= 0)
            continue;
        // A fatal check, because the next line indexes the list with the same counter.
        ASSERT_LT(at, gallery.sections().size());
        gallery_character_images* section = gallery.sections()[at++];
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(section->character_name, name);
        EXPECT_TRUE(section->title().endsWith(QString(" 0/%1").arg(per_char(name))));
        EXPECT_TRUE(section->folded());
        EXPECT_EQ(section->fold_icon(), gallery_character_images::ICON_FOLDED);
        section->header()->click();  // an empty section never unfolds
        EXPECT_TRUE(section->folded());
    }

    // The counter has passed every expected section, so equality here rules out extra sections at
    // the end.
    EXPECT_EQ(at, gallery.sections().size());

    gallery_character_images* rachel = gallery.sections().first();
    EXPECT_FALSE(rachel->folded());
    EXPECT_EQ(rachel->fold_icon(), gallery_character_images::ICON_UNFOLDED);
    rachel->header()->click();
    EXPECT_TRUE(rachel->folded());
    EXPECT_EQ(rachel->fold_icon(), gallery_character_images::ICON_FOLDED);
    rachel->header()->click();
    EXPECT_FALSE(rachel->folded());
}

TEST_F(GalleryTest, EachKindOfMediaGetsItsTile) {
    const QString still = picture("still.jpg");
    const QString voice = assets.write("assets/audio/voice.mp3");
    const QString clip = assets.write("assets/video/clip.ogv");
    // These give the clip and the voice message something to show: the video's thumbnail is named
    // after the clip, clip_thumb.jpg for clip.ogv, while the audio thumbnail has one fixed name.
    test::write_picture(assets, "assets/video/clip_thumb.jpg", {160, 90}, Qt::red, Qt::blue);
    test::write_picture(assets, "assets/images/audio_thumbnail.jpg", {64, 64}, Qt::darkBlue, Qt::blue);
    // Written by hand because unlock() always sets a type. A record without one must still become
    // a picture tile.
    store.state().append(QJsonObject{{"filepath", still}, {"character", "rachel"}, {"timestamp", 3}});
    unlock(voice, "rachel", 2, 1);
    unlock(clip, "rachel", 1, 2);
    open();
    EXPECT_NE(qobject_cast<GalleryItemImg*>(tile(still)), nullptr);
    EXPECT_NE(qobject_cast<GalleryItemAudio*>(tile(voice)), nullptr);
    EXPECT_NE(qobject_cast<GalleryItemVideo*>(tile(clip)), nullptr);
    const QList<GalleryItem*> tiles = screen->tiles();
    ASSERT_TRUE(QTest::qWaitFor([&] { return all_loaded(tiles); }));
    for (GalleryItem* t : tiles) {
        SCOPED_TRACE(t->item_path().toStdString());
        EXPECT_EQ(t->picture_state(), GalleryItem::PictureState::SHOWN);
        EXPECT_FALSE(t->shown_picture().isNull());
        // Square at its own size, not the file's.
        EXPECT_EQ(t->width(), t->height());
        // The source pictures are 90, 160 and 64 pixels wide, so matching the tile's width means
        // the picture was fitted to it. One pixel is left for rounding.
        EXPECT_LE(std::abs(t->shown_picture().width() - t->width()), 1);
    }
}

TEST_F(GalleryTest, OneMenuAtATimeAndATapOnAnOpenMenuOnlyClosesIt) {
    const QString a = picture("a.jpg");
    const QString b = picture("b.jpg");
    const QString voice = assets.write("assets/audio/voice.mp3");
    unlock(a, "rachel", 3);
    unlock(b, "rachel", 2);
    unlock(voice, "rachel", 1, 1);
    Gallery& gallery = open();
    auto* first = qobject_cast<GalleryItemImg*>(tile(a));
    // The spy counts reports from this one tile, since a right click is expected to make two of
    // them.
    QSignalSpy long_presses(first, &GalleryItem::long_pressed);

    // A right click opens the menu at once, without waiting for the timer.
    QTest::mousePress(first, Qt::RightButton, {}, QPoint(20, 20));
    EXPECT_EQ(long_presses.count(), 1);
    EXPECT_TRUE(first->menu_open());
    // The release of a right click reports a long press again. The second report must leave the
    // menu open, or it would vanish as soon as the button was let go.
    QTest::mouseRelease(first, Qt::RightButton, {}, QPoint(20, 20));
    EXPECT_EQ(long_presses.count(), 2);
    EXPECT_EQ(gallery.last_long_pressed_img, first);

    // With the menu open, a tap is used up by closing it and must not go on to open the viewer.
    tap(first);
    EXPECT_FALSE(first->menu_open());
    EXPECT_TRUE(gallery.media_viewer()->isHidden());

    tap(first, Qt::RightButton);
    // A tap on another tile does both things at once: it closes the open menu and shows the tapped
    // picture. The gallery also forgets which tile had the menu.
    tap(tile(b));
    EXPECT_FALSE(first->menu_open());
    EXPECT_TRUE(gallery.media_viewer()->isVisible());
    EXPECT_EQ(gallery.media_viewer()->current_media_path(), b);
    EXPECT_EQ(gallery.last_long_pressed_img, nullptr);
    gallery.media_viewer()->close_viewer();

    // A voice message has no menu, but its long press closes the open one.
    tap(first, Qt::RightButton);
    tap(tile(voice), Qt::RightButton);
    EXPECT_FALSE(tile(voice)->menu_open());
    EXPECT_FALSE(first->menu_open());
}

TEST_F(GalleryTest, HoldingReportsALongPressAndADragCancelsThePress) {
    unlock(picture("a.jpg"), "rachel", 1);
    open();
    GalleryItem* t = screen->tiles().first();
    QSignalSpy taps(t, &GalleryItem::short_pressed);
    QSignalSpy long_presses(t, &GalleryItem::long_pressed);
    {
        test::FastTime fast;  // the hold takes 2 ms instead of 0.2 s
        QTest::mousePress(t, Qt::LeftButton, {}, QPoint(30, 30));
        ASSERT_TRUE(QTest::qWaitFor([&] { return long_presses.count() == 1; }));
        QTest::mouseRelease(t, Qt::LeftButton, {}, QPoint(30, 30));
        EXPECT_EQ(taps.count(), 0);  // the hold was the press
        // The hold opened the menu. It is closed here because a tap on an open menu would only
        // close it, which would spoil the counts below.
        t->hide_long_press_buttons();
    }

    // Moving 15 pixels with the button held is a scroll: nothing is reported.
    QTest::mousePress(t, Qt::LeftButton, {}, QPoint(30, 30));
    // The event names no button as its cause but lists the left one as held, which is how a drag
    // looks to the widget.
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 45), t->mapToGlobal(QPointF(30, 45)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(t, &move);
    // The timer must stop at the move, or a slow scroll would turn into a long press while the
    // finger is still down.
    EXPECT_FALSE(t->long_press_timer()->isActive());
    // The release is 15 pixels from the press, a distance that is still a tap further down, so it
    // is the move that cancels this one.
    QTest::mouseRelease(t, Qt::LeftButton, {}, QPoint(30, 45));
    EXPECT_EQ(taps.count(), 0);
    EXPECT_EQ(long_presses.count(), 1);

    // 15 pixels away without a drag is still a tap; 16 is not.
    QTest::mousePress(t, Qt::LeftButton, {}, QPoint(30, 30));
    // Distance is measured in a straight line: 9 across and 12 down make exactly 15. The later
    // release at 16 straight down falls just outside.
    QTest::mouseRelease(t, Qt::LeftButton, {}, QPoint(39, 42));
    EXPECT_EQ(taps.count(), 1);
    QTest::mousePress(t, Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mouseRelease(t, Qt::LeftButton, {}, QPoint(30, 46));
    EXPECT_EQ(taps.count(), 1);
}

TEST_F(GalleryTest, TheBackgroundButtonSetsAndResetsTheGlobal) {
    const QString a = picture("a.jpg");
    unlock(a, "rachel", 1);
    open();
    auto* t = qobject_cast<GalleryItemImg*>(tile(a));
    tap(t, Qt::RightButton);
    EXPECT_EQ(t->background_button_text(), "Set as Background");
    t->background_button()->click();
    EXPECT_FALSE(t->menu_open());
    EXPECT_EQ(global.read_global(GalleryItemImg::BACKGROUND_GLOBAL).toString(), a);

    // The label is worked out each time the menu opens. The global now holds this tile's path, so
    // the same button offers to reset it.
    tap(t, Qt::RightButton);
    EXPECT_EQ(t->background_button_text(), "Reset Background");
    t->background_button()->click();
    EXPECT_TRUE(global.read_global(GalleryItemImg::BACKGROUND_GLOBAL).isNull());
}

TEST_F(GalleryTest, SavingToTheDeviceWritesAFreeJpegNameOrSaysWhyNot) {
    QTemporaryDir downloads;
    // The downloads folder is a setting shared by the whole process, so the old value is kept and
    // put back at the end for the tests that follow.
    const QString previous = platform::paths::downloads_dir();
    platform::paths::set_downloads_dir(downloads.path());
    const QString a = picture("a.jpg");
    const QString broken = assets.write("assets/images/chat/broken.jpg", "not a picture");
    unlock(a, "rachel", 2);
    unlock(broken, "rachel", 1);
    open();
    auto* t = qobject_cast<GalleryItemImg*>(tile(a));
    for (int i = 0; i < 2; ++i) {
        tap(t, Qt::RightButton);
        t->save_button()->click();
        EXPECT_FALSE(t->menu_open());
    }
    // The second save finds a.jpg taken and moves on to a_1.jpg instead of overwriting it.
    EXPECT_EQ(QDir(downloads.path()).entryList(QDir::Files), (QStringList{"a.jpg", "a_1.jpg"}));
    EXPECT_EQ(QImageReader(downloads.filePath("a_1.jpg")).format(), "jpeg");

    {
        platform::log::Capture log;
        auto* bad = qobject_cast<GalleryItemImg*>(tile(broken));
        tap(bad, Qt::RightButton);
        // A picture that cannot be read leaves the menu open, whereas a successful save closes it.
        bad->save_button()->click();
        EXPECT_TRUE(log.texts(Stream::Out).contains("Failed to load texture"));
        EXPECT_TRUE(bad->menu_open());
    }
    {
        platform::log::Capture log;
        // Nothing creates this folder. The save has to fail with a note and must not make the
        // folder itself.
        platform::paths::set_downloads_dir(downloads.filePath("gone"));
        tap(t, Qt::RightButton);
        t->save_button()->click();
        EXPECT_TRUE(log.has_fragment(Level::Error, "couldn't save the picture"));
        EXPECT_TRUE(t->menu_open());
        EXPECT_TRUE(t->save_note()->isVisible());
        EXPECT_FALSE(QFileInfo::exists(downloads.filePath("gone")));
    }
    // Still two files, so neither failed save left a partial one behind.
    EXPECT_EQ(QDir(downloads.path()).entryList(QDir::Files).size(), 2);
    platform::paths::set_downloads_dir(previous);
}

TEST_F(GalleryTest, TheViewerStepsAcrossSectionsWithoutWrapping) {
    const QString newest = picture("n.jpg");
    const QString clip = assets.write("assets/video/clip.ogv");
    const QString oldest = picture("o.jpg");
    const QString png = test::write_picture(assets, "assets/images/chat/p.png", {40, 40}, Qt::red, Qt::blue);
    // The viewer walks the media in screen order: Rachel's picture and clip, then Cathryn's two
    // pictures. The place "1 / 4" counts all four, even the one the viewer will refuse.
    unlock(newest, "rachel", 4);
    unlock(clip, "rachel", 3, 2);
    unlock(oldest, "cathryn", 2);
    unlock(png, "cathryn", 1);
    Gallery& gallery = open();
    MediaViewer* viewer = gallery.media_viewer();

    tap(tile(newest));
    auto* position = viewer->findChild<QLabel*>("ViewerPosition");
    EXPECT_EQ(position->text(), "1 / 4");
    // Each item names its sender, and pictures offer to be saved.
    EXPECT_EQ(viewer->caption()->text(), "Rachel");
    EXPECT_TRUE(viewer->save_button()->isVisible());
    // The signal is emitted by hand in place of a swipe. Its argument is the item being left, not
    // the one wanted, so asking from the newest picture leads to the clip.
    emit viewer->next_image_request(newest);
    EXPECT_EQ(viewer->mode(), MediaViewer::Mode::VIDEO);
    EXPECT_EQ(viewer->current_media_path(), clip);
    EXPECT_EQ(position->text(), "2 / 4");
    EXPECT_FALSE(viewer->save_button()->isVisible());
    emit viewer->next_image_request(clip);
    EXPECT_EQ(viewer->current_media_path(), oldest);
    EXPECT_EQ(viewer->caption()->text(), "Cathryn");
    // Nothing comes before the first item, so the request ends on it instead of wrapping to the
    // last. The viewer was showing the oldest picture, so the answer goes by the path in the
    // signal and not by what is on screen.
    emit viewer->prev_image_request(newest);
    EXPECT_EQ(viewer->current_media_path(), newest);
    viewer->close_viewer();

    // A ".png" shows as a picture tile, but the viewer does not take it.
    EXPECT_NE(qobject_cast<GalleryItemImg*>(tile(png)), nullptr);
    // Capturing starts only here, so the exact comparison of error lines covers nothing but the
    // refused tap.
    platform::log::Capture log;
    tap(tile(png));
    EXPECT_TRUE(viewer->isHidden());
    EXPECT_EQ(log.texts(Stream::Err), QStringList{"ERROR: couldn't handle showing media viewer with media path: " +
                                                  png + " perhaps unknown file extension?"});
}

// The caption's time comes from the unlock's moment, where the record has one.
TEST(GalleryCaption, TheArrivalTimeIsTheUnlocksMomentOrNone) {
    // Small numbers such as 4 can order records but are not taken for a moment in time, which is
    // why captions in the fixture's tests are a bare name.
    struct Case {
        const char* name;
        QJsonObject record;
        std::optional<qint64> seconds;
    };
    const Case cases[] = {
        {"an unlock's moment", {{"timestamp", 1800000000.0}}, 1800000000},
        {"a small number", {{"timestamp", 4}}, std::nullopt},
        {"no timestamp", {}, std::nullopt},
        {"a text", {{"timestamp", "yesterday"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QDateTime> when = Gallery::arrival_time(c.record);
        // Fatal, because once both sides agree, a present result also means that the expected
        // seconds may be read.
        ASSERT_EQ(when.has_value(), c.seconds.has_value());
        if (when) {
            EXPECT_EQ(when->toSecsSinceEpoch(), *c.seconds);
        }
    }
}

TEST_F(GalleryTest, BadRecordsShowAMissingTileEachWithOneErrorAndStayInTheGallery) {
    const QString good = picture("good.jpg");
    // Each bad path fails for its own reason: no file, contents that are no picture, enormous
    // stated dimensions, a path that climbs out of the assets, and one that is no asset path at
    // all.
    const QString missing = platform::paths::asset("assets/images/chat/missing.jpg");
    const QString text = assets.write("assets/images/chat/text.jpg", "just some text");
    const QString huge = assets.write("assets/images/chat/huge.png", huge_png_header());
    const QString outside = "asset://../outside.jpg";
    const QString not_asset = "/etc/hostname.jpg";
    unlock(good, "rachel", 6);
    unlock(missing, "rachel", 5);
    unlock(text, "rachel", 4);
    unlock(huge, "rachel", 3);
    unlock(outside, "rachel", 2);
    unlock(not_asset, "rachel", 1);
    // The stored bytes are read before the screen opens, to show later that displaying bad records
    // does not rewrite or drop them.
    const QByteArray stored = data.read("virtualphone/gallery/unlocked_photos");

    platform::log::Capture log;
    open();
    const QList<GalleryItem*> tiles = screen->tiles();
    ASSERT_TRUE(QTest::qWaitFor([&] { return all_loaded(tiles); }));
    EXPECT_EQ(tile(good)->picture_state(), GalleryItem::PictureState::SHOWN);
    for (const QString& bad : {missing, text, huge, outside, not_asset}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_EQ(tile(bad)->picture_state(), GalleryItem::PictureState::MISSING);
        int lines = 0;
        for (const QString& line : log.texts(Stream::Err))
            lines += line.startsWith("ERROR: ") && line.contains(bad) ? 1 : 0;
        // One line for each path: a failure must be reported, but not again on every repaint or
        // retry.
        EXPECT_EQ(lines, 1);
    }
    EXPECT_TRUE(log.has_fragment(Level::Error, "gallery media refused, not a packaged asset path: " + outside));
    EXPECT_EQ(data.read("virtualphone/gallery/unlocked_photos"), stored);
    EXPECT_EQ(screen->tiles().size(), 6);
}

TEST_F(GalleryTest, OnlyTilesNearTheScreenAreMadeAndHoldPictures) {
    const QString shared = picture("shared.jpg");
    QString last;
    for (int i = 0; i < 90; ++i) {
        last = platform::paths::asset(QString("assets/images/chat/p%1.jpg").arg(i));
        // Copying needs real file names, so both paths are resolved first, while the record keeps
        // the asset path.
        QFile::copy(platform::paths::resolve_asset(shared), platform::paths::resolve_asset(last));
        // Times fall from 100 to 11, so the first copy is the newest and the one left in "last"
        // ends up at the very bottom.
        unlock(last, "rachel", 100 - i);
    }
    Gallery& gallery = open();
    const QList<GalleryItem*> first_tiles = gallery.tiles();
    // About five rows are on screen: nowhere near thirty rows of tiles are made.
    EXPECT_GT(first_tiles.size(), 0);
    EXPECT_LT(first_tiles.size(), 40);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The loading check alone would pass for a tile that has not started yet, so the first
        // tile must also have reached SHOWN.
        return all_loaded(first_tiles) && first_tiles.first()->picture_state() == GalleryItem::PictureState::SHOWN;
    }));

    QScrollBar* bar = gallery.scroll_area()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The bottom tile is made only after the scroll is handled, so the lookup may still return
        // null on early tries.
        GalleryItem* bottom = tile(last);
        return bottom && bottom->picture_state() == GalleryItem::PictureState::SHOWN;
    }));
    // Scrolled far away, the first tiles gave their pictures back.
    EXPECT_EQ(first_tiles.first()->picture_state(), GalleryItem::PictureState::NONE);
    // The jump to the end skips the middle rows, which must not be filled in on the way.
    EXPECT_LT(gallery.tiles().size(), 90);
}

}  // namespace
