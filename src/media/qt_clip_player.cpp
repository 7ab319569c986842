#include "media/qt_clip_player.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaMetaData>
#include <QTimer>
#include <QVideoSink>
#include <QVideoWidget>

#include <cmath>

bool QtClipPlayer::backend_available() {
    static const bool available = [] {
        QMediaPlayer probe;
        return probe.isAvailable();
    }();
    return available;
}

QString QtClipPlayer::backend_name() {
    const QString chosen = qEnvironmentVariable("QT_MEDIA_BACKEND").trimmed().toLower();
    return chosen.isEmpty() ? QStringLiteral("gstreamer") : chosen;
}

bool QtClipPlayer::has_audio_device() {
    return !QMediaDevices::audioOutputs().isEmpty();
}

QtClipPlayer::QtClipPlayer(platform::media_api::Host& host, platform::media_api::PlayerEvents& events)
    : _host(host), _events(events) {
    if (!backend_available())
        return;
    _player = new QMediaPlayer(this);
    // The ffmpeg backend dereferences the missing device and crashes when an
    // audio output is set on a machine without one ("No audio device
    // detected"); GStreamer copes and plays on its own default sink.
    if (has_audio_device() || backend_name() != QLatin1String("ffmpeg")) {
        _audio = new QAudioOutput(this);
        _player->setAudioOutput(_audio);
        _audio->setVolume(_volume);
    }
    _load_timer = new QTimer(this);
    _load_timer->setSingleShot(true);
    connect(_load_timer, &QTimer::timeout, this, [this] {
        if (_loading())
            _fail(QStringLiteral("the clip did not load"));
    });
    _stall_timer = new QTimer(this);
    _stall_timer->setSingleShot(true);
    connect(_stall_timer, &QTimer::timeout, this, [this] {
        _fail(_video_output ? QStringLiteral("the video does not start (a damaged file?)")
                            : QStringLiteral("playback does not advance (no sound output?)"));
    });
    // Only a position that moved counts: the backend also repeats the one it has.
    connect(_player, &QMediaPlayer::positionChanged, this, [this](qint64 ms) {
        if (_stall_timer->isActive() && ms != _stall_position_ms) {
            if (_video_output)
                _stall_timer->stop();
            else
                _stall_timer->start();
        }
        _stall_position_ms = ms;
    });
    connect(_player, &QMediaPlayer::mediaStatusChanged, this, &QtClipPlayer::_on_media_status_changed);
    connect(_player, &QMediaPlayer::errorOccurred, this, &QtClipPlayer::_on_error);
    connect(_player, &QMediaPlayer::metaDataChanged, this, &QtClipPlayer::_on_metadata_changed);
    connect(_player, &QMediaPlayer::durationChanged, this,
            [this](qint64 ms) { _events.length_known(static_cast<double>(ms) / 1000.0); });
}

QString QtClipPlayer::_refusal(const QUrl& location) const {
    if (!_player)
        return QStringLiteral("media playback is not available on this system");
    if (location.isLocalFile()) {
        if (const QString problem = _host.clip_problem(location.toLocalFile()); !problem.isEmpty())
            return problem;
    }
    const bool ffmpeg = backend_name() == QLatin1String("ffmpeg");
    if (ffmpeg && !_audio && !_video_output)
        return QStringLiteral("there is no sound output device");
    // Ogg streams carry no average frame rate, and this ffmpeg backend divides
    // by it on its render thread: the whole game would go down.
    const QString suffix = QFileInfo(location.path()).suffix().toLower();
    if (ffmpeg && _video_output && (suffix == u"ogv" || suffix == u"ogg"))
        return QStringLiteral("the ffmpeg media backend cannot play Ogg video (leave QT_MEDIA_BACKEND unset)");
    return {};
}

void QtClipPlayer::set_source(const QUrl& location) {
    _source = location;
    _pending_position_ms = -1;
    _video_size = QSize();
    _failed = false;
    _play_asked = false;
    if (_load_timer) {
        _load_timer->stop();
        _stall_timer->stop();
    }
    if (location.isEmpty()) {
        if (_player)
            _player->setSource(QUrl());
        return;
    }
    if (const QString refusal = _refusal(location); !refusal.isEmpty()) {
        if (_player)
            _player->setSource(QUrl());
        // Told from the event loop, like the backend's own failures, so the
        // caller has finished setting up the item first.
        QMetaObject::invokeMethod(
            this,
            [this, location, refusal] {
                if (_source == location)
                    _fail(refusal);
            },
            Qt::QueuedConnection);
        return;
    }
    _player->setSource(location);
    _load_timer->start(_host.timer_ms(LOAD_TIMEOUT));
}

void QtClipPlayer::play() {
    if (!_player || _source.isEmpty() || _failed || _player->source() != _source)
        return;
    _play_asked = true;
    // Asked to play while the clip loads, GStreamer under load at times drops
    // the request, or takes it and then says it plays while the clip stands
    // still: the first video of a run stood at 0 for good that way. So the
    // backend is asked once the clip has loaded.
    if (!_loading())
        _start_playing();
}

bool QtClipPlayer::_loading() const {
    const auto status = _player->mediaStatus();
    return status == QMediaPlayer::LoadingMedia || status == QMediaPlayer::NoMedia;
}

void QtClipPlayer::_start_playing() {
    _player->play();
    // Watched from here on, whatever state the backend reports: the stuck
    // pipelines do not all say they play. A video is watched only until its
    // picture first moves, and then runs on its own clock.
    _stall_position_ms = _player->position();
    _stall_timer->start(_host.timer_ms(STALL_TIMEOUT));
}

void QtClipPlayer::pause() {
    _play_asked = false;
    if (_stall_timer)
        _stall_timer->stop();
    if (_player && _player->playbackState() == QMediaPlayer::PlayingState)
        _player->pause();
}

void QtClipPlayer::stop() {
    _pending_position_ms = -1;
    _play_asked = false;
    if (_player) {
        _stall_timer->stop();
        _player->stop();
    }
}

void QtClipPlayer::set_position(double seconds) {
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
    // A play waiting for the clip to load counts: the voice message shows
    // "playing" from the tap on.
    return _player && (_player->playbackState() == QMediaPlayer::PlayingState || (_play_asked && _loading()));
}

void QtClipPlayer::set_volume(float volume) {
    _volume = volume;
    if (_audio)
        _audio->setVolume(volume);
}

void QtClipPlayer::set_video_output(QWidget* widget) {
    auto* output = qobject_cast<QVideoWidget*>(widget);
    _video_output = output;
    if (!_player)
        return;
    _player->setVideoOutput(output);
    // Queued: the backend emits this from its own code with the sink locked,
    // and reading the size back takes the same lock.
    if (output && output->videoSink())
        connect(output->videoSink(), &QVideoSink::videoSizeChanged, this, &QtClipPlayer::_on_sink_size_changed,
                Qt::QueuedConnection);
}

void QtClipPlayer::_on_media_status_changed(QMediaPlayer::MediaStatus status) {
    if (status != QMediaPlayer::LoadingMedia)
        _load_timer->stop();
    if ((status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia) && _pending_position_ms >= 0) {
        _player->setPosition(_pending_position_ms);
        _pending_position_ms = -1;
    }
    // The play asked for while the clip was loading. Only on the load itself:
    // the backend's buffered notice right after it still reports the state
    // from before the play, and would pass the play on twice.
    if (status == QMediaPlayer::LoadedMedia && _play_asked && !_failed &&
        _player->playbackState() != QMediaPlayer::PlayingState)
        _start_playing();
    if (status == QMediaPlayer::EndOfMedia) {
        _play_asked = false;
        _stall_timer->stop();
        _events.clip_finished();
    }
    if (status == QMediaPlayer::InvalidMedia)
        _fail(_player->errorString().isEmpty() ? QStringLiteral("not a playable clip") : _player->errorString());
}

void QtClipPlayer::_on_error(QMediaPlayer::Error error, const QString& text) {
    if (error != QMediaPlayer::NoError)
        _fail(text);
}

void QtClipPlayer::_fail(const QString& reason) {
    if (_failed || _source.isEmpty())
        return;
    // No stop() here: called back from the backend's error notice, it waits
    // on the pipeline that is reporting the error and holds the GUI thread.
    _failed = true;
    if (_stall_timer)
        _stall_timer->stop();
    _host.log_error(QStringLiteral("ERROR: could not play %1: %2")
                        .arg(_source.isLocalFile() ? _source.toLocalFile() : _source.toString(), reason));
    _events.clip_failed();
}

void QtClipPlayer::_on_metadata_changed() {
    _take_video_size(_player->metaData().value(QMediaMetaData::Resolution).toSize());
}

void QtClipPlayer::_on_sink_size_changed() {
    // Runs from the GUI thread's event loop, after the backend let go of the sink.
    if (_video_output && _video_output->videoSink())
        _take_video_size(_video_output->videoSink()->videoSize());
}

void QtClipPlayer::_take_video_size(QSize size) {
    if (size.isValid() && !size.isEmpty() && size != _video_size) {
        _video_size = size;
        _events.video_size_known(size);
    }
}
