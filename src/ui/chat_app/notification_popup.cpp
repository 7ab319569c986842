/*
 * Slides a banner with a text and an optional round picture in under the top edge of its parent,
 * keeps it there for a while, then slides it out and hides it. show_notification starts that
 * chain, and each stage starts the next through a signal: the end of the slide in starts the
 * timer, its timeout starts the slide out, and the end of that hides the widget. Both resting
 * places are measured from one edge, which keep_below can lower to the bottom of an anchor, and
 * every move or resize recomputes the mask that cuts the banner off there. A tap emits one of two
 * signals, chosen by the prefix of scene_target, and connect_notification_targets passes both on
 * to the conversation screen.
 */
#include "ui/chat_app/notification_popup.h"

#include "core/settings/user_settings.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "ui/chat_app/chat_app_dm_interface.h"
#include "ui/media_loading.h"
#include "ui/overlay.h"
#include "ui/theme.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineF>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QRegion>

namespace {

constexpr int MARGIN = 10;
constexpr int ICON_SIZE = 40;
const QString CHAT_TARGET_PREFIX = QStringLiteral("chatapp:");

}  // namespace

namespace {

// A sender's picture shown round, as the contacts list shows it.
QPixmap round_icon(const QImage& image) {
    // A null image gives a null pixmap, which show_notification takes as having no picture.
    if (image.isNull())
        return QPixmap();
    // The largest centred square is kept: a 300 x 200 image gives side 200, cut from x = 50, y =
    // 0.
    const int side = std::min(image.width(), image.height());
    const QImage square = image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    QPixmap out(side, side);
    // A new pixmap has undefined content, so without this fill the corners outside the circle
    // could show garbage.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addEllipse(0, 0, side, side);
    painter.setClipPath(clip);
    painter.drawImage(0, 0, square);
    return out;
}

}  // namespace

notification_popup::notification_popup(QWidget* host) : QFrame(host), _host(host) {
    setObjectName(QStringLiteral("NotificationPopup"));
    setCursor(Qt::PointingHandCursor);

    _icon = new QLabel(this);
    _icon->setObjectName(QStringLiteral("Icon"));
    _icon->setScaledContents(true);
    // Both labels let the mouse through, so press and release reach the popup itself, with
    // positions in its own coordinates.
    _icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    _label = new QLabel(this);
    _label->setObjectName(QStringLiteral("Label"));
    _label->setWordWrap(true);
    // A message containing markup is shown literally instead of being rendered.
    _label->setTextFormat(Qt::PlainText);
    _label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(this);
    row->addWidget(_icon, 0, Qt::AlignVCenter);
    row->addWidget(_label, 1);

    _slide_in = new QPropertyAnimation(this, "pos", this);
    _slide_in->setObjectName(QStringLiteral("slide_in"));
    _slide_in->setEasingCurve(QEasingCurve::OutCubic);
    _slide_out = new QPropertyAnimation(this, "pos", this);
    _slide_out->setObjectName(QStringLiteral("slide_out"));
    _slide_out->setEasingCurve(QEasingCurve::InCubic);
    _timer = new QTimer(this);
    _timer->setObjectName(QStringLiteral("Timer"));
    _timer->setSingleShot(true);

    // The shown time counts from the end of the slide in. An animation stopped midway does not
    // emit finished, so restarting a notification triggers neither this timer nor the hide below.
    connect(_slide_in, &QPropertyAnimation::finished, this,
            [this] { _timer->start(platform::clock::timer_ms(SHOWN_SECONDS)); });
    connect(_timer, &QTimer::timeout, this, [this] {
        // A duration of 0 jumps straight to the end value and still emits finished, so the banner
        // gets hidden with reduced motion too.
        _slide_out->setDuration(core::user_settings::reduced_motion() ? 0 : platform::clock::timer_ms(SLIDE_SECONDS));
        _slide_out->setStartValue(pos());
        _slide_out->setEndValue(_hidden_position());
        _slide_out->start();
    });
    connect(_slide_out, &QPropertyAnimation::finished, this, &QWidget::hide);

    if (host)
        host->installEventFilter(this);
    // Icon size and margins go into the height that _place computes, so they are set first.
    _apply_metrics();
    _place();
    hide();
}

void notification_popup::show_notification(const QString& text, const QString& icon_path,
                                           const QString& new_scene_target) {
    _label->setText(text);
    if (!icon_path.isEmpty())
        _icon->setPixmap(round_icon(ui::media_loading::load_picture(icon_path)));
    // Without a picture the text starts at the edge, not after an empty gap.
    _icon->setVisible(!_icon->pixmap().isNull());
    scene_target = new_scene_target;

    // A new notification starts its whole sequence again, whatever state the
    // previous one was in.
    _timer->stop();
    _slide_out->stop();
    _slide_in->stop();
    ui::overlay::show_over(this, _host, false);
    // eventFilter compares against the current parentWidget(), so the filter has to sit on that
    // widget. Installing it again on the same object does not make it run twice.
    if (parentWidget())
        parentWidget()->installEventFilter(this);
    // The new text may need another height, and _hidden_position() depends on height(), so the
    // size is settled before the positions are read.
    _place();
    _slide_in->setDuration(core::user_settings::reduced_motion() ? 0 : platform::clock::timer_ms(SLIDE_SECONDS));
    _slide_in->setStartValue(_hidden_position());
    _slide_in->setEndValue(_shown_position());
    move(_hidden_position());
    _slide_in->start();
}

void notification_popup::_apply_metrics() {
    using ui::theme::px;
    _icon->setFixedSize(px(ICON_SIZE), px(ICON_SIZE));
    layout()->setContentsMargins(px(14), px(10), px(16), px(10));
    layout()->setSpacing(px(12));
}

void notification_popup::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::StyleChange)
        _apply_metrics();
}

// Passing null drops the anchor: the edge returns to the parent's top and the mask is cleared.
void notification_popup::keep_below(QWidget* anchor) {
    _anchor = anchor;
    if (anchor)
        anchor->installEventFilter(this);
    _clip_to_below_anchor();
}

// The edge the banner hangs from, in its parent's coordinates: the anchor's
// bottom, or the parent's top without one.
int notification_popup::_top() const {
    // An anchor in another window does not count as an edge.
    if (!_anchor || !parentWidget() || _anchor->window() != window())
        return 0;
    return parentWidget()->mapFromGlobal(_anchor->mapToGlobal(QPoint(0, _anchor->height()))).y();
}

QPoint notification_popup::_shown_position() const {
    return {ui::theme::px(MARGIN), _top() + ui::theme::px(MARGIN)};
}

// With the edge at 56, a height of 60 and a scaled margin of 10, the banner rests at y = 66 and
// hides at y = -14, its bottom 10 above the edge.
QPoint notification_popup::_hidden_position() const {
    return {ui::theme::px(MARGIN), _top() - height() - ui::theme::px(MARGIN)};
}

// Sliding in and out it passes behind the anchor: what lies above the edge
// is neither drawn nor takes a press, which goes to the header's button.
void notification_popup::_clip_to_below_anchor() {
    if (!_anchor) {
        clearMask();
        return;
    }
    // With the edge at 56, y = 26 and a height of 60, the upper 30 rows are masked and the lower
    // 30 stay visible and pressable.
    const int hidden_rows = std::clamp(_top() - y(), 0, height());
    if (hidden_rows == 0)
        clearMask();
    else if (hidden_rows == height())
        setMask(QRegion(-1, -1, 1, 1));  // an empty mask would show it all
    else
        setMask(QRegion(0, hidden_rows, width(), height() - hidden_rows));
}

// The slide animations change pos, so each of their steps passes through here and the mask follows
// the movement.
void notification_popup::moveEvent(QMoveEvent* event) {
    QFrame::moveEvent(event);
    _clip_to_below_anchor();
}

void notification_popup::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    _clip_to_below_anchor();
}

// Sets only the size; the position is left to the callers and animations. The height follows from
// the width because the text wraps: a parent 400 wide with a scaled margin of 10 gives 380.
void notification_popup::_place() {
    if (!parentWidget())
        return;
    const int width = parentWidget()->width() - 2 * ui::theme::px(MARGIN);
    if (width <= 0)
        return;
    resize(width, layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height());
}

// The anchor's changes move only a banner at rest, since a running slide would overwrite the
// position at its next step. Events are observed, not consumed.
bool notification_popup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        _place();
    // The header grows with a larger text size: a shown banner moves with it.
    if (watched == _anchor && (event->type() == QEvent::Resize || event->type() == QEvent::Move) && isVisible() &&
        _slide_in->state() != QAbstractAnimation::Running && _slide_out->state() != QAbstractAnimation::Running)
        move(_shown_position());
    return QFrame::eventFilter(watched, event);
}

void notification_popup::mousePressEvent(QMouseEvent* event) {
    // Other buttons are ignored, so their events go on to the parent.
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) {
        event->ignore();
        return;
    }
    _press_position = event->position();
    event->accept();
}

void notification_popup::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) {
        event->ignore();
        return;
    }
    event->accept();
    // A release counts as a tap only near its press: 3 to the right and 4 down is a distance of 5,
    // compared with TAP_RADIUS.
    if (!_press_position || QLineF(*_press_position, event->position()).length() > TAP_RADIUS)
        return;
    // Cleared before the target opens, because the popup may be gone afterwards.
    _press_position.reset();
    _open_scene_target();
}

void notification_popup::_open_scene_target() {
    if (scene_target.isEmpty()) {
        platform::log::info(QStringLiteral("notification pressed, no scene target"));
        return;
    }
    platform::log::info(QStringLiteral("notification pressed, scene target: ") + scene_target);
    // "chatapp: Anna" goes out through chat_target_pressed as "Anna"; a target without the prefix
    // goes out whole through scene_target_pressed.
    const bool to_chat = scene_target.startsWith(CHAT_TARGET_PREFIX);
    const QMetaMethod signal = to_chat ? QMetaMethod::fromSignal(&notification_popup::chat_target_pressed)
                                       : QMetaMethod::fromSignal(&notification_popup::scene_target_pressed);
    // Emitting a signal nobody listens to does nothing, so a missing connection is logged here
    // instead of the tap vanishing silently.
    if (!isSignalConnected(signal)) {
        platform::log::error(
            QStringLiteral("could not find ChattAppDMs scene (parent), aborting loading of scene target."));
        return;
    }
    // Either signal replaces the conversation screen, and this popup with it:
    // nothing of `this` is touched after it.
    if (to_chat)
        emit chat_target_pressed(scene_target.mid(CHAT_TARGET_PREFIX.size()).trimmed());
    else
        emit scene_target_pressed(scene_target);
}

// The connections end with `popup` or `context`, whichever goes first. `screen` is captured as a
// plain pointer, so it must live at least that long.
void connect_notification_targets(notification_popup* popup, QObject* context, ChatAppDMInterface* screen) {
    QObject::connect(popup, &notification_popup::chat_target_pressed, context, [screen](const QString& chat_name) {
        // Saving comes first, while the conversation being left is still the open one.
        screen->save_chat();
        screen->open_chat(chat_name);
    });
    QObject::connect(popup, &notification_popup::scene_target_pressed, context,
                     [screen](const QString& target) { screen->change_scene(target); });
}
