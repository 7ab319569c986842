#include "ui/shell/home_app_icon.h"

#include <QImageReader>
#include <QPainter>

#include "platform/paths.h"
#include "ui/theme.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QFocusEvent>

home_app_icon::home_app_icon(const QString& picture_asset_path, const QString& label, QWidget* parent)
    : QAbstractButton(parent) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    set_picture(picture_asset_path);
}

void home_app_icon::set_picture(const QString& picture_asset_path) {
    _picture_path = picture_asset_path;
    _load_picture();
}

void home_app_icon::set_badge(int count) {
    _badge = std::max(0, count);
    update();
}

void home_app_icon::focusInEvent(QFocusEvent* event) {
    _keyboard_focus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void home_app_icon::focusOutEvent(QFocusEvent* event) {
    _keyboard_focus = false;
    QAbstractButton::focusOutEvent(event);
}

void home_app_icon::changeEvent(QEvent* event) {
    if (event->type() == QEvent::StyleChange) {
        _load_picture();
        updateGeometry();
    }
    QAbstractButton::changeEvent(event);
}

void home_app_icon::_load_picture() {
    // Decoded at the size it is shown, so the icon stays sharp at any scale.
    const qreal dpr = devicePixelRatioF();
    QImageReader reader(platform::paths::resolve_asset(_picture_path));
    reader.setScaledSize(QSize(ui::theme::px(ICON_SIZE), ui::theme::px(ICON_SIZE)) * dpr);
    _picture = QPixmap::fromImage(reader.read());
    _picture.setDevicePixelRatio(dpr * ui::theme::scale());
    update();
}

QSize home_app_icon::sizeHint() const {
    return QSize(ui::theme::px(ICON_SIZE + 28), ui::theme::px(ICON_SIZE + 30));
}

void home_app_icon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Drawn in the 540 x 960 layout's units, scaled with the phone.
    const double s = ui::theme::scale();
    p.scale(s, s);
    const int width = static_cast<int>(std::lround(this->width() / s));
    const int height = static_cast<int>(std::lround(this->height() / s));
    const QRect picture_rect((width - ICON_SIZE) / 2, 4, ICON_SIZE, ICON_SIZE);
    // a soft shadow under the icon so light wallpapers keep its edge
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawRoundedRect(picture_rect.translated(0, 2), 17, 17);
    if (!_picture.isNull())
        p.drawPixmap(picture_rect, _picture);
    if (isDown()) {
        p.setBrush(QColor(0, 0, 0, 70));
        p.drawRoundedRect(picture_rect, 17, 17);
    }
    if (hasFocus() && _keyboard_focus) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 2.5));
        p.drawRoundedRect(QRectF(picture_rect).adjusted(-3, -3, 3, 3), 19, 19);
        p.setPen(Qt::NoPen);
    }
    if (_badge > 0) {
        QFont badge_font = p.font();
        badge_font.setPixelSize(13);
        badge_font.setBold(true);
        p.setFont(badge_font);
        const QString count = _badge > 99 ? QStringLiteral("99+") : QString::number(_badge);
        const int badge_width = std::max(24, p.fontMetrics().horizontalAdvance(count) + 12);
        const QRectF badge(picture_rect.right() - badge_width + 8, picture_rect.top() - 6, badge_width, 24);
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
    const QRect label_rect(0, picture_rect.bottom() + 6, width, height - picture_rect.bottom() - 6);
    const QString label = p.fontMetrics().elidedText(text(), Qt::ElideRight, width);
    p.setPen(QColor(0, 0, 0, 120));
    p.drawText(label_rect.translated(0, 1), Qt::AlignHCenter | Qt::AlignTop, label);
    p.setPen(Qt::white);
    p.drawText(label_rect, Qt::AlignHCenter | Qt::AlignTop, label);
}
