/*
 * Runs one ClipPlayer from a button and a slider, and shows the player's state back on both. A
 * press of the button takes the start position from the slider, starts the player and subscribes
 * to the frame clock. From then on each frame reads the player's position and moves the slider and
 * the time with it. Pausing, dragging, failing or reaching the end drops that subscription again.
 * A companion clip has no signals connected here, so each step that should move it calls it
 * explicitly. Icons are put off until the bar is first shown or ensure_icons is called.
 */
#include "ui/gallery/voice_message_bar.h"

#include "platform/frame_clock.h"
#include "platform/paths.h"
#include "platform/translation_server.h"
#include "ui/gallery/clip_player.h"
#include "ui/theme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolButton>

#include <cmath>

namespace {

// Seconds are padded to two digits and minutes are not, with no hours field: 65 gives 1:05 and
// 3600 gives 60:00.
QString clock_text(int seconds) {
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The icons read once for the whole run, not once a bar: a chat builds a bar
// for every voice message in view, and each icon reads and parses its SVG.
// Kept by file, so another asset root gets its own.
class SpriteIcons : public QObject {
public:
    using QObject::QObject;
    QHash<QString, QIcon> icons;
};

QIcon sprite(const QString& name) {
    // The holder is a child of the application object and goes with it. The QPointer then reads
    // null, so a later call under a new application builds a fresh holder instead of using a
    // dangling one.
    static QPointer<SpriteIcons> shared;
    if (!shared)
        shared = new SpriteIcons(QCoreApplication::instance());
    const QString file =
        platform::paths::resolve_asset(platform::paths::asset(QStringLiteral("assets/sprites/") + name));
    auto found = shared->icons.constFind(file);
    if (found == shared->icons.constEnd())
        found = shared->icons.insert(file, QIcon(file));
    return *found;
}

}  // namespace

VoiceMessageBar::VoiceMessageBar(QWidget* parent, ClipPlayer* player) : QFrame(parent) {
    setObjectName(QStringLiteral("VoiceMsgContainer"));

    // A player passed in is kept as a plain pointer and never deleted here, so it must outlive the
    // use of the bar.
    _player = player ? player : ClipPlayer::create(this);
    _button = new QToolButton(this);
    _button->setObjectName(QStringLiteral("AudioButton"));
    _button->setCursor(Qt::PointingHandCursor);
    _slider = new QSlider(Qt::Horizontal, this);
    _slider->setObjectName(QStringLiteral("AudioSlider"));
    _slider->setRange(0, 100);

    _time = new QLabel(this);
    _time->setObjectName(QStringLiteral("AudioTime"));
    _time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* row = new QHBoxLayout(this);
    row->addWidget(_button);
    row->addWidget(_slider, 1);
    row->addWidget(_time);
    _apply_metrics();
    // Needs the button and the slider to exist already: the first call finds no accessible name
    // and goes through _retranslate, which names both.
    _show_icon(false);

    connect(_button, &QToolButton::clicked, this, &VoiceMessageBar::_on_audio_button_pressed);
    connect(_slider, &QSlider::sliderPressed, this, &VoiceMessageBar::_on_audio_slider_drag_started);
    // The test runs at release time, so full controls turned on later still take effect. In the
    // short form a release seeks nothing; the next play reads the slider instead.
    connect(_slider, &QSlider::sliderReleased, this, [this] {
        if (_elapsed)
            _seek_to_slider();
    });
    connect(_player, &ClipPlayer::finished, this, &VoiceMessageBar::_on_clip_finished);
    connect(_player, &ClipPlayer::length_changed, this, [this] { _show_time(); });
    // A clip that cannot be played leaves a button that does nothing, not one
    // that flips to pause and back.
    connect(_player, &ClipPlayer::failed, this, [this] {
        _follow_frames(false);
        _show_icon(false);
        _button->setEnabled(false);
    });
    _slider->installEventFilter(this);
    _retranslate();
}

// One way only: false, or a second call, does nothing. A non-null _elapsed is what marks the full
// form elsewhere in the class. The row ends up as button, elapsed time, slider, length, mute.
void VoiceMessageBar::set_full_controls(bool on) {
    if (!on || _elapsed)
        return;
    _elapsed = new QLabel(this);
    _elapsed->setObjectName(QStringLiteral("AudioElapsed"));
    _elapsed->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    _mute = new QToolButton(this);
    _mute->setObjectName(QStringLiteral("AudioMute"));
    _mute->setCursor(Qt::PointingHandCursor);
    connect(_mute, &QToolButton::clicked, this, [this] { set_muted(!_muted); });
    auto* row = static_cast<QHBoxLayout*>(layout());
    row->insertWidget(1, _elapsed);
    row->addWidget(_mute);
    _apply_metrics();
    // Not a change of state: it gives the new mute button the icon and texts for the state the bar
    // already has.
    set_muted(_muted);
    _show_time();
    _retranslate();
}

// The new companion takes over the bar's mute state at once, but its position is matched only at
// the next play, seek or loop. It is held weakly, so one deleted elsewhere simply reads as none.
void VoiceMessageBar::set_companion(ClipPlayer* companion) {
    _companion = companion;
    if (_companion)
        _companion->set_muted(_muted);
}

void VoiceMessageBar::set_muted(bool muted) {
    _muted = muted;
    _player->set_muted(muted);
    if (_companion)
        _companion->set_muted(muted);
    if (_mute) {
        // A hidden bar loads no icon for this; showEvent calls back here with the same state once
        // the bar appears.
        if (isVisible() || !sound_on.isNull()) {
            ensure_icons();
            _mute->setIcon(muted ? sound_off : sound_on);
        }
        _retranslate();
    }
}

void VoiceMessageBar::toggle_play() {
    _on_audio_button_pressed();
}

// Does nothing while the length is unknown, which also keeps the division below from zero. The
// target is held within the clip: at 6 s of an 8 s clip, a seek by 5 lands on 8 and puts the
// slider at 100.
void VoiceMessageBar::seek_by(double seconds) {
    const double length = _player->length();
    if (length <= 0 || !_player->has_source())
        return;
    const double to = std::clamp(_player->position() + seconds, 0.0, length);
    _player->set_position(to);
    if (_companion && _companion->has_source())
        _companion->set_position(to);
    _slider->setValue(static_cast<int>(std::lround(to / length * 100.0)));
    _show_time();
}

// The slider is a percentage, so 25 on a 40 s clip seeks to 10 s. Playback is not resumed here;
// the drag paused it, and it stays paused until the next play.
void VoiceMessageBar::_seek_to_slider() {
    const double length = _player->length();
    if (length <= 0)
        return;
    const double to = length * _slider->value() / 100.0;
    _player->set_position(to);
    if (_companion && _companion->has_source())
        _companion->set_position(to);
    _show_time();
}

void VoiceMessageBar::sync() {
    const bool playing = _player->is_playing();
    _follow_frames(playing);
    _show_icon(playing);
    _show_time();
}

void VoiceMessageBar::_retranslate() {
    using platform::tr_ctx;
    _button->setAccessibleName(_shows_pause ? tr_ctx("Pause", "media") : tr_ctx("Play", "media"));
    _button->setToolTip(_button->accessibleName());
    _slider->setAccessibleName(tr_ctx("Position", "media"));
    if (_mute) {
        _mute->setAccessibleName(_muted ? tr_ctx("Unmute", "media") : tr_ctx("Mute", "media"));
        _mute->setToolTip(_mute->accessibleName());
    }
}

bool VoiceMessageBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _slider && event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton) {
            // On a phone the whole track is the handle: a touch anywhere on it
            // moves the handle there and starts a drag.
            QStyleOptionSlider option;
            // The slider's current position is left out of the option because only the handle's
            // width is used, not its place.
            option.initFrom(_slider);
            option.minimum = _slider->minimum();
            option.maximum = _slider->maximum();
            option.orientation = _slider->orientation();
            const QRect groove =
                _slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, _slider);
            const QRect handle =
                _slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, _slider);
            // The handle's centre travels the groove less one handle width. With a groove of 200
            // from 0 and a handle of 20, a press at 100 gives 90 of 180, so the value 50. Presses
            // beyond either end give the minimum or maximum.
            const int span = std::max(1, groove.width() - handle.width());
            const int x = static_cast<int>(press->position().x()) - groove.x() - handle.width() / 2;
            _slider->setValue(QStyle::sliderValueFromPosition(_slider->minimum(), _slider->maximum(), x, span));
        }
    }
    // The press is passed on, not consumed: the slider then finds its handle under the pointer and
    // begins its ordinary drag.
    return QFrame::eventFilter(watched, event);
}

void VoiceMessageBar::set_icon_size(int logical) {
    _icon_size = logical;
    _apply_metrics();
}

void VoiceMessageBar::_apply_metrics() {
    layout()->setContentsMargins(ui::theme::px(6), ui::theme::px(4), ui::theme::px(10), ui::theme::px(4));
    layout()->setSpacing(ui::theme::px(8));
    _button->setIconSize(QSize(ui::theme::px(_icon_size), ui::theme::px(_icon_size)));
    if (_mute)
        _mute->setIconSize(QSize(ui::theme::px(_icon_size * 3 / 4), ui::theme::px(_icon_size * 3 / 4)));
}

void VoiceMessageBar::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::StyleChange)
        _apply_metrics();
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
}

// The clip's length while it rests, the time played while it plays; the
// full form shows both at once.
void VoiceMessageBar::_show_time() {
    const double length = _player->length();
    if (_elapsed) {
        const double played = length > 0 ? std::clamp(_player->position(), 0.0, length) : 0.0;
        _elapsed->setText(clock_text(static_cast<int>(std::floor(played))));
        _time->setText(clock_text(static_cast<int>(std::ceil(std::max(0.0, length)))));
        return;
    }
    if (length <= 0) {
        _time->clear();
        return;
    }
    // A slider off 0 counts as running, so a clip paused midway keeps showing its played time.
    // Played time rounds down and a resting length rounds up: a 7.4 s clip rests at 0:08, and
    // shows 0:07 when 7.3 s have played.
    const bool running = _player->is_playing() || _slider->value() > 0;
    const double shown = running ? std::clamp(_player->position(), 0.0, length) : length;
    const int seconds = static_cast<int>(running ? std::floor(shown) : std::ceil(shown));
    _time->setText(clock_text(seconds));
}

void VoiceMessageBar::set_clip(const QUrl& location) {
    _player->stop();
    _player->set_source(location);
    // A failure of the previous clip may have disabled the button.
    _button->setEnabled(true);
    reset();
}

void VoiceMessageBar::reset() {
    _follow_frames(false);
    _player->stop();
    _player->set_position(0);
    // Must come before _show_time, which would take a slider off 0 for a clip under way and show
    // the played time instead of the length.
    _slider->setValue(0);
    _show_icon(false);
    _show_time();
}

void VoiceMessageBar::_on_audio_button_pressed() {
    const bool with_companion = _companion && _companion->has_source();
    if (_player->is_playing()) {
        _player->pause();
        if (with_companion)
            _companion->pause();
        _follow_frames(false);
        _show_icon(false);
        return;
    }
    // toggle_play gets here without a click, so the disabled state left by a failed clip has to be
    // tested explicitly.
    if (!_player->has_source() || !_button->isEnabled())
        return;
    // From the slider; where it stands at the player's own place (a pause, a
    // key's seek), from that place exactly, which the slider's steps would round.
    const double length = _player->length();
    const double at = _player->position();
    // At 61.5 s of a 200 s clip the slider reads 31, which alone would mean 62 s; the match keeps
    // 61.5. A slider moved elsewhere, say to 50, wins and starts at 100 s. With no length known
    // yet, play starts from 0.
    const bool slider_at_player = length > 0 && _slider->value() == static_cast<int>(std::lround(at / length * 100.0));
    const double from = slider_at_player ? at : length * _slider->value() / 100.0;
    _player->set_position(from);
    _player->play();
    if (with_companion) {
        _companion->set_position(from);
        _companion->play();
    }
    _follow_frames(true);
    _show_icon(true);
}

void VoiceMessageBar::_on_audio_slider_drag_started() {
    if (_player->is_playing())
        _player->pause();
    if (_companion && _companion->is_playing())
        _companion->pause();
    _follow_frames(false);
    _show_icon(false);
}

void VoiceMessageBar::_on_clip_finished() {
    if (_looping) {
        // Both from the start together, so the sound stays with the picture.
        _player->set_position(0);
        _player->play();
        if (_companion && _companion->has_source()) {
            _companion->set_position(0);
            _companion->play();
        }
        _slider->setValue(0);
        // Takes the icon and the frame subscription from what the player really does after the
        // restart. The signal below goes out on every pass of the loop, not just the last.
        sync();
        emit clip_finished();
        return;
    }
    _follow_frames(false);
    _show_icon(false);
    _player->set_position(0);
    _slider->setValue(0);
    _show_time();
    emit clip_finished();
}

void VoiceMessageBar::_on_frame() {
    if (!_player->is_playing()) {
        // Stopped from outside (the viewer closed, another item shown).
        _follow_frames(false);
        _show_icon(false);
        return;
    }
    // toggle_play or sync can start the frames again while the handle is still held; the slider
    // must not be pulled from under the pointer.
    if (_slider->isSliderDown())
        return;
    const double length = _player->length();
    if (length <= 0)
        return;
    // This cannot turn into a seek: the bar listens for the slider's press and release, which
    // setValue does not emit.
    _slider->setValue(static_cast<int>(std::lround(_player->position() / length * 100.0)));
    _show_time();
}

// Repeated calls with the same value are harmless. A disconnected connection tests false, so the
// same member serves for the next start, and _on_frame is never connected twice.
void VoiceMessageBar::_follow_frames(bool on) {
    if (on && !_frames)
        _frames =
            connect(&platform::FrameClock::instance(), &platform::FrameClock::frame, this, &VoiceMessageBar::_on_frame);
    else if (!on && _frames)
        disconnect(_frames);
}

// Each pair is loaded once, judged by its first icon. The sound pair waits for the mute button, so
// a short-form bar never reads it.
void VoiceMessageBar::ensure_icons() {
    if (audio_play.isNull()) {
        audio_play = sprite(QStringLiteral("audio_play.svg"));
        audio_pause = sprite(QStringLiteral("audio_pause.svg"));
    }
    if (_mute && sound_on.isNull()) {
        sound_on = sprite(QStringLiteral("audio_sound_on.svg"));
        sound_off = sprite(QStringLiteral("audio_sound_off.svg"));
    }
}

void VoiceMessageBar::_show_icon(bool pause) {
    // The state is stored before _retranslate, which picks Pause or Play from it. This happens
    // even when the icon itself is put off below.
    if (_shows_pause != pause || _button->accessibleName().isEmpty()) {
        _shows_pause = pause;
        _retranslate();
    }
    // A bar never shown yet (the media viewer's, until its first voice
    // message) reads no SVG: the first one read loads Qt Svg.
    if (audio_play.isNull() && !isVisible())
        return;
    ensure_icons();
    _button->setIcon(pause ? audio_pause : audio_play);
}

// Runs at every show, but the null tests limit the loading to the first. The bar already counts as
// visible here, so both calls get past their own visibility checks.
void VoiceMessageBar::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    if (_button->icon().isNull())
        _show_icon(_shows_pause);
    if (_mute && _mute->icon().isNull())
        set_muted(_muted);
}

// The bar takes the presses on its background, so a tap beside the button
// neither closes the viewer nor counts as a tap on the bubble.
void VoiceMessageBar::mousePressEvent(QMouseEvent* event) {
    // An accepted event is not handed on to the parent widget, as an ignored one would be.
    event->accept();
}
void VoiceMessageBar::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}
