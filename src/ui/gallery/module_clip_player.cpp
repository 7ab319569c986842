#include "ui/gallery/module_clip_player.h"

#include "core/settings/user_settings.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/module_loader.h"
#include "ui/gallery/media_module.h"

#include <QCoreApplication>
#include <QTimer>

// The players waiting to be made ahead of need, made one at a time with the
// event loop running in between: the first one loads the media stack, which
// takes a few frames' time on a slow machine, and each further one a few
// milliseconds more.
class AheadOfNeed : public QObject {
public:
    static void ask(ModuleClipPlayer* player) {
        static QPointer<AheadOfNeed> queue;
        if (!queue)
            queue = new AheadOfNeed(QCoreApplication::instance());
        if (!queue->_waiting.contains(player))
            queue->_waiting.append(player);
        if (!queue->_timer.isActive())
            queue->_timer.start(platform::clock::timer_ms(ModuleClipPlayer::AHEAD_DELAY));
    }

private:
    explicit AheadOfNeed(QObject* parent) : QObject(parent) {
        _timer.setSingleShot(true);
        connect(&_timer, &QTimer::timeout, this, &AheadOfNeed::_make_next);
    }

    void _make_next() {
        while (!_waiting.isEmpty()) {
            const QPointer<ModuleClipPlayer> player = _waiting.takeFirst();
            if (player && !player->_backend && !player->_unavailable && !player->_source.isEmpty()) {
                player->_make_backend();
                break;
            }
        }
        if (!_waiting.isEmpty())
            _timer.start(platform::clock::timer_ms(ModuleClipPlayer::AHEAD_STEP));
    }

    QList<QPointer<ModuleClipPlayer>> _waiting;
    QTimer _timer;
};

ModuleClipPlayer::ModuleClipPlayer(QObject* parent, platform::ModuleLoader* module)
    : ClipPlayer(parent), _module(module ? *module : media_module::loader()) {
    // The Settings app's volume, followed while the clip plays.
    connect(&core::user_settings::Notifier::instance(), &core::user_settings::Notifier::changed, this,
            &ModuleClipPlayer::_apply_volume);
}

// The module's player tells this one; it goes first.
ModuleClipPlayer::~ModuleClipPlayer() {
    _backend.reset();
}

void ModuleClipPlayer::set_source(const QUrl& location) {
    _source = location;
    _position = 0;
    ++_clip_serial;
    if (_backend) {
        _backend->set_source(location);
        return;
    }
    if (location.isEmpty())
        return;
    // A module file that is not there is known without loading anything.
    if (_unavailable || _module.location().isEmpty()) {
        _unavailable = true;
        _fail_unavailable();
        return;
    }
    AheadOfNeed::ask(this);
}

void ModuleClipPlayer::play() {
    if (_source.isEmpty())
        return;
    if (_make_backend())
        _backend->play();
}

void ModuleClipPlayer::pause() {
    if (_backend)
        _backend->pause();
}

void ModuleClipPlayer::stop() {
    _position = 0;
    if (_backend)
        _backend->stop();
}

void ModuleClipPlayer::set_position(double seconds) {
    _position = std::max(0.0, seconds);
    if (_backend)
        _backend->set_position(seconds);
}

double ModuleClipPlayer::position() const {
    return _backend ? _backend->position() : _position;
}

double ModuleClipPlayer::length() const {
    return _backend ? _backend->length() : 0.0;
}

bool ModuleClipPlayer::is_playing() const {
    return _backend && _backend->is_playing();
}

void ModuleClipPlayer::set_video_output(QWidget* output) {
    _video_output = output;
    if (_backend)
        _backend->set_video_output(output);
}

QSize ModuleClipPlayer::video_size() const {
    return _backend ? _backend->video_size() : QSize();
}

void ModuleClipPlayer::set_muted(bool muted) {
    _muted = muted;
    _apply_volume();
}

bool ModuleClipPlayer::has_sound_output() {
    platform::media_api::Module* module = _unavailable ? nullptr : media_module::load(_module);
    return module && module->has_sound_output();
}

bool ModuleClipPlayer::_make_backend() {
    if (_backend)
        return true;
    if (_unavailable)
        return false;
    platform::media_api::Module* module = media_module::load(_module);
    if (!module) {
        _unavailable = true;
        if (!_source.isEmpty())
            _fail_unavailable();
        return false;
    }
    _backend = module->make_player(*this);
    _apply_volume();
    if (_video_output)
        _backend->set_video_output(_video_output);
    _backend->set_source(_source);
    if (_position > 0)
        _backend->set_position(_position);
    return true;
}

void ModuleClipPlayer::_fail_unavailable() {
    // Told from the event loop, as the module's player tells its failures,
    // so the caller has finished setting up the item first.
    QMetaObject::invokeMethod(
        this,
        [this, serial = _clip_serial] {
            if (serial != _clip_serial || _source.isEmpty())
                return;
            platform::log::error(QStringLiteral("could not play %1: media playback is not available")
                                     .arg(_source.isLocalFile() ? _source.toLocalFile() : _source.toString()));
            emit failed();
        },
        Qt::QueuedConnection);
}

void ModuleClipPlayer::_apply_volume() {
    if (_backend)
        _backend->set_volume(_muted ? 0.0F : static_cast<float>(core::user_settings::volume()) / 100.0F);
}

void ModuleClipPlayer::clip_finished() {
    emit finished();
}

void ModuleClipPlayer::video_size_known(QSize size) {
    emit video_size_changed(size);
}

void ModuleClipPlayer::length_known(double seconds) {
    emit length_changed(seconds);
}

void ModuleClipPlayer::clip_failed() {
    emit failed();
}

// The interface's factory lives with its default player, so that the
// interface itself knows nothing of the module.
namespace {

ClipPlayer::Factory& clip_player_factory() {
    static ClipPlayer::Factory f;
    return f;
}

}  // namespace

void ClipPlayer::set_factory(Factory f) {
    clip_player_factory() = std::move(f);
}

ClipPlayer* ClipPlayer::create(QObject* parent) {
    if (clip_player_factory())
        return clip_player_factory()(parent);
    return new ModuleClipPlayer(parent);
}
