#include "ui/shell/phone_background_image.h"

#include <QImageReader>
#include <QPainter>

#include <algorithm>

#include "platform/paths.h"
#include "ui/shell/shell_services.h"

namespace {

QImage load_picture(const QString& asset_path) {
    QImageReader reader(platform::paths::resolve_asset(asset_path));
    reader.setAutoTransform(true);
    return reader.read();
}

}  // namespace

phone_background_image::phone_background_image(QWidget* parent, const QString& default_picture, double dim_factor)
    : QWidget(parent), _dim_factor(dim_factor), _picture_path(default_picture) {
    setObjectName(QStringLiteral("PhoneBackground"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    shell_services::init_global(GLOBAL_KEY, QJsonValue());
    const QJsonValue chosen = shell_services::read_global(GLOBAL_KEY);
    if (chosen.isString() && !chosen.toString().isEmpty()) {
        QImage picture = load_picture(chosen.toString());
        if (!picture.isNull()) {
            _picture_path = chosen.toString();
            _picture = std::move(picture);
        }
    }
    if (_picture.isNull())
        _picture = load_picture(_picture_path);
}

void phone_background_image::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _rebuild();
}

void phone_background_image::_rebuild() const {
    const QSize target = size();
    if (target.isEmpty()) {
        _scaled = QPixmap();
        return;
    }
    QPixmap canvas(target);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    if (!_picture.isNull()) {
        // Cover the whole control, cropping the picture's overhang evenly.
        const QSize covered = _picture.size().scaled(target, Qt::KeepAspectRatioByExpanding);
        const QRect area(QPoint((target.width() - covered.width()) / 2, (target.height() - covered.height()) / 2),
                         covered);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(area, _picture);
    }
    // Multiplying every channel by the factor is black laid over at 1 - factor.
    painter.fillRect(canvas.rect(),
                     QColor::fromRgbF(0, 0, 0, static_cast<float>(std::clamp(1.0 - _dim_factor, 0.0, 1.0))));
    painter.end();
    _scaled = canvas;
}

QPixmap phone_background_image::shown() const {
    if (_scaled.size() != size())
        _rebuild();
    return _scaled;
}

void phone_background_image::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, shown());
}
