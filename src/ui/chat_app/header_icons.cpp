#include "ui/chat_app/header_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Drawn large once; the button scales it down to the phone's size.
constexpr int SIDE = 96;

QIcon stroked(const QPainterPath& path, const QColor& color) {
    QPixmap pixmap(SIDE, SIDE);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, SIDE * 0.11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.end();
    QIcon icon;
    // The same picture when pressed; the button's background shows the press.
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(pixmap, QIcon::Active);
    return icon;
}

}  // namespace

namespace ui::header_icons {

QIcon back(const QColor& color) {
    QPainterPath path;
    path.moveTo(SIDE * 0.62, SIDE * 0.18);
    path.lineTo(SIDE * 0.32, SIDE * 0.5);
    path.lineTo(SIDE * 0.62, SIDE * 0.82);
    return stroked(path, color);
}

QIcon jump_back(const QColor& color) {
    QPainterPath path;
    // The curve: from the lower right, up and over to the left...
    path.moveTo(SIDE * 0.78, SIDE * 0.76);
    path.cubicTo(SIDE * 0.86, SIDE * 0.42, SIDE * 0.62, SIDE * 0.26, SIDE * 0.4, SIDE * 0.3);
    path.lineTo(SIDE * 0.22, SIDE * 0.34);
    // ...ending in an arrow head pointing left.
    path.moveTo(SIDE * 0.36, SIDE * 0.14);
    path.lineTo(SIDE * 0.2, SIDE * 0.34);
    path.lineTo(SIDE * 0.38, SIDE * 0.52);
    return stroked(path, color);
}

}  // namespace ui::header_icons
