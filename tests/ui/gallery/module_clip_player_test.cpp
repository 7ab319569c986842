#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "platform/log.h"
#include "platform/media_module_api.h"
#include "platform/module_loader.h"
#include "support/eventually.h"
#include "ui/gallery/media_module.h"
#include "ui/gallery/media_viewer.h"
#include "ui/gallery/module_clip_player.h"
#include "ui/gallery/voice_message_bar.h"
#include "../ui_test_helpers.h"

// The game's clip player over the media module: nothing of the media stack
// loads with the widgets that hold players, a clip set in a voice message
// gets its player ahead of need, and a module that cannot be had leaves the
// game running with one ERROR per clip. Each test runs in a process of its own
// (ctest), so "not loaded yet" means what it says.
namespace {

using platform::log::Stream;

const QString CLIP = QStringLiteral(ZEL_CONTENT_DIR "/assets/audio/dev_voice.ogg");

TEST(ModuleClipPlayer, AMissingModuleLeavesEveryClipFailingOnceAndTheGameRunning) {
    platform::log::Capture log;
    platform::ModuleLoader missing(QStringLiteral("media"), QStringLiteral("libzel-none.so"),
                                   platform::media_api::ENTRY,
                                   QStringLiteral("clips and voice messages will not play"));
    ModuleClipPlayer player(nullptr, &missing);
    QSignalSpy failed(&player, &ClipPlayer::failed);
    player.set_source(QUrl::fromLocalFile(CLIP));
    player.play();
    EXPECT_FALSE(player.is_playing());
    ASSERT_EVENTUALLY_EQ(failed.count(), 1);
    QTest::qWait(20);
    EXPECT_EQ(failed.count(), 1);
    const QString folder = QFileInfo(media_module::location()).path();
    EXPECT_EQ(log.texts(Stream::Err),
              (QStringList{"ERROR: the media module " + folder +
                               "/libzel-none.so is missing; clips and voice messages will not play",
                           "ERROR: could not play " + CLIP + ": media playback is not available"}));
    EXPECT_FALSE(player.has_backend());

    // The next clip says so too, and the module is not looked for again.
    log.clear();
    player.set_source(QUrl::fromLocalFile(CLIP));
    ASSERT_EVENTUALLY_EQ(failed.count(), 2);
    EXPECT_EQ(log.texts(Stream::Err),
              QStringList{"ERROR: could not play " + CLIP + ": media playback is not available"});
}

TEST(ModuleClipPlayer, AModuleWithoutItsEntryIsOneErrorAndPlaysNothing) {
    platform::log::Capture log;
    platform::ModuleLoader old_module(QStringLiteral("media"), QStringLiteral("libzel-media.so"),
                                      QByteArrayLiteral("zel_media_module_v0"),
                                      QStringLiteral("clips and voice messages will not play"));
    ModuleClipPlayer player(nullptr, &old_module);
    QSignalSpy failed(&player, &ClipPlayer::failed);
    player.set_source(QUrl::fromLocalFile(CLIP));
    player.play();
    ASSERT_EVENTUALLY_EQ(failed.count(), 1);
    const QStringList errors = log.texts(Stream::Err);
    ASSERT_EQ(errors.size(), 2) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors[0].startsWith("ERROR: could not load the media module "));
    EXPECT_TRUE(
        errors[0].endsWith("/libzel-media.so (it has no zel_media_module_v0); clips and voice messages will not play"));
    EXPECT_EQ(errors[1], "ERROR: could not play " + CLIP + ": media playback is not available");
}

// A chat's viewer and voice messages are built with the screen; the media
// stack must wait for a clip that needs it, not come with the first frame.
TEST(ModuleClipPlayer, WidgetsWithPlayersLoadNoMediaStackUntilAClipNeedsIt) {
    if (media_module::loader().loaded())
        GTEST_SKIP() << "the media module was loaded by an earlier test of this process";
    test::TempAssetRoot assets{test::TempAssetRoot::WithSprites};
    test::FastTime fast;
    platform::log::Capture log;
    QWidget host;
    host.resize(540, 960);
    host.show();
    auto* viewer = new MediaViewer(&host);
    auto* bar = new VoiceMessageBar(&host);
    auto* player = static_cast<ModuleClipPlayer*>(bar->player());
    bar->set_clip(QUrl::fromLocalFile(CLIP));
    QCoreApplication::processEvents();
    EXPECT_FALSE(media_module::loader().loaded());
    EXPECT_EQ(viewer->findChild<QWidget*>(QStringLiteral("VideoFrame")), nullptr);

    // Ahead of need, a moment later: the clip's length shows before any tap.
    ASSERT_EVENTUALLY(player->has_backend());
    EXPECT_TRUE(media_module::loader().loaded());
    EXPECT_FALSE(static_cast<ModuleClipPlayer*>(viewer->audio_player())->has_backend())
        << "a player without a clip is made only when it plays";
    EXPECT_FALSE(static_cast<ModuleClipPlayer*>(viewer->video_player())->has_backend());
}

// A play before the player was made ahead of need makes it at once, from the
// position the bar asked for.
TEST(ModuleClipPlayer, APlayMakesThePlayerAtOnce) {
    platform::log::Capture log;
    ModuleClipPlayer player(nullptr);
    player.set_source(QUrl::fromLocalFile(CLIP));
    player.set_position(0.5);
    EXPECT_FALSE(player.has_backend());
    EXPECT_DOUBLE_EQ(player.position(), 0.5);
    player.play();
    EXPECT_TRUE(player.has_backend());
    EXPECT_TRUE(media_module::loader().loaded());
    player.stop();
}

// The module checks files through the game's host before the backend sees
// them: an empty clip is refused with the game's words.
TEST(ModuleClipPlayer, TheModuleRefusesAnEmptyFileThroughTheHostsCheck) {
    test::TempAssetRoot assets;
    platform::log::Capture log;
    const QString empty = assets.path(QStringLiteral("assets/audio/empty.ogg"));
    (void)assets.write(QStringLiteral("assets/audio/empty.ogg"), QByteArray());
    ModuleClipPlayer player(nullptr);
    QSignalSpy failed(&player, &ClipPlayer::failed);
    player.set_source(QUrl::fromLocalFile(empty));
    player.play();
    ASSERT_EVENTUALLY_EQ(failed.count(), 1);
    EXPECT_TRUE(log.texts(Stream::Err).contains("ERROR: could not play " + empty + ": the file is empty"))
        << log.texts(Stream::Err).join('\n').toStdString();
}

}  // namespace
