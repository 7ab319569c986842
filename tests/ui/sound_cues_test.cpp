/*
 * Checks when the phone's sounds are heard, using players that note each start instead of making a
 * noise. `RecordingPlayers` installs a factory for `ClipPlayer`, so a `SoundCues` made by a test
 * or inside a chat screen gets recording players. Their starts land in one shared list, which the
 * tests compare with the expected order of events. The factory must be in place before the first
 * sound, because that is when players are created. The last test runs a whole scripted
 * conversation, then opens it again.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "core/chat_app/chat_app_global.h"
#include "core/gallery/gallery_global.h"
#include "core/services.h"
#include "core/settings/user_settings.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "support/dialogue_scripts.h"
#include "support/test_support.h"
#include "ui/chat_app/chat_app_dm.h"
#include "ui/chat_app/dm_choices.h"
#include "ui/sound_cues.h"
#include "ui_test_helpers.h"

namespace {

using Cue = SoundCues::Cue;

// A fake player that writes each start into the run's list, by its file's name.
class RecordingPlayer : public test::FakeClipPlayer {
public:
    // Keeps a reference to the caller's list, so the list must outlive the player.
    RecordingPlayer(QObject* parent, QStringList& played) : FakeClipPlayer(parent), _played(played) {}
    void play() override {
        FakeClipPlayer::play();
        // The name is added after the base class has handled the start, and without asking whether
        // it did start: an empty source would add an empty name. `baseName` turns "message.ogg"
        // into "message".
        _played.append(QFileInfo(source().toLocalFile()).baseName());
    }

private:
    QStringList& _played;
};

// Every player made while it lives records; `sound_output` is what they say
// of the system's sound device.
class RecordingPlayers {
public:
    RecordingPlayers() {
        // The factory holds `this`, which is why the class cannot be copied and why the destructor
        // puts an empty factory back.
        ClipPlayer::set_factory([this](QObject* parent) {
            auto* player = new RecordingPlayer(parent, played);
            // Copied once at creation: a test that changes `sound_output` must do so before the
            // first sound, as players already made keep their value.
            player->sound_output = sound_output;
            made.append(player);
            return player;
        });
    }
    ~RecordingPlayers() { ClipPlayer::set_factory({}); }
    RecordingPlayers(const RecordingPlayers&) = delete;
    RecordingPlayers& operator=(const RecordingPlayers&) = delete;

    bool sound_output = true;
    QStringList played;
    QList<RecordingPlayer*> made;
};

class SoundCuesTest : public ::testing::Test {
protected:
    void play(Cue cue) { cues.play(cue); }

    test::TempUserData user;
    test::TempAssetRoot assets;
    RecordingPlayers players;
    // Declared after `players`, so it is destroyed first, while the list its players write to
    // still exists.
    SoundCues cues;

    void SetUp() override {
        // The content is a mere placeholder, since the fake player never reads the file.
        for (const Cue cue : {Cue::MESSAGE, Cue::BANNER, Cue::SENT})
            assets.write(platform::paths::asset_relative(SoundCues::file_of(cue)), "ogg");
    }
};

TEST_F(SoundCuesTest, EachEventPlaysItsOwnSoundAndAgainFromTheStart) {
    EXPECT_TRUE(players.made.isEmpty()) << "no player before the first sound";
    play(Cue::MESSAGE);
    play(Cue::BANNER);
    play(Cue::SENT);
    play(Cue::MESSAGE);
    EXPECT_EQ(players.played, QStringList({"message", "banner", "sent", "message"}));
    // Four sounds but three players: each cue keeps its own and uses it again. The first in `made`
    // belongs to MESSAGE, which was played first.
    EXPECT_EQ(players.made.size(), 3);
    // A sound that comes again while it still plays starts over.
    EXPECT_EQ(players.made[0]->played_from, QList<double>({0.0, 0.0}));
}

TEST_F(SoundCuesTest, TheSwitchAndAZeroVolumeKeepEverySoundAndThePlayersAway) {
    struct Case {
        const char* name;
        bool sounds_on;
        int volume;
        bool heard;
    };
    const Case cases[] = {
        {"switch off", false, 100, false},
        {"volume 0", true, 0, false},
        {"switch on, low volume", true, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::user_settings::set_sounds(c.sounds_on);
        core::user_settings::set_volume(c.volume);
        // A new object for each case, so no player or state is carried over from the settings
        // before.
        SoundCues fresh;
        fresh.play(Cue::BANNER);
        EXPECT_EQ(!players.played.isEmpty(), c.heard);
        EXPECT_EQ(!players.made.isEmpty(), c.heard);
        // Emptying both lists makes the next case's checks see its own sounds only.
        qDeleteAll(players.made);
        players.made.clear();
        players.played.clear();
    }
}

TEST_F(SoundCuesTest, WithoutASoundDeviceOneWarningAndSilence) {
    platform::log::Capture log;
    players.sound_output = false;
    // Ten requests over two different cues must still give a single warning, so the silence
    // belongs to the whole `SoundCues` object and not to one cue.
    for (int i = 0; i < 5; ++i) {
        play(Cue::MESSAGE);
        play(Cue::SENT);
    }
    EXPECT_TRUE(players.played.isEmpty());
    EXPECT_TRUE(cues.silenced());
    EXPECT_EQ(log.texts(), QStringList({"WARNING: no sound output device; the phone's sounds stay silent"}));
}

// The game's sounds wait for the window's first frame: nothing of the media
// stack loads before it.
TEST_F(SoundCuesTest, NothingPlaysOrLoadsBeforeTheWindowsFirstFrame) {
    QWidget window;
    window.resize(200, 300);
    SoundCues game(&window);
    // This request is dropped, not kept for later: the final list holds one "message", the one
    // asked for after the window was shown.
    game.play(Cue::MESSAGE);
    EXPECT_TRUE(players.made.isEmpty());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Exposure alone may come before the work that follows the first frame, so the event loop gets
    // a little longer.
    QTest::qWait(20);
    game.play(Cue::MESSAGE);
    EXPECT_EQ(players.played, QStringList({"message"}));
}

TEST_F(SoundCuesTest, ASoundThatFailsSilencesTheRest) {
    play(Cue::MESSAGE);
    // One failing player is enough: afterwards BANNER, which has not been tried yet, stays silent
    // as well.
    emit players.made[0]->failed();
    play(Cue::MESSAGE);
    play(Cue::BANNER);
    EXPECT_EQ(players.played, QStringList({"message"}));
}

TEST_F(SoundCuesTest, OnlyTheLiveEventsOfTheOpenChatSound) {
    platform::clock::set_time_scale(0.01);
    GalleryGlobal gallery{{}, 0};
    ChatAppGlobal global{&gallery};
    Services services{global, gallery};
    // The first two lines give two "message" sounds, and the chat then waits for the choice.
    // Picking it gives "sent", the notification gives "banner" and the last line a third
    // "message", five in all.
    const QString script = test::write_dialogue_script(assets.root(), "tea", R"(Rachel: Hi there!
Rachel: Tea?
- Player: Yes, please.
    do show_notification("Anna sent you a message", "", "chatapp:anna")
    Rachel: Coming up.
)");
    // The chat counts as settled once it has resumed, has no task left and its advance timer is
    // idle. An ASSERT in a lambda leaves only the lambda, so after a timeout the test records the
    // failure and goes on.
    const auto settle = [](ChatAppDM& dm) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return dm.resumed() && dm.tasks().size() == 0 && !dm.autoadvance_timer()->isActive(); }, 5000));
        QTest::qWait(5);
    };
    {
        ChatAppDM dm(services);
        dm.resize(360, 640);
        dm.show();
        dm.initialize("rachel", script);
        settle(dm);
        EXPECT_EQ(players.played, QStringList({"message", "message"}));
        QPushButton* yes = dm.choices()->shown_button(1);
        ASSERT_NE(yes, nullptr);
        yes->click();
        settle(dm);
        EXPECT_EQ(players.played, QStringList({"message", "message", "sent", "banner", "message"}));
        // The first screen is left and destroyed before the second opens the same chat, so the
        // second starts from the stored history.
        dm.on_screen_exited();
    }
    // Opened again, the chat is rebuilt from its history without a sound.
    ChatAppDM again(services);
    again.resize(360, 640);
    again.show();
    again.initialize("rachel", script);
    settle(again);
    EXPECT_EQ(players.played.size(), 5) << players.played.join(' ').toStdString();
    // The scale is shared by the whole process, so it is put back for the tests that follow.
    platform::clock::set_time_scale(1.0);
}

}  // namespace
