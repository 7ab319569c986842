/*
 * Drives the full-screen viewer through pictures, videos and voice messages. The fixture puts it
 * on a visible host with fake players, so a test shows an item, sends presses, keys or player
 * signals, and then compares the visible parts with what the players were told. A video starts as
 * soon as it is shown, while a voice clip arrives later and must be waited for before it can play.
 * One audio player serves both voice messages and the separate sound tracks of videos. The last
 * test leaves the fakes out and runs on Qt's own players.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include "platform/log.h"
#include "platform/paths.h"
#include "support/eventually.h"
#include "ui/gallery/media_viewer.h"
#include "ui/gallery/voice_message_bar.h"
#include "../ui_test_helpers.h"

namespace {

// The order of the members matters. The fake players must exist before the viewer is built, and
// the viewer is declared after its host so that it is destroyed first, before the parent would
// delete its children.
class MediaViewerTest : public ::testing::Test {
protected:
    MediaViewerTest() : viewer(&host) {
        host.resize(540, 960);
        host.show();
        // The casts are unchecked. They hold only because the fakes were in place when the viewer
        // made its players.
        video = static_cast<test::FakeClipPlayer*>(viewer.video_player());
        audio = static_cast<test::FakeClipPlayer*>(viewer.audio_player());
    }

    QSlider* slider() const { return viewer.voice_bar()->slider(); }
    QToolButton* button() const { return viewer.voice_bar()->button(); }
    // QIcon has no equality operator, so icons are compared by cache key, which copies of the same
    // icon share.
    bool shows_play_icon() const { return button()->icon().cacheKey() == viewer.voice_bar()->audio_play.cacheKey(); }
    bool shows_pause_icon() const { return button()->icon().cacheKey() == viewer.voice_bar()->audio_pause.cacheKey(); }
    // Looks a part up by object name, which must exist because the result is used at once. A part
    // inside a hidden parent counts as not visible, so the viewer has to be open for a true
    // result.
    bool part_visible(const char* name) const {
        return viewer.findChild<QWidget*>(QString::fromLatin1(name))->isVisible();
    }

    // Sends only a press and a release, without moves between them, so the viewer judges the
    // gesture by its two end points. Both are in the viewer's own coordinates.
    void drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(&viewer, button, {}, from);
        QTest::mouseRelease(&viewer, button, {}, to);
    }

    test::TempAssetRoot assets{test::TempAssetRoot::WithSprites};
    test::FakePlayers players;
    QWidget host;
    MediaViewer viewer;
    // These point at the players inside the viewer, so what a test sets on them, such as a
    // position, is what the viewer reads.
    test::FakeClipPlayer* video = nullptr;
    test::FakeClipPlayer* audio = nullptr;
};

TEST_F(MediaViewerTest, EachModeShowsItsParts) {
    EXPECT_TRUE(viewer.isHidden());
    const QString picture = test::write_picture(assets, "assets/images/Rachel04.jpg", {120, 90}, Qt::red, Qt::blue);
    viewer.show_image(picture);
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_EQ(viewer.geometry(), host.rect());
    EXPECT_EQ(viewer.mode(), MediaViewer::Mode::PICTURE);
    EXPECT_EQ(viewer.current_media_path(), picture);
    EXPECT_EQ(viewer.shown_picture().size(), QSize(120, 90));
    EXPECT_TRUE(part_visible("PictureArea"));
    EXPECT_FALSE(part_visible("VideoArea"));
    EXPECT_FALSE(part_visible("VoiceMsgContainer"));

    const QString clip = assets.write("assets/video/clip.ogv");
    viewer.show_video(clip);
    EXPECT_EQ(viewer.mode(), MediaViewer::Mode::VIDEO);
    EXPECT_FALSE(part_visible("PictureArea"));
    EXPECT_TRUE(part_visible("VideoArea"));
    EXPECT_FALSE(part_visible("VoiceMsgContainer"));
    EXPECT_TRUE(video->is_playing());

    viewer.show_audio(assets.write("assets/audio/voice.ogg"));
    EXPECT_EQ(viewer.mode(), MediaViewer::Mode::AUDIO);
    EXPECT_TRUE(part_visible("PictureArea"));
    EXPECT_FALSE(part_visible("VideoArea"));
    EXPECT_TRUE(part_visible("VoiceMsgContainer"));
    // A voice message comes with a picture although the call names only the sound.
    EXPECT_FALSE(viewer.shown_picture().isNull());
    // Switching to another kind of item must stop the clip that was playing, or it would run on
    // unseen.
    EXPECT_FALSE(video->is_playing());
}

TEST_F(MediaViewerTest, AMissingPictureStillOpens) {
    viewer.show_image(QStringLiteral("asset://assets/images/missing.jpg"));
    // Opening does not depend on loading: the viewer is up with a null picture, and can be closed
    // like any other.
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_TRUE(viewer.shown_picture().isNull());
}

TEST_F(MediaViewerTest, TapsCloseAndSwipesAskForNeighbours) {
    const QString picture = test::write_picture(assets, "assets/images/a.jpg", {40, 40}, Qt::red, Qt::blue);
    QSignalSpy next(&viewer, &MediaViewer::next_image_request);
    QSignalSpy prev(&viewer, &MediaViewer::prev_image_request);
    // The limits are tested from both sides. A tap allows 10 pixels in a straight line, so 6
    // across and 8 down still closes and 11 does not. A swipe needs 50 pixels sideways, leftwards
    // for next and rightwards for previous, so a drag of 10 across and 300 down is neither.
    struct Case {
        const char* name;
        QPoint offset;
        Qt::MouseButton button;
        const char* outcome;  // "closed", "next", "prev" or "nothing"
    };
    const QList<Case> cases{
        {"in place", {0, 0}, Qt::LeftButton, "closed"},
        {"10 px apart", {6, 8}, Qt::LeftButton, "closed"},
        {"11 px apart, short sideways", {11, 0}, Qt::LeftButton, "nothing"},
        {"49 px to the right", {49, 0}, Qt::LeftButton, "nothing"},
        {"50 px to the right", {50, 0}, Qt::LeftButton, "prev"},
        {"50 px to the left", {-50, 0}, Qt::LeftButton, "next"},
        {"long vertical drag", {10, 300}, Qt::LeftButton, "nothing"},
        {"right button in place", {0, 0}, Qt::RightButton, "nothing"},
    };
    for (const Case& c : cases) {
        // An earlier case may have closed the viewer, so each one starts by opening it again and
        // emptying both spies.
        viewer.show_image(picture);
        next.clear();
        prev.clear();
        drag({270, 480}, QPoint(270, 480) + c.offset, c.button);
        const QString outcome = viewer.isHidden() ? "closed" : next.size() ? "next" : prev.size() ? "prev" : "nothing";
        EXPECT_EQ(outcome, QString::fromLatin1(c.outcome)) << c.name;
        // A single gesture may ask for one neighbour at most.
        EXPECT_LE(next.size() + prev.size(), 1) << c.name;
        if (next.size()) {
            EXPECT_EQ(next.at(0).at(0).toString(), picture);
        }
        if (prev.size()) {
            EXPECT_EQ(prev.at(0).at(0).toString(), picture);
        }
    }
}

TEST_F(MediaViewerTest, NeighbourRequestsStopBothPlayersFirst) {
    const QString clip = assets.write("assets/video/clip.ogv");
    // The track is found by name beside the clip: clip.ogv goes with clip_audio.ogg.
    assets.write("assets/video/clip_audio.ogg");
    viewer.show_video(clip);
    ASSERT_TRUE(video->is_playing());
    ASSERT_TRUE(audio->is_playing());
    bool stopped_when_asked = false;
    // The players are sampled inside the handler, at the moment of the request. Looking after the
    // drag would prove nothing, because a video that nobody replaces starts again.
    QObject::connect(&viewer, &MediaViewer::next_image_request, &viewer,
                     [&] { stopped_when_asked = !video->is_playing() && !audio->is_playing(); });
    drag({400, 480}, {300, 480});
    EXPECT_TRUE(stopped_when_asked);
}

TEST_F(MediaViewerTest, AVideoWithNoNeighbourPlaysOnAfterASwipe) {
    const QString clip = assets.write("assets/video/clip.ogv");
    assets.write("assets/video/clip_audio.ogg");
    viewer.show_video(clip);
    // Both are moved away from the start so that a restart from 0 can be told from simply playing
    // on.
    video->set_position(2.0);
    audio->set_position(2.0);
    drag({400, 480}, {300, 480});  // nobody answers, as in a chat
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_EQ(viewer.current_media_path(), clip);
    EXPECT_TRUE(video->is_playing());
    EXPECT_TRUE(audio->is_playing());
    // The players were stopped for the request and, as no host showed anything else, are started
    // again from the beginning.
    EXPECT_EQ(video->played_from.last(), 0.0);
    EXPECT_EQ(audio->played_from.last(), 0.0);

    // A host that answers shows its item; the old video stays stopped.
    const QString picture = test::write_picture(assets, "assets/images/a.jpg", {40, 40}, Qt::red, Qt::blue);
    viewer.show_video(clip);
    // The handler runs during the signal, so the new picture is already in place when the viewer
    // decides whether the old video should resume.
    QObject::connect(&viewer, &MediaViewer::prev_image_request, &viewer, [&] { viewer.show_image(picture); });
    drag({300, 480}, {400, 480});
    EXPECT_EQ(viewer.current_media_path(), picture);
    EXPECT_FALSE(video->is_playing());
    EXPECT_FALSE(audio->is_playing());
}

TEST_F(MediaViewerTest, ArrowKeysAskOncePerPress) {
    viewer.show_image(test::write_picture(assets, "assets/images/a.jpg", {40, 40}, Qt::red, Qt::blue));
    QSignalSpy next(&viewer, &MediaViewer::next_image_request);
    QSignalSpy prev(&viewer, &MediaViewer::prev_image_request);
    QTest::keyClick(&viewer, Qt::Key_Right);
    QTest::keyClick(&viewer, Qt::Key_Left);
    QTest::keyClick(&viewer, Qt::Key_Left);
    // A real press counts even without its release. With the two clicks before it, this makes the
    // three requests expected below.
    QTest::keyPress(&viewer, Qt::Key_Left, {}, -1);
    // The final true marks the event as an automatic repeat from a held key, which must not step
    // again.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(&viewer, &repeat);
    EXPECT_EQ(next.size(), 1);
    EXPECT_EQ(prev.size(), 3);
    QTest::keyClick(&viewer, Qt::Key_Escape);  // closes like a tap
    EXPECT_FALSE(viewer.isVisible());
    // Once closed, the viewer ignores the arrows, so the count stays at 1.
    QTest::keyClick(&viewer, Qt::Key_Right);
    EXPECT_EQ(next.size(), 1);
}

TEST_F(MediaViewerTest, VideoPlaysWithItsOwnTrackOnly) {
    const QString with_track = assets.write("assets/video/a.ogv");
    assets.write("assets/video/a_audio.ogg");
    // With both an .ogg and a .wav beside the clip, the .wav is the one chosen.
    const QString wav = assets.write("assets/video/a_audio.wav");
    const QString silent = assets.write("assets/video/b.ogv");
    video->frame_size = QSize(1920, 1080);
    viewer.show_video(with_track);
    EXPECT_TRUE(video->is_playing());
    EXPECT_TRUE(audio->is_playing());
    EXPECT_TRUE(audio->source().toLocalFile().endsWith(QStringLiteral("a_audio.wav")))
        << audio->source().toString().toStdString();
    EXPECT_NEAR(viewer.video_aspect_ratio(), 16.0 / 9.0, 1e-9);

    video->frame_size = QSize(1080, 1920);
    viewer.show_video(silent);
    EXPECT_TRUE(video->is_playing());
    // The previous track has to be unloaded, or the sound of the first video would play under the
    // silent one.
    EXPECT_FALSE(audio->has_source());
    EXPECT_FALSE(audio->is_playing());
    // The size is announced again through the signal, as a player does once it knows the frame:
    // 1080 by 1920 gives 9/16.
    emit video->video_size_changed(QSize(1080, 1920));
    EXPECT_NEAR(viewer.video_aspect_ratio(), 9.0 / 16.0, 1e-9);
    (void)wav;
}

TEST_F(MediaViewerTest, VideoLoopsWithItsTrackInStep) {
    // A video without a track comes first, so the next one shows that the audio player is taken
    // into use again.
    viewer.show_video(assets.write("assets/video/a.ogv"));
    assets.write("assets/video/b_audio.mp3");
    viewer.show_video(assets.write("assets/video/b.ogv"));
    // The track is put at 5.5 seconds, so that a loop which rewinds only the video would be
    // noticed.
    audio->set_position(5.5);
    video->play_to_end();
    EXPECT_TRUE(video->is_playing());
    EXPECT_EQ(video->played_from.last(), 0.0);
    EXPECT_TRUE(audio->is_playing());
    EXPECT_EQ(audio->played_from.last(), 0.0);
    viewer.close_viewer();
    EXPECT_FALSE(video->is_playing());
    EXPECT_FALSE(audio->is_playing());
    EXPECT_TRUE(viewer.isHidden());
}

TEST_F(MediaViewerTest, AudioClipArrivesInTheBackgroundAndPlaysFromTheSlider) {
    const QString clip = assets.write("assets/audio/voice.ogg");
    viewer.show_audio(clip);
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_TRUE(shows_play_icon());
    EXPECT_EQ(slider()->value(), 0);
    // Before the clip has arrived the button does nothing.
    button()->click();
    // A click before the clip is there must not be remembered and carried out later either: the
    // player is still idle once the source has arrived.
    EXPECT_EQ(audio->plays, 0);
    ASSERT_EVENTUALLY(audio->has_source());
    EXPECT_FALSE(audio->is_playing());
    // The viewer's bar shows the time played and the length side by side.
    auto* time = viewer.voice_bar()->findChild<QLabel*>(QStringLiteral("AudioTime"));
    auto* elapsed = viewer.voice_bar()->elapsed_label();
    ASSERT_NE(time, nullptr);
    ASSERT_NE(elapsed, nullptr);
    EXPECT_EQ(time->text(), QStringLiteral("0:08"));
    EXPECT_EQ(elapsed->text(), QStringLiteral("0:00"));

    slider()->setValue(50);
    // The slider runs from 0 to 100 over the fake clip's 8 seconds, so 50 starts playback at 4.0.
    button()->click();
    ASSERT_TRUE(audio->is_playing());
    EXPECT_DOUBLE_EQ(audio->played_from.last(), 4.0);
    EXPECT_TRUE(shows_pause_icon());

    audio->set_position(6.0);
    // 6 of 8 seconds is 75. The slider follows playback with a delay, so it is waited for, and the
    // labels are read only after that.
    ASSERT_EVENTUALLY_EQ(slider()->value(), 75);
    EXPECT_EQ(elapsed->text(), QStringLiteral("0:06"));
    EXPECT_EQ(time->text(), QStringLiteral("0:08"));

    button()->click();
    EXPECT_FALSE(audio->is_playing());
    EXPECT_TRUE(shows_play_icon());

    // A drag of the slider pauses; only the button plays again, from the slider.
    button()->click();
    // Pressing the slider is enough to pause, and the release does not start playback again.
    QTest::mousePress(slider(), Qt::LeftButton, {}, QPoint(slider()->width() / 4, slider()->height() / 2));
    EXPECT_FALSE(audio->is_playing());
    EXPECT_TRUE(shows_play_icon());
    QTest::mouseRelease(slider(), Qt::LeftButton, {}, QPoint(slider()->width() / 4, slider()->height() / 2));
    EXPECT_FALSE(audio->is_playing());
    // A press at a quarter of the width lands near 25. The slack is there because the handle and
    // the style shift the exact value.
    EXPECT_NEAR(slider()->value(), 25, 6);
    const int chosen = slider()->value();
    button()->click();
    // The start is worked out from the value the slider really took, so the check stays exact
    // whatever the style: 25 would give 2.0 seconds.
    EXPECT_DOUBLE_EQ(audio->played_from.last(), 8.0 * chosen / 100.0);
    button()->click();

    // The click before paused the clip and this one starts it again, so the end is reached from a
    // playing state.
    button()->click();
    audio->play_to_end();
    // Unlike a video, a voice message does not loop: it goes back to the start and waits with the
    // play icon.
    EXPECT_EQ(slider()->value(), 0);
    EXPECT_EQ(audio->position(), 0.0);
    EXPECT_TRUE(shows_play_icon());
    EXPECT_EQ(time->text(), QStringLiteral("0:08"));
    EXPECT_EQ(elapsed->text(), QStringLiteral("0:00"));
}

TEST_F(MediaViewerTest, ALateClipForAnEarlierItemIsDropped) {
    platform::log::Capture log;
    viewer.show_audio(assets.write("assets/audio/first.ogg"));
    viewer.show_image(test::write_picture(assets, "assets/images/a.jpg", {40, 40}, Qt::red, Qt::blue));
    // That something does not arrive cannot be waited for with a condition, so a fixed pause gives
    // the late clip time to turn up.
    QTest::qWait(50);
    EXPECT_FALSE(audio->has_source());

    viewer.show_audio(assets.write("assets/audio/first.ogg"));
    // The newer request has no file. If the first clip were accepted when it finally came in, the
    // button would play the wrong message.
    viewer.show_audio(QStringLiteral("asset://assets/audio/missing.ogg"));
    QTest::qWait(50);
    EXPECT_FALSE(audio->has_source());
    button()->click();
    EXPECT_EQ(audio->plays, 0);
}

TEST_F(MediaViewerTest, CloseButtonAndPlaceInTheList) {
    const QString picture = test::write_picture(assets, "assets/images/a.jpg", {40, 40}, Qt::red, Qt::blue);
    auto* position = viewer.findChild<QLabel*>(QStringLiteral("ViewerPosition"));
    auto* close = viewer.findChild<QToolButton*>(QStringLiteral("ViewerClose"));
    ASSERT_NE(position, nullptr);
    ASSERT_NE(close, nullptr);

    viewer.show_image(picture);
    EXPECT_TRUE(close->isVisible());
    EXPECT_FALSE(position->isVisible()) << "a host that does not step shows no place";
    viewer.set_position_in_list(3, 12);
    EXPECT_TRUE(position->isVisible());
    EXPECT_EQ(position->text(), QStringLiteral("3 / 12"));
    // Showing another item while the viewer is open keeps the place, as happens when a host
    // answers a step and then updates the numbers.
    viewer.show_image(picture);  // the host answers a step
    EXPECT_TRUE(position->isVisible());
    // In a list of one there is nowhere to step, so the place is hidden.
    viewer.set_position_in_list(1, 1);
    EXPECT_FALSE(position->isVisible());
    // Set once more so that closing has a place to clear, which the last check relies on.
    viewer.set_position_in_list(4, 12);

    QSignalSpy next(&viewer, &MediaViewer::next_image_request);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(viewer.isHidden());
    // The click on the button must not also count as a gesture on the viewer below it.
    EXPECT_EQ(next.size(), 0);
    viewer.show_image(picture);
    EXPECT_FALSE(position->isVisible()) << "the place belongs to the closed visit";
}

TEST_F(MediaViewerTest, MediaThatCannotPlaySaySoOnce) {
    platform::log::Capture log;
    viewer.show_video(QStringLiteral("asset://assets/video/missing.ogv"));
    EXPECT_TRUE(viewer.shows_playback_error());
    EXPECT_TRUE(part_visible("VideoError"));
    EXPECT_FALSE(part_visible("VideoFrame")) << "the note must not sit behind the video output";
    // The viewer finds the missing file itself and writes the one error line.
    EXPECT_EQ(log.texts().filter(QStringLiteral("ERROR")).size(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("missing.ogv")));

    // A failure the player reports: the note, and no second log line here.
    viewer.show_video(assets.write("assets/video/a.ogv"));
    EXPECT_FALSE(viewer.shows_playback_error());
    // A position past zero is the sign that the video is really running, and only then does its
    // output appear.
    video->set_position(0.1);
    ASSERT_EVENTUALLY(part_visible("VideoFrame"));
    // The signal stands for a failure inside the player. The viewer shows the note in place of the
    // video and turns the play button off.
    emit video->failed();
    EXPECT_TRUE(part_visible("VideoError"));
    EXPECT_FALSE(viewer.video_bar()->button()->isEnabled());
    viewer.show_video(assets.write("assets/video/a2.ogv"));
    EXPECT_TRUE(viewer.video_bar()->button()->isEnabled()) << "the next video may play";

    viewer.show_audio(assets.write("assets/audio/voice.ogg"));
    EXPECT_FALSE(viewer.shows_playback_error());
    ASSERT_EVENTUALLY(audio->has_source());
    emit audio->failed();
    EXPECT_TRUE(part_visible("AudioError"));
    EXPECT_FALSE(button()->isEnabled());

    viewer.show_audio(QStringLiteral("asset://assets/audio/missing.ogg"));
    // Showing a new item turns the button on again, even though the failure of this one is found
    // only a little later.
    EXPECT_TRUE(button()->isEnabled());
    ASSERT_EVENTUALLY(part_visible("AudioError"));
    // Two lines in all, one for each missing file. The two failures signalled by the players added
    // none.
    EXPECT_EQ(log.texts().filter(QStringLiteral("ERROR")).size(), 2);

    // A video's own track failing leaves the video playing, without the note.
    assets.write("assets/video/b_audio.ogg");
    viewer.show_video(assets.write("assets/video/b.ogv"));
    // The same signal broke the voice message above. In a video the audio player carries only the
    // track, so the failure must not be taken for one of the video.
    emit audio->failed();
    EXPECT_FALSE(viewer.shows_playback_error());
    EXPECT_TRUE(video->is_playing());
}

// The video's bar drives the video and its own track together: play and
// pause, the scrub slider, mute, and the time played beside the length.
TEST_F(MediaViewerTest, VideoControlsDriveTheVideoAndItsTrack) {
    const QString clip = assets.write("assets/video/a.ogv");
    assets.write("assets/video/a_audio.ogg");
    viewer.show_video(clip);
    VoiceMessageBar* bar = viewer.video_bar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_FALSE(viewer.voice_bar()->isVisible());
    ASSERT_TRUE(video->is_playing());
    // Both bars have a label of this name, so the search starts at the video's own bar.
    auto* length = bar->findChild<QLabel*>(QStringLiteral("AudioTime"));
    EXPECT_EQ(length->text(), QStringLiteral("0:08"));
    EXPECT_EQ(bar->button()->accessibleName(), QStringLiteral("Pause"));

    bar->button()->click();
    EXPECT_FALSE(video->is_playing());
    EXPECT_FALSE(audio->is_playing());
    EXPECT_EQ(bar->button()->accessibleName(), QStringLiteral("Play"));

    // A scrub: the press pauses, the release seeks both, the button plays on from there.
    bar->button()->click();
    QSlider* slider = bar->slider();
    // The middle of the slider is about 50, and so about 4 of the 8 seconds.
    const QPoint half(slider->width() / 2, slider->height() / 2);
    QTest::mousePress(slider, Qt::LeftButton, {}, half);
    EXPECT_FALSE(video->is_playing());
    EXPECT_FALSE(audio->is_playing());
    QTest::mouseRelease(slider, Qt::LeftButton, {}, half);
    // Taken from the value the slider settled on, so that the positions below can be compared
    // exactly.
    const double sought = 8.0 * slider->value() / 100.0;
    EXPECT_NEAR(sought, 4.0, 0.5);
    // The release moves both players although they are paused, so the picture and the sound stay
    // in step before play is pressed.
    EXPECT_DOUBLE_EQ(video->position(), sought);
    EXPECT_DOUBLE_EQ(audio->position(), sought);
    // The label drops the fraction: a slider at 49 means 3.92 seconds and reads 0:03.
    EXPECT_EQ(bar->elapsed_label()->text(), QStringLiteral("0:0%1").arg(static_cast<int>(sought)));
    bar->button()->click();
    EXPECT_DOUBLE_EQ(video->played_from.last(), sought);
    EXPECT_DOUBLE_EQ(audio->played_from.last(), sought);

    EXPECT_EQ(bar->mute_button()->accessibleName(), QStringLiteral("Mute"));
    bar->mute_button()->click();
    EXPECT_TRUE(video->is_muted());
    // Mute has to reach both players, since the sound may come from the track rather than from the
    // video.
    EXPECT_TRUE(audio->is_muted());
    EXPECT_EQ(bar->mute_button()->accessibleName(), QStringLiteral("Unmute"));
    bar->mute_button()->click();
    EXPECT_FALSE(audio->is_muted());

    // At its end the video loops with its track, the bar still on pause.
    video->play_to_end();
    EXPECT_TRUE(video->is_playing());
    EXPECT_TRUE(audio->is_playing());
    EXPECT_EQ(bar->slider()->value(), 0);
    EXPECT_EQ(bar->button()->accessibleName(), QStringLiteral("Pause"));
}

// The video output is a window of its own, which shows whatever the screen
// held there until the first frame comes: it stays hidden until the video
// plays, and the thumbnail stands in its place, where the video will be.
TEST_F(MediaViewerTest, TheThumbnailStandsInForTheVideoUntilItPlays) {
    // The thumbnail is found by name, a_thumb.png for a.ogv. At 90 by 160 it also gives the shape,
    // 9/16, before the player knows any frame size.
    test::write_picture(assets, "assets/video/a_thumb.png", {90, 160}, Qt::red, Qt::red);
    const QString clip = assets.write("assets/video/a.ogv");
    viewer.show_video(clip);
    EXPECT_NEAR(viewer.video_aspect_ratio(), 9.0 / 16.0, 1e-9) << "placed by the thumbnail's shape";
    EXPECT_FALSE(part_visible("VideoFrame"));
    QWidget* area = viewer.findChild<QWidget*>(QStringLiteral("VideoArea"));
    const QImage shown = viewer.grab().toImage();
    // Away from the white disc the test picture has left of its middle.
    const QColor middle = shown.pixelColor(area->geometry().center() + QPoint(60, -150));
    // The bounds are loose because the picture is scaled up, but they still tell red from a dark
    // or light background.
    EXPECT_TRUE(middle.red() > 150 && middle.green() < 60)
        << "the thumbnail, where the video will be: " << middle.name().toStdString();
    // The video was already started, but its output stays hidden at position 0. Moving past it is
    // what brings the frame out.
    video->set_position(0.2);
    ASSERT_EVENTUALLY(part_visible("VideoFrame"));
    const QRect frame = viewer.findChild<QWidget*>(QStringLiteral("VideoFrame"))->geometry();
    // The frame has whole pixels, so its ratio can miss 9/16 slightly.
    EXPECT_NEAR(static_cast<double>(frame.width()) / frame.height(), 9.0 / 16.0, 0.01);
    // The next video starts hidden again.
    viewer.show_video(assets.write("assets/video/b.ogv"));
    EXPECT_FALSE(part_visible("VideoFrame"));
}

TEST_F(MediaViewerTest, ATapOnAVideoShowsOrHidesItsControls) {
    viewer.show_video(assets.write("assets/video/a.ogv"));
    viewer.set_caption(QStringLiteral("Naomi"));
    ASSERT_TRUE(viewer.video_bar()->isVisible());
    EXPECT_TRUE(viewer.caption()->isVisible());
    drag({270, 400}, {270, 400});
    EXPECT_TRUE(viewer.isVisible()) << "a tap on a video does not close it";
    EXPECT_FALSE(viewer.video_bar()->isVisible());
    EXPECT_FALSE(viewer.caption()->isVisible());
    EXPECT_TRUE(video->is_playing());
    // 4 across and 3 down is 5 pixels, still a tap, so the controls come back.
    drag({270, 400}, {274, 403});
    EXPECT_TRUE(viewer.video_bar()->isVisible());
    EXPECT_TRUE(viewer.caption()->isVisible());
    // A swipe still steps, and the next video shows its controls again.
    drag({270, 400}, {270, 400});
    // The controls were just hidden, so their return here is due to the new video.
    viewer.show_video(assets.write("assets/video/b.ogv"));
    EXPECT_TRUE(viewer.video_bar()->isVisible());
}

TEST_F(MediaViewerTest, KeysPlaySeekMuteStepAndClose) {
    const QString clip = assets.write("assets/video/a.ogv");
    assets.write("assets/video/a_audio.ogg");
    QSignalSpy next(&viewer, &MediaViewer::next_image_request);
    QSignalSpy prev(&viewer, &MediaViewer::prev_image_request);
    viewer.show_video(clip);
    // One row per key, with the state expected after it. The rows build on each other, so their
    // order matters.
    struct Step {
        Qt::Key key;
        bool playing;
        double position;
        bool muted;
    };
    // An arrow seeks 5 seconds and stops at the ends of the 8-second clip: from 5 it goes to 8
    // rather than 10, back to 3, and then to 0 rather than -2. Seeking leaves a paused clip paused
    // and a playing one playing.
    const Step steps[] = {
        {Qt::Key_Space, false, 0.0, false}, {Qt::Key_Right, false, 5.0, false}, {Qt::Key_Space, true, 5.0, false},
        {Qt::Key_Right, true, 8.0, false},  {Qt::Key_Left, true, 3.0, false},   {Qt::Key_Left, true, 0.0, false},
        {Qt::Key_M, true, 0.0, true},       {Qt::Key_M, true, 0.0, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
        QTest::keyClick(&viewer, step.key);
        EXPECT_EQ(video->is_playing(), step.playing);
        EXPECT_EQ(audio->is_playing(), step.playing);
        EXPECT_DOUBLE_EQ(video->position(), step.position);
        EXPECT_DOUBLE_EQ(audio->position(), step.position);
        EXPECT_EQ(video->is_muted(), step.muted);
    }
    EXPECT_EQ(next.size() + prev.size(), 0) << "arrows seek in a clip";
    // With the arrows taken for seeking, the page keys are the ones that step to a neighbour in a
    // clip.
    QTest::keyClick(&viewer, Qt::Key_PageDown);
    QTest::keyClick(&viewer, Qt::Key_PageUp);
    EXPECT_EQ(next.size(), 1);
    EXPECT_EQ(prev.size(), 1);

    // A voice message takes the same keys.
    viewer.show_audio(assets.write("assets/audio/voice.ogg"));
    ASSERT_EVENTUALLY(audio->has_source());
    QTest::keyClick(&viewer, Qt::Key_Space);
    EXPECT_TRUE(audio->is_playing());
    QTest::keyClick(&viewer, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(audio->position(), 5.0);
    // 5 of 8 seconds is 62.5 percent, which the slider rounds up to 63.
    EXPECT_EQ(viewer.voice_bar()->slider()->value(), 63);
    QTest::keyClick(&viewer, Qt::Key_M);
    EXPECT_TRUE(audio->is_muted());
    QTest::keyClick(&viewer, Qt::Key_Escape);
    EXPECT_TRUE(viewer.isHidden());
    // Closing with Escape must also silence the voice message.
    EXPECT_FALSE(audio->is_playing());
}

// The viewer covers its screen for the keyboard too: a chat behind it must
// not take Space or a digit while a picture is open.
TEST(MediaViewerKeys, KeysStayWithTheOpenViewer) {
    // Records the keys that reach the host. Qt hands a key event on to the parent when the widget
    // ignores it, so an empty list means that the viewer accepted every one.
    class Host : public QWidget {
    public:
        QList<int> keys;

    protected:
        void keyPressEvent(QKeyEvent* event) override { keys.append(event->key()); }
    };
    test::TempAssetRoot assets{test::TempAssetRoot::WithSprites};
    test::FakePlayers players;
    Host host;
    host.resize(540, 960);
    host.show();
    MediaViewer viewer(&host);
    viewer.show_image(test::write_picture(assets, "assets/images/a.jpg", {40, 40}, Qt::red, Qt::blue));
    // Includes keys the viewer has no use for with a picture open. They must be swallowed all the
    // same.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_1, Qt::Key_Return, Qt::Key_M})
        QTest::keyClick(&viewer, key);
    EXPECT_TRUE(host.keys.isEmpty());
    viewer.close_viewer();
    // Sent to the hidden viewer itself, the key must now be passed on and arrive at the host.
    QTest::keyClick(&viewer, Qt::Key_Space);
    EXPECT_EQ(host.keys, QList<int>({Qt::Key_Space})) << "a closed viewer keeps nothing";
}

TEST_F(MediaViewerTest, EveryControlHasAName) {
    viewer.set_offers_save(true);
    // A picture is open and no clip has been played, so both bars must show their resting names,
    // Play and Mute, which change with the state.
    viewer.show_image(test::write_picture(assets, "assets/images/a.jpg", {40, 40}, Qt::red, Qt::blue));
    EXPECT_EQ(viewer.save_button()->accessibleName(), QStringLiteral("Save to device"));
    EXPECT_EQ(viewer.findChild<QToolButton*>(QStringLiteral("ViewerClose"))->accessibleName(), QStringLiteral("Close"));
    for (VoiceMessageBar* bar : {viewer.video_bar(), viewer.voice_bar()}) {
        SCOPED_TRACE(bar->objectName().toStdString());
        EXPECT_EQ(bar->button()->accessibleName(), QStringLiteral("Play"));
        EXPECT_EQ(bar->slider()->accessibleName(), QStringLiteral("Position"));
        EXPECT_EQ(bar->mute_button()->accessibleName(), QStringLiteral("Mute"));
    }
}

// Only a host that offers it shows the save button, and only on pictures.
TEST_F(MediaViewerTest, PicturesFromAHostThatOffersItCanBeSaved) {
    QTemporaryDir downloads;
    // The folder applies to the whole process, so the old one is kept here and put back at the
    // end.
    const QString previous = platform::paths::downloads_dir();
    platform::paths::set_downloads_dir(downloads.path());
    platform::log::Capture log;
    const QString picture = test::write_picture(assets, "assets/images/a.jpg", {40, 40}, Qt::red, Qt::blue);
    viewer.show_image(picture);
    EXPECT_FALSE(viewer.save_button()->isVisible());
    // The offer takes effect at once on the picture already open, without showing it again.
    viewer.set_offers_save(true);
    EXPECT_TRUE(viewer.save_button()->isVisible());
    viewer.show_video(assets.write("assets/video/a.ogv"));
    EXPECT_FALSE(viewer.save_button()->isVisible());
    // The offer survives the video in between, so the button returns with the next picture.
    viewer.show_image(picture);
    ASSERT_TRUE(viewer.save_button()->isVisible());

    QTest::mouseClick(viewer.save_button(), Qt::LeftButton);
    EXPECT_TRUE(viewer.isVisible()) << "saving is no tap on the picture";
    EXPECT_EQ(QDir(downloads.path()).entryList(QDir::Files), QStringList({"a.jpg"}));
    auto* note = viewer.findChild<QLabel*>(QStringLiteral("ViewerSaveNote"));
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QStringLiteral("Saved to Downloads"));
    EXPECT_TRUE(log.contains("INFO: saved picture to " + downloads.filePath("a.jpg")));

    // A folder that does not exist makes the second save fail. The note must then replace the
    // earlier success text.
    platform::paths::set_downloads_dir(downloads.filePath("gone"));
    QTest::mouseClick(viewer.save_button(), Qt::LeftButton);
    EXPECT_EQ(note->text(), QStringLiteral("Couldn't save the picture"));
    EXPECT_EQ(log.texts().filter(QStringLiteral("ERROR: couldn't save the picture")).size(), 1);
    platform::paths::set_downloads_dir(previous);
}

TEST_F(MediaViewerTest, TheCaptionNamesTheSenderAndATimeOnlyWhenKnown) {
    const QString picture = test::write_picture(assets, "assets/images/a.jpg", {40, 40}, Qt::red, Qt::blue);
    viewer.show_image(picture);
    EXPECT_FALSE(viewer.caption()->isVisible());
    viewer.set_caption(QStringLiteral("Rachel"));
    EXPECT_TRUE(viewer.caption()->isVisible());
    EXPECT_EQ(viewer.caption()->text(), QStringLiteral("Rachel"));
    // The date is today's, and the expected text is built with the viewer's own time_text(), so
    // the test does not depend on the system's way of writing times.
    viewer.set_caption(QStringLiteral("Rachel"), QDateTime(QDate::currentDate(), QTime(14, 5)));
    EXPECT_EQ(viewer.caption()->text(), QStringLiteral("Rachel \u00b7 ") + MediaViewer::time_text(QTime(14, 5)));
    // The time is 14:05 with zero seconds, so ":00" could only come from printed seconds.
    EXPECT_FALSE(viewer.caption()->text().contains(QStringLiteral(":00"))) << "no seconds";
    // A default QDateTime is invalid, and the caption must drop the separator together with the
    // time.
    viewer.set_caption(QStringLiteral("Rachel"), QDateTime());
    EXPECT_EQ(viewer.caption()->text(), QStringLiteral("Rachel")) << "an unknown time shows nothing";
    viewer.show_image(picture);
    EXPECT_FALSE(viewer.caption()->isVisible()) << "the caption belongs to the item it came with";
}

}  // namespace

namespace {

// With Qt Multimedia's own players, whatever backend the system has (none on
// a headless machine): showing and closing must neither crash nor hang.
TEST(MediaViewerRealPlayers, ShowAndCloseWithoutPlayableMedia) {
    // No fake players are set up here, which is what makes the viewer create real ones.
    test::TempAssetRoot assets{test::TempAssetRoot::WithSprites};
    QWidget host;
    host.resize(540, 960);
    host.show();
    MediaViewer viewer(&host);
    viewer.show_video(assets.write("assets/video/broken.ogv", "not a video"));
    // Each item replaces the one before without waiting, so a late error from an old source meets
    // a viewer that has moved on.
    viewer.show_video(QStringLiteral("asset://assets/video/missing.ogv"));
    viewer.show_audio(assets.write("assets/audio/broken.ogg", "not audio"));
    // Real players report their errors through the event loop, so it runs for a moment before the
    // button is tried.
    QTest::qWait(100);
    // The failure may have turned the button off, in which case the click does nothing. Either way
    // is fine here.
    viewer.voice_bar()->button()->click();
    viewer.close_viewer();
    EXPECT_TRUE(viewer.isHidden());
}

}  // namespace
