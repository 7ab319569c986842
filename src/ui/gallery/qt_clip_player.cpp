/*
 * Plays one clip through a QMediaPlayer, turning seconds into milliseconds and back, and the
 * player's status, error, duration and size changes into ClipPlayer signals. Without a media
 * backend no player is made: transport calls then do nothing and times read as 0. A seek that
 * comes before the clip has loaded waits in _pending_position_ms until the media status says it is
 * ready.
 */
#include "ui/gallery/qt_clip_player.h"

#include "platform/log.h"

#include <QAudioOutput>
#include <QMediaMetaData>
#include <QVideoSink>
#include <QVideoWidget>

#include <cmath>

namespace {

bool& warned_missing_backend() {
    static bool warned = false;
    return warned;
}

}  // namespace

bool QtClipPlayer::backend_available() {
    // Probed with a throwaway player on the first call; the answer holds for the rest of the
    // process.
    static const bool available = [] {
        QMediaPlayer probe;
        return probe.isAvailable();
    }();
    return available;
}

QtClipPlayer::QtClipPlayer(QObject* parent) : ClipPlayer(parent) {
    if (!backend_available()) {
        if (!warned_missing_backend()) {
            warned_missing_backend() = true;
            platform::log::err(
                QStringLiteral("WARNING: media playback is not available on this system, clips stay silent"));
        }
        return;
    }
    _player = new QMediaPlayer(this);
    _audio = new QAudioOutput(this);
    _player->setAudioOutput(_audio);
    connect(_player, &QMediaPlayer::mediaStatusChanged, this, &QtClipPlayer::_on_media_status_changed);
    connect(_player, &QMediaPlayer::errorOccurred, this, &QtClipPlayer::_on_error);
    connect(_player, &QMediaPlayer::metaDataChanged, this, &QtClipPlayer::_update_video_size);
    connect(_player, &QMediaPlayer::durationChanged, this,
            [this](qint64 ms) { emit length_changed(static_cast<double>(ms) / 1000.0); });
}

void QtClipPlayer::set_source(const QUrl& location) {
    _source = location;
    // -1 means no seek is waiting, since 0 is a real position. A seek meant for the previous clip
    // must not carry over.
    _pending_position_ms = -1;
    // Forgetting the old size lets a new clip with the same dimensions announce them again.
    _video_size = QSize();
    if (_player)
        _player->setSource(location);
}

void QtClipPlayer::play() {
    if (_player && !_source.isEmpty())
        _player->play();
}

void QtClipPlayer::pause() {
    // Pausing a stopped QMediaPlayer would move it to the paused state, so only a playing one is
    // paused.
    if (_player && _player->playbackState() == QMediaPlayer::PlayingState)
        _player->pause();
}

void QtClipPlayer::stop() {
    _pending_position_ms = -1;
    if (_player)
        _player->stop();
}

void QtClipPlayer::set_position(double seconds) {
    // Rounds to whole milliseconds and stops at the start: 2.5 becomes 2500, -1.0 becomes 0.
    const qint64 ms = std::max<qint64>(0, std::llround(seconds * 1000.0));
    if (!_player)
        return;
    const auto status = _player->mediaStatus();
    if (status == QMediaPlayer::LoadingMedia || status == QMediaPlayer::NoMedia)
        _pending_position_ms = ms;
    _player->setPosition(ms);
}

double QtClipPlayer::position() const {
    return _player ? static_cast<double>(_player->position()) / 1000.0 : 0.0;
}

double QtClipPlayer::length() const {
    return _player ? static_cast<double>(_player->duration()) / 1000.0 : 0.0;
}

bool QtClipPlayer::is_playing() const {
    return _player && _player->playbackState() == QMediaPlayer::PlayingState;
}

void QtClipPlayer::set_video_output(QVideoWidget* output) {
    if (!_player)
        return;
    _player->setVideoOutput(output);
    if (output && output->videoSink())
        connect(output->videoSink(), &QVideoSink::videoSizeChanged, this, &QtClipPlayer::_update_video_size);
}

void QtClipPlayer::_on_media_status_changed(QMediaPlayer::MediaStatus status) {
    // Either status may be the first to show the clip is ready. Clearing the value afterwards
    // applies the seek once, so later buffering doesn't jump back to it.
    if ((status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia) && _pending_position_ms >= 0) {
        _player->setPosition(_pending_position_ms);
        _pending_position_ms = -1;
    }
    if (status == QMediaPlayer::EndOfMedia)
        emit finished();
    if (status == QMediaPlayer::InvalidMedia)
        emit failed();
}

void QtClipPlayer::_on_error(QMediaPlayer::Error error, const QString& text) {
    if (error == QMediaPlayer::NoError)
        return;
    platform::log::err(QStringLiteral("WARNING: could not play ") + _source.toString() + QStringLiteral(": ") + text);
    emit failed();
}

void QtClipPlayer::_update_video_size() {
    QSize size = _player->metaData().value(QMediaMetaData::Resolution).toSize();
    // The sink's size wins over the metadata when it has one. Only a usable size that differs from
    // the last is announced, so 1280x720 reported by both sources emits one signal.
    if (auto* output = qobject_cast<QVideoWidget*>(_player->videoOutput()); output && output->videoSink()) {
        const QSize sink_size = output->videoSink()->videoSize();
        if (sink_size.isValid() && !sink_size.isEmpty())
            size = sink_size;
    }
    if (size.isValid() && !size.isEmpty() && size != _video_size) {
        _video_size = size;
        emit video_size_changed(size);
    }
}
