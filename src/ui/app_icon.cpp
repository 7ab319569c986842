#include "ui/app_icon.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "ui/theme.h"

namespace {

constexpr double CORNER = 17;

}  // namespace

AppIcon::AppIcon(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void AppIcon::set_badge(int count) {
    _badge = std::max(0, count);
    update();
}

QSize AppIcon::sizeHint() const {
    return QSize(ui::theme::px(ICON_SIZE + 28), ui::theme::px(ICON_SIZE + 30));
}

void AppIcon::focusInEvent(QFocusEvent* event) {
    _keyboard_focus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void AppIcon::focusOutEvent(QFocusEvent* event) {
    _keyboard_focus = false;
    QAbstractButton::focusOutEvent(event);
}

void AppIcon::keyPressEvent(QKeyEvent* event) {
    // Focus given without a key (the home screen's own at its start) shows
    // its ring once the keyboard is used.
    if (!_keyboard_focus) {
        _keyboard_focus = true;
        update();
    }
    QAbstractButton::keyPressEvent(event);
}

void AppIcon::changeEvent(QEvent* event) {
    if (event->type() == QEvent::StyleChange)
        updateGeometry();  // the theme's scale changed
    QAbstractButton::changeEvent(event);
}

void AppIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Drawn in the 540 x 960 layout's units, scaled with the phone.
    const double s = ui::theme::scale();
    p.scale(s, s);
    const int width = static_cast<int>(std::lround(this->width() / s));
    const int height = static_cast<int>(std::lround(this->height() / s));
    const QRect face((width - ICON_SIZE) / 2, 4, ICON_SIZE, ICON_SIZE);
    // a soft shadow under the icon so light wallpapers keep its edge
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawRoundedRect(face.translated(0, 2), CORNER, CORNER);
    p.save();
    paint_face(p, face);
    p.restore();
    p.setPen(Qt::NoPen);
    if (isDown()) {
        p.setBrush(QColor(0, 0, 0, 70));
        p.drawRoundedRect(face, CORNER, CORNER);
    }
    if (hasFocus() && _keyboard_focus) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 2.5));
        p.drawRoundedRect(QRectF(face).adjusted(-3, -3, 3, 3), CORNER + 2, CORNER + 2);
        p.setPen(Qt::NoPen);
    }
    if (_badge > 0) {
        QFont badge_font = p.font();
        badge_font.setPixelSize(13);
        badge_font.setBold(true);
        p.setFont(badge_font);
        const QString count = _badge > 99 ? QStringLiteral("99+") : QString::number(_badge);
        const int badge_width = std::max(24, p.fontMetrics().horizontalAdvance(count) + 12);
        const QRectF badge(face.right() - badge_width + 8, face.top() - 6, badge_width, 24);
        p.setPen(QPen(QColor(0, 0, 0, 50), 1));
        p.setBrush(QColor(0xff, 0x3b, 0x30));
        p.drawRoundedRect(badge, 12, 12);
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, count);
    }
    QFont font = p.font();
    font.setBold(false);
    font.setPixelSize(13);
    p.setFont(font);
    const QRect label_rect(0, face.bottom() + 6, width, height - face.bottom() - 6);
    const QString label = p.fontMetrics().elidedText(text(), Qt::ElideRight, width);
    p.setPen(QColor(0, 0, 0, 120));
    p.drawText(label_rect.translated(0, 1), Qt::AlignHCenter | Qt::AlignTop, label);
    p.setPen(Qt::white);
    p.drawText(label_rect, Qt::AlignHCenter | Qt::AlignTop, label);
}
