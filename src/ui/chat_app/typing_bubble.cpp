/*
 * Paints three pulsing dots in a rounded bubble, with an optional name label above it.
 * show_typing() sets the name and shows the widget; showEvent then connects to the frame clock,
 * whose ticks advance _phase and ask for a repaint, until hideEvent disconnects. paintEvent turns
 * _phase into the lift and opacity of each dot through dot_level(). The connection handle _frames
 * doubles as the animating flag: while it is empty, the dots are drawn still, at half level.
 */
#include "ui/chat_app/typing_bubble.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/chat_app/util_dialogue.h"
#include "core/settings/user_settings.h"
#include "platform/frame_clock.h"
#include "platform/translation_server.h"
#include "ui/accessibility.h"
#include "ui/chat_app/msg_bubble_generic.h"
#include "ui/theme.h"

namespace {

// In the 540 x 960 layout's units, like the message bubbles beside it.
constexpr double MARGIN_X = 12;
constexpr double WIDTH = 68;
constexpr double HEIGHT = 38;
constexpr double DOT = 8;

}  // namespace

TypingBubble::TypingBubble(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TypingBubble"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _name = new QLabel(this);
    _name->setObjectName(QStringLiteral("TypingName"));
    _name->hide();
    ui::accessibility::set_role(this, QAccessible::StaticText);
    _retranslate();
}

void TypingBubble::show_typing(const QString& speaker) {
    _speaker = speaker;
    if (speaker.isEmpty()) {
        _name->hide();
    } else {
        _name->setText(
            platform::tr_ctx(util_dialogue::display_capitalize(speaker.toLower()), QStringLiteral("characters")));
        _name->setStyleSheet(QStringLiteral("color: %1;").arg(msg_bubble_generic::name_color(speaker).name()));
        _name->show();
    }
    // Runs after the label has its text, because the accessible name is built from it.
    _retranslate();
    updateGeometry();
    show();
    update();
}

QSize TypingBubble::sizeHint() const {
    // isVisibleTo() asks whether the label would show with the bubble, so the height is already
    // right before show().
    const int name_height = _name->isVisibleTo(this) ? _name->sizeHint().height() + ui::theme::px(2) : 0;
    return QSize(ui::theme::px(WIDTH + 2 * MARGIN_X), name_height + ui::theme::px(HEIGHT + 6));
}

double TypingBubble::dot_level(int dot) const {
    // Each dot rises and falls in turn, a third of a pulse after the one before.
    const double t = std::fmod(_phase + 1.0 - dot / 3.0 * 0.5, 1.0);
    // The factor 1.6 fits the rise and fall into the first 0.625 of the cycle, and the clamp rests
    // the dot at 0 after that. At _phase 0.3125 dot 0 is at its top (level 1), while dot 1 has t
    // of about 0.146 and a level of about 0.45.
    return 0.5 - 0.5 * std::cos(2 * std::numbers::pi * std::clamp(t * 1.6, 0.0, 1.0));
}

QRectF TypingBubble::_bubble_rect() const {
    const double top = _name->isVisibleTo(this) ? _name->geometry().bottom() + ui::theme::px(2) : ui::theme::px(3);
    return QRectF(ui::theme::px(MARGIN_X), top, ui::theme::px(WIDTH), ui::theme::px(HEIGHT));
}

void TypingBubble::paintEvent(QPaintEvent*) {
    // Placed before _bubble_rect() is called, which measures the bubble's top from the label's
    // geometry.
    if (_name->isVisibleTo(this))
        _name->setGeometry(ui::theme::px(MARGIN_X + 14), ui::theme::px(3), width(), _name->sizeHint().height());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bubble = _bubble_rect();
    const double radius = bubble.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(bubble, radius, radius);
    p.fillPath(shape, ui::theme::color(QStringLiteral("bubble_character"), QColor(0x26, 0x2a, 0x34)));
    const QColor ink = ui::theme::color(QStringLiteral("text_muted"), QColor(0x9a, 0xa1, 0xad));
    const double dot = ui::theme::px(DOT);
    const double gap = ui::theme::px(6);
    // Half the row's width left of the centre: three dots and two gaps are 3 * 8 + 2 * 6 = 36
    // layout units, so the row starts 18 before it.
    const double left = bubble.center().x() - 1.5 * dot - gap;
    for (int i = 0; i < 3; ++i) {
        const double level = animating() ? dot_level(i) : 0.5;
        QColor c = ink;
        c.setAlphaF(0.45 + 0.55 * level);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        const double lift = ui::theme::px(3) * level;
        p.drawEllipse(QRectF(left + i * (dot + gap), bubble.center().y() - dot / 2 - lift, dot, dot));
    }
}

void TypingBubble::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A second connection would advance _phase twice per frame.
    if (_frames || core::user_settings::reduced_motion())
        return;
    _frames = connect(&platform::FrameClock::instance(), &platform::FrameClock::frame, this, [this](double delta) {
        // Time becomes a fraction of a cycle: a delta of 0.12 adds 0.1, and fmod wraps the sum
        // below 1.
        _phase = std::fmod(_phase + delta / PULSE_SECONDS, 1.0);
        update();
    });
}

void TypingBubble::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    disconnect(_frames);
    // Emptying the handle makes animating() false and lets the next showEvent connect again.
    _frames = {};
}

void TypingBubble::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    if (event->type() == QEvent::StyleChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

void TypingBubble::_retranslate() {
    setAccessibleName(_speaker.isEmpty() ? platform::tr_ctx("Typing…", "chat")
                                         : platform::tr_ctx("%1 is typing…", "chat").arg(_name->text()));
}
