#pragma once

#include <QObject>
#include <QSize>
#include <QUrl>

#include <functional>

class QWidget;

// What the media viewer and the voice messages need of a media player. The
// real one (ModuleClipPlayer) drives Qt Multimedia from the media module,
// loaded when a clip first needs it; where the system has no media backend (a
// headless test run, a stripped install) or the module is missing it logs
// once and stays silent, and tests put a scripted player in its place.
class ClipPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // An empty location clears the clip.
    virtual void set_source(const QUrl& location) = 0;
    virtual QUrl source() const = 0;
    bool has_source() const { return !source().isEmpty(); }

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    // Seconds from the start of the clip.
    virtual void set_position(double seconds) = 0;
    virtual double position() const = 0;
    // The clip's length in seconds; 0 while unknown.
    virtual double length() const = 0;
    // Playing and not paused.
    virtual bool is_playing() const = 0;

    // Silences the clip without touching the volume setting it follows.
    virtual void set_muted(bool muted) { (void)muted; }
    virtual bool is_muted() const { return false; }
    // Whether sound can be heard at all on this system (a sound output
    // device exists); may load the media stack.
    virtual bool has_sound_output() { return true; }

    // `output` is a widget made by media_module::make_video_output.
    virtual void set_video_output(QWidget* output) { (void)output; }
    // The video's frame size once known, else an invalid size.
    virtual QSize video_size() const { return {}; }

    // Makes the players that widgets create from now on (tests); an empty
    // function brings back the media module's player (module_clip_player.cpp).
    using Factory = std::function<ClipPlayer*(QObject* parent)>;
    static void set_factory(Factory factory);
    static ClipPlayer* create(QObject* parent);

signals:
    // Played to its end (not on stop or pause).
    void finished();
    void video_size_changed(QSize size);
    // The clip's length became known (seconds).
    void length_changed(double seconds);
    // The clip could not be opened or played.
    void failed();
};
