#pragma once

#include "ui/gallery/clip_player.h"

#include <QMediaPlayer>

class QAudioOutput;

// A ClipPlayer on Qt Multimedia: one QMediaPlayer with its QAudioOutput.
class QtClipPlayer : public ClipPlayer {
    Q_OBJECT
public:
    explicit QtClipPlayer(QObject* parent = nullptr);

    void set_source(const QUrl& location) override;
    QUrl source() const override { return _source; }
    void play() override;
    void pause() override;
    void stop() override;
    void set_position(double seconds) override;
    double position() const override;
    double length() const override;
    bool is_playing() const override;
    void set_video_output(QVideoWidget* output) override;
    QSize video_size() const override { return _video_size; }

    // False when the system offers no media backend; the player then keeps its
    // state but plays nothing.
    static bool backend_available();

private:
    void _on_media_status_changed(QMediaPlayer::MediaStatus status);
    void _on_error(QMediaPlayer::Error error, const QString& text);
    void _update_video_size();

    QMediaPlayer* _player = nullptr;
    QAudioOutput* _audio = nullptr;
    QUrl _source;
    QSize _video_size;
    // A seek asked for before the clip was loaded; applied once it is.
    qint64 _pending_position_ms = -1;
};
