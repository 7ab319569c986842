#pragma once

#include "platform/media_module_api.h"
#include "ui/gallery/clip_player.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace platform {
class ModuleLoader;
}

// The game's ClipPlayer: a player of the media module, made only when it is
// needed, so that a screen full of voice messages and a media viewer waiting
// hidden cost no media stack before their first frame. Until then it keeps
// what it is told (the clip, the position, the video output). The module's
// player is made
//  - at once when the clip is asked to play, and
//  - ahead of need, a while after the clip was set, for a clip that sits in
//    view: its length then shows, and a damaged file says so, before the
//    player taps. These players are made one per pass of the event loop, so
//    the frames go on between them.
// Where the module cannot be had (missing, not loadable) every clip fails
// once, with "ERROR: could not play <file>: media playback is not
// available", and the player stays silent.
class ModuleClipPlayer final : public ClipPlayer, private platform::media_api::PlayerEvents {
    Q_OBJECT
public:
    // `module` is the game's media module unless a test names another.
    explicit ModuleClipPlayer(QObject* parent, platform::ModuleLoader* module = nullptr);
    ~ModuleClipPlayer() override;

    void set_source(const QUrl& location) override;
    QUrl source() const override { return _source; }
    void play() override;
    void pause() override;
    void stop() override;
    void set_position(double seconds) override;
    double position() const override;
    double length() const override;
    bool is_playing() const override;
    void set_video_output(QWidget* output) override;
    QSize video_size() const override;
    void set_muted(bool muted) override;
    bool is_muted() const override { return _muted; }
    bool has_sound_output() override;

    // Whether the module's player has been made.
    bool has_backend() const { return _backend != nullptr; }

    // How long after its clip was set a player makes the module's player
    // ahead of need, and how far apart two such players are made.
    static constexpr double AHEAD_DELAY = 0.5;
    static constexpr double AHEAD_STEP = 1.0 / 60.0;

private:
    friend class AheadOfNeed;
    // Makes the module's player and hands it what it was told; false when
    // the module cannot be had.
    bool _make_backend();
    void _fail_unavailable();
    void _apply_volume();

    void clip_finished() override;
    void video_size_known(QSize size) override;
    void length_known(double seconds) override;
    void clip_failed() override;

    platform::ModuleLoader& _module;
    std::unique_ptr<platform::media_api::Player> _backend;
    bool _unavailable = false;
    bool _muted = false;
    QUrl _source;
    double _position = 0;
    QPointer<QWidget> _video_output;
    // Tells a queued "not available" from one of an earlier clip.
    quint64 _clip_serial = 0;
};
