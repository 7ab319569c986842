#pragma once

#include "platform/media_module_api.h"

#include <QMediaPlayer>
#include <QObject>

class QAudioOutput;
class QVideoWidget;
class QTimer;

// The module's player on Qt Multimedia: one QMediaPlayer with its QAudioOutput.
//
// The media backend runs its pipeline on threads of its own and calls into
// the video sink from them, sometimes with the sink's lock held: nothing here
// may query the sink from inside one of its signals (that deadlocked the game
// on its first video), so the sink's size notice is queued to the GUI thread.
//
// A clip that cannot be opened or played logs one ERROR line and tells
// `failed` once, whatever number of error notices the backend sends.
class QtClipPlayer : public QObject, public platform::media_api::Player {
    Q_OBJECT
public:
    QtClipPlayer(platform::media_api::Host& host, platform::media_api::PlayerEvents& events);

    void set_source(const QUrl& location) override;
    void play() override;
    void pause() override;
    void stop() override;
    void set_position(double seconds) override;
    double position() const override;
    double length() const override;
    bool is_playing() const override;
    void set_volume(float volume) override;
    void set_video_output(QWidget* output) override;
    QSize video_size() const override { return _video_size; }

    // False when the system offers no media backend; the player then keeps its
    // state but plays nothing.
    static bool backend_available();

    // The backend Qt Multimedia loads ("gstreamer" unless QT_MEDIA_BACKEND
    // names another), read the way Qt reads it.
    static QString backend_name();
    // Whether the system lists a sound output device.
    static bool has_audio_device();

    // A clip that has not loaded this long after it was set counts as failed:
    // some damaged files (a frame size no decoder takes) keep the backend
    // loading for ever without a word.
    static constexpr double LOAD_TIMEOUT = 4.0;
    // A clip asked to play that does not move this long counts as failed
    // too: on a machine without a sound output, an audio pipeline at times
    // never starts its clock, and the voice message would show "playing" for
    // ever; a damaged video can load and then stand still on a black picture
    // without a word. A video that has started is left to its own clock (its
    // first movement takes well under a second).
    static constexpr double STALL_TIMEOUT = 4.0;

private:
    void _on_media_status_changed(QMediaPlayer::MediaStatus status);
    void _on_error(QMediaPlayer::Error error, const QString& text);
    void _on_metadata_changed();
    void _on_sink_size_changed();
    void _take_video_size(QSize size);
    // Logs the ERROR line and tells `failed`, once per clip.
    void _fail(const QString& reason);
    // The backend has not loaded the clip yet.
    bool _loading() const;
    // Passes play() on to the backend and starts the stall watch.
    void _start_playing();
    // Why this backend cannot play the clip safely, or empty when it can.
    QString _refusal(const QUrl& location) const;

    platform::media_api::Host& _host;
    platform::media_api::PlayerEvents& _events;
    QMediaPlayer* _player = nullptr;
    QTimer* _load_timer = nullptr;
    QTimer* _stall_timer = nullptr;
    qint64 _stall_position_ms = 0;
    QAudioOutput* _audio = nullptr;
    QVideoWidget* _video_output = nullptr;
    QUrl _source;
    QSize _video_size;
    float _volume = 1.0F;
    bool _failed = false;
    // play() was asked for and neither pause, stop nor the end came since.
    bool _play_asked = false;
    // A seek asked for before the clip was loaded; applied once it is.
    qint64 _pending_position_ms = -1;
};
