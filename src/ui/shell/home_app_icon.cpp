/*
 * Keeps the path of an app's picture and a pixmap decoded from it for the current scale. A new
 * path or a style change decodes it again, and painting only draws the result.
 */
#include "ui/shell/home_app_icon.h"

#include <QEvent>
#include <QImageReader>
#include <QPainter>

#include "platform/paths.h"
#include "ui/theme.h"

HomeAppIcon::HomeAppIcon(const QString& picture_asset_path, const QString& label, QWidget* parent) : AppIcon(parent) {
    setText(label);
    set_picture(picture_asset_path);
}

void HomeAppIcon::set_picture(const QString& picture_asset_path) {
    _picture_path = picture_asset_path;
    _load_picture();
}

void HomeAppIcon::changeEvent(QEvent* event) {
    if (event->type() == QEvent::StyleChange)
        _load_picture();
    AppIcon::changeEvent(event);
}

void HomeAppIcon::_load_picture() {
    // Decoded at the size it is shown, so the icon stays sharp at any scale.
    const qreal dpr = devicePixelRatioF();
    QImageReader reader(platform::paths::resolve_asset(_picture_path));
    reader.setScaledSize(QSize(ui::theme::px(ICON_SIZE), ui::theme::px(ICON_SIZE)) * dpr);
    _picture = QPixmap::fromImage(reader.read());
    // Qt divides pixels by this ratio: 180 pixels at dpr 2 and scale 1.5 count as 60.
    _picture.setDevicePixelRatio(dpr * ui::theme::scale());
    update();
}

void HomeAppIcon::paint_face(QPainter& p, const QRect& face) {
    // A picture that did not read leaves the face without one.
    if (!_picture.isNull())
        p.drawPixmap(face, _picture);
}
