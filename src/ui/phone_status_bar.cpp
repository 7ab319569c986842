/*
 * Paints the clock and icons in layout units and keeps the time with a timer that is set anew for
 * each minute. Showing the bar starts the timer and hiding it stops it; each timeout renews the
 * accessible name, asks for a repaint, sets the next timeout and emits minute_passed. A trailing
 * control is placed in widget pixels, and painting starts the icons to its left.
 */
#include "ui/phone_status_bar.h"

#include <QDateTime>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "platform/clock.h"
#include "ui/accessibility.h"
#include "ui/theme.h"

PhoneStatusBar::PhoneStatusBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StatusBar"));
    setFixedHeight(ui::theme::px(HEIGHT));
    setAttribute(Qt::WA_TranslucentBackground);
    // Each wait is worked out from the clock, so a late timeout does not push back the ones after
    // it.
    _minute.setSingleShot(true);
    ui::accessibility::set_role(this, QAccessible::StatusBar);
    setAccessibleName(time_text());
    connect(&_minute, &QTimer::timeout, this, [this] {
        setAccessibleName(time_text());
        update();
        _schedule_next_minute();
        emit minute_passed();
    });
}

QString PhoneStatusBar::time_text() const {
    return platform::clock::now_local().toString(QStringLiteral("HH:mm"));
}

void PhoneStatusBar::set_trailing_control(QWidget* control) {
    _trailing = control;
    control->setParent(this);
    // Needed because setParent() hides the control.
    control->show();
    _place_trailing();
    update();
}

void PhoneStatusBar::_place_trailing() {
    if (!_trailing)
        return;
    // The control gets at most a square of the bar's height. Unscaled, in a bar 540 by 34, a hint
    // of 24 by 24 lands at x 504, y 5.
    const QSize size = _trailing->sizeHint().boundedTo(QSize(height(), height()));
    _trailing->setGeometry(width() - ui::theme::px(12) - size.width(), (height() - size.height()) / 2, size.width(),
                           size.height());
}

void PhoneStatusBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _place_trailing();
}

void PhoneStatusBar::_schedule_next_minute() {
    const QTime now = platform::clock::now_local().time();
    // At 12:00:45.200 this leaves 14800 ms. The 50 ms added below aim the timeout just past the
    // turn, so the text read then shows the new minute.
    const int ms_left = 60000 - (now.second() * 1000 + now.msec());
    _minute.start(ms_left + 50);
}

void PhoneStatusBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    _schedule_next_minute();
}

void PhoneStatusBar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    _minute.stop();
}

void PhoneStatusBar::changeEvent(QEvent* event) {
    // px() is asked again here, and the control follows because the bar's height limits its size.
    if (event->type() == QEvent::StyleChange) {
        setFixedHeight(ui::theme::px(HEIGHT));
        _place_trailing();
    }
    QWidget::changeEvent(event);
}

void PhoneStatusBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn in the 540 x 960 layout's units, scaled with the phone.
    const double s = ui::theme::scale();
    p.scale(s, s);
    // Pixels are turned back into layout units, as the painter now scales: 51 pixels at scale 1.5
    // are 34 units.
    const int height = static_cast<int>(std::lround(this->height() / s));
    const int width = static_cast<int>(std::lround(this->width() / s));
    const QColor ink(255, 255, 255, 235);
    QFont font = p.font();
    font.setPixelSize(15);
    font.setBold(true);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QRect(22, 0, 80, height), Qt::AlignVCenter | Qt::AlignLeft, time_text());

    const int mid = height / 2;
    // A control at the end stands where the battery would, and the icons move left.
    int x = width - 22;
    // The control's position is in pixels, so it is divided before the gap of 10 units comes off:
    // 750 at scale 1.5 gives 490.
    if (_trailing)
        x = static_cast<int>(std::lround(_trailing->x() / s)) - 10;
    // battery
    const QRectF body(x - 26, mid - 6, 23, 12);
    p.setPen(QPen(ink, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(body, 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(body.right() + 1.5, mid - 2.5, 2, 5), 1, 1);
    // The charge is a fixed drawing, 14.5 units wide in a body of 23.
    p.drawRoundedRect(body.adjusted(2.5, 2.5, -6, -2.5), 1.5, 1.5);
    x -= 40;
    // network: three arcs
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        const double r = 3.5 + i * 3.5;
        p.setPen(QPen(ink, 2.0, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, so each runs from 45 to 135 degrees, opening
        // upwards. The radii 3.5, 7 and 10.5 share one centre.
        p.drawArc(QRectF(x - r, mid + 5 - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
    }
    x -= 22;
    // signal bars
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    for (int i = 0; i < 4; ++i) {
        // Heights run 4, 6.5, 9 and 11.5, and subtracting them from mid + 6 keeps the bars on one
        // baseline.
        const double h = 4 + i * 2.5;
        p.drawRoundedRect(QRectF(x - 18 + i * 5, mid + 6 - h, 3.2, h), 1, 1);
    }
}
