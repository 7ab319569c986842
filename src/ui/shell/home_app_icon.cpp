#include "ui/shell/home_app_icon.h"

#include <QImageReader>
#include <QPainter>

#include "platform/paths.h"

home_app_icon::home_app_icon(const QString& picture_asset_path, const QString& label, QWidget* parent)
    : QAbstractButton(parent) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    set_picture(picture_asset_path);
}

void home_app_icon::set_picture(const QString& picture_asset_path) {
    _picture_path = picture_asset_path;
    const qreal dpr = devicePixelRatioF();
    QImageReader reader(platform::paths::resolve_asset(picture_asset_path));
    reader.setScaledSize(QSize(ICON_SIZE, ICON_SIZE) * dpr);
    _picture = QPixmap::fromImage(reader.read());
    _picture.setDevicePixelRatio(dpr);
    update();
}

QSize home_app_icon::sizeHint() const { return QSize(ICON_SIZE + 28, ICON_SIZE + 30); }

void home_app_icon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect picture_rect((width() - ICON_SIZE) / 2, 4, ICON_SIZE, ICON_SIZE);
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
    QFont font = p.font();
    font.setPixelSize(13);
    p.setFont(font);
    const QRect label_rect(0, picture_rect.bottom() + 6, width(), height() - picture_rect.bottom() - 6);
    const QString label = p.fontMetrics().elidedText(text(), Qt::ElideRight, width());
    p.setPen(QColor(0, 0, 0, 120));
    p.drawText(label_rect.translated(0, 1), Qt::AlignHCenter | Qt::AlignTop, label);
    p.setPen(Qt::white);
    p.drawText(label_rect, Qt::AlignHCenter | Qt::AlignTop, label);
}
