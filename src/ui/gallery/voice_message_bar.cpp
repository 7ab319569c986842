#include "ui/gallery/voice_message_bar.h"

#include "platform/frame_clock.h"
#include "platform/paths.h"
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

// The icons read once for the whole run, not once a bar: a chat builds a bar
// for every voice message in view, and each icon reads and parses its SVG.
// Kept by file, so another asset root gets its own.
class SpriteIcons : public QObject {
public:
    using QObject::QObject;
    QHash<QString, QIcon> icons;
};

QIcon sprite(const QString& name) {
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

VoiceMessageBar::VoiceMessageBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("VoiceMsgContainer"));

    _player = ClipPlayer::create(this);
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
    _show_icon(false);

    connect(_button, &QToolButton::clicked, this, &VoiceMessageBar::_on_audio_button_pressed);
    connect(_slider, &QSlider::sliderPressed, this, &VoiceMessageBar::_on_audio_slider_drag_started);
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
}

bool VoiceMessageBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _slider && event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton) {
            // On a phone the whole track is the handle: a touch anywhere on it
            // moves the handle there and starts a drag.
            QStyleOptionSlider option;
            option.initFrom(_slider);
            option.minimum = _slider->minimum();
            option.maximum = _slider->maximum();
            option.orientation = _slider->orientation();
            const QRect groove =
                _slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, _slider);
            const QRect handle =
                _slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, _slider);
            const int span = std::max(1, groove.width() - handle.width());
            const int x = static_cast<int>(press->position().x()) - groove.x() - handle.width() / 2;
            _slider->setValue(QStyle::sliderValueFromPosition(_slider->minimum(), _slider->maximum(), x, span));
        }
    }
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
}

void VoiceMessageBar::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::StyleChange)
        _apply_metrics();
}

// The clip's length while it rests, the time played while it plays.
void VoiceMessageBar::_show_time() {
    const double length = _player->length();
    if (length <= 0) {
        _time->clear();
        return;
    }
    const bool running = _player->is_playing() || _slider->value() > 0;
    const double shown = running ? std::clamp(_player->position(), 0.0, length) : length;
    const int seconds = static_cast<int>(running ? std::floor(shown) : std::ceil(shown));
    _time->setText(QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0')));
}

void VoiceMessageBar::set_clip(const QUrl& location) {
    _player->stop();
    _player->set_source(location);
    _button->setEnabled(true);
    reset();
}

void VoiceMessageBar::reset() {
    _follow_frames(false);
    _player->stop();
    _player->set_position(0);
    _slider->setValue(0);
    _show_icon(false);
    _show_time();
}

void VoiceMessageBar::_on_audio_button_pressed() {
    if (_player->is_playing()) {
        _player->pause();
        _follow_frames(false);
        _show_icon(false);
        return;
    }
    if (!_player->has_source())
        return;
    _player->set_position(_player->length() * _slider->value() / 100.0);
    _player->play();
    _follow_frames(true);
    _show_icon(true);
}

void VoiceMessageBar::_on_audio_slider_drag_started() {
    if (_player->is_playing())
        _player->pause();
    _follow_frames(false);
    _show_icon(false);
}

void VoiceMessageBar::_on_clip_finished() {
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
    if (_slider->isSliderDown())
        return;
    const double length = _player->length();
    if (length <= 0)
        return;
    _slider->setValue(static_cast<int>(std::lround(_player->position() / length * 100.0)));
    _show_time();
}

void VoiceMessageBar::_follow_frames(bool on) {
    if (on && !_frames)
        _frames =
            connect(&platform::FrameClock::instance(), &platform::FrameClock::frame, this, &VoiceMessageBar::_on_frame);
    else if (!on && _frames)
        disconnect(_frames);
}

void VoiceMessageBar::ensure_icons() {
    if (!audio_play.isNull())
        return;
    audio_play = sprite(QStringLiteral("audio_play.svg"));
    audio_pause = sprite(QStringLiteral("audio_pause.svg"));
}

void VoiceMessageBar::_show_icon(bool pause) {
    _shows_pause = pause;
    // A bar never shown yet (the media viewer's, until its first voice
    // message) reads no SVG: the first one read loads Qt Svg.
    if (audio_play.isNull() && !isVisible())
        return;
    ensure_icons();
    _button->setIcon(pause ? audio_pause : audio_play);
}

void VoiceMessageBar::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    if (_button->icon().isNull())
        _show_icon(_shows_pause);
}

// The bar takes the presses on its background, so a tap beside the button
// neither closes the viewer nor counts as a tap on the bubble.
void VoiceMessageBar::mousePressEvent(QMouseEvent* event) {
    event->accept();
}
void VoiceMessageBar::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}
