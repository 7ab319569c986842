#pragma once

#include <QSize>
#include <QString>
#include <QUrl>

#include <memory>

class QWidget;

// What the media module (libzel-media.so) and the game share. The module is
// built against this header alone: everything it needs of the game comes
// through the Host it is given, so it takes no symbol from the program that
// loads it (its link refuses undefined names) and no list of names has to be
// kept for the linker.
//
// The module offers one C function, named by ENTRY, that takes the host and
// returns its Module; the version in the name keeps a module built against an
// older form of this header from being taken for a current one.
//
// Everything here is used from the GUI thread only.
namespace platform::media_api {

inline constexpr char ENTRY[] = "zel_media_module_v2";

// What the game lends the module. It outlives the module.
class Host {
public:
    // Writes `line`, as it is, to the error stream and the game's log file.
    virtual void log_error(const QString& line) = 0;
    // How long a timer of `seconds` runs, in milliseconds: tests shorten
    // every wait of the game by one factor, the module's too.
    virtual int timer_ms(double seconds) const = 0;
    // Why the local file cannot be a playable clip, or empty when it may be
    // one; checked before a file reaches the media backend.
    virtual QString clip_problem(const QString& local_file) const = 0;

protected:
    ~Host() = default;
};

// What a player tells its owner, from the event loop.
class PlayerEvents {
public:
    // Played to its end (not on stop or pause).
    virtual void clip_finished() = 0;
    virtual void video_size_known(QSize size) = 0;
    // The clip's length became known (seconds).
    virtual void length_known(double seconds) = 0;
    // The clip could not be opened or played; said once per clip, after one
    // ERROR line through the host.
    virtual void clip_failed() = 0;

protected:
    ~PlayerEvents() = default;
};

// One media player with its sound output.
class Player {
public:
    Player() = default;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    virtual ~Player() = default;

    // An empty location clears the clip.
    virtual void set_source(const QUrl& location) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    // Seconds from the start of the clip.
    virtual void set_position(double seconds) = 0;
    virtual double position() const = 0;
    // The clip's length in seconds; 0 while unknown.
    virtual double length() const = 0;
    // Playing and not paused, or asked to play while the clip loads.
    virtual bool is_playing() const = 0;
    // 0 to 1.
    virtual void set_volume(float volume) = 0;
    // `output` is a widget made by Module::make_video_output, or nullptr.
    virtual void set_video_output(QWidget* output) = 0;
    // The video's frame size once known, else an invalid size.
    virtual QSize video_size() const = 0;
};

// The module itself; it lives as long as the process.
class Module {
public:
    // A player that tells `events`, which must outlive it.
    virtual std::unique_ptr<Player> make_player(PlayerEvents& events) = 0;
    // The widget a player shows its video in, a child of `owner`.
    virtual QWidget* make_video_output(QWidget* owner) = 0;
    // Whether the system has a sound output device at all; asked before the
    // phone's short sounds play, so a machine without one stays quiet
    // instead of failing each sound.
    virtual bool has_sound_output() = 0;

protected:
    ~Module() = default;
};

using Entry = Module* (*)(Host& host);

}  // namespace platform::media_api
