#include "ui/shell/phone_background_image.h"

#include <QImageReader>
#include <QPainter>

#include <algorithm>

#include "core/chat_app/chat_app_global.h"
#include "core/services.h"
#include "platform/paths.h"

namespace {

// The picture's size as shown (turned as its file says), read from its header alone.
QSize shown_size(const QString& asset_path) {
    QImageReader reader(platform::paths::resolve_asset(asset_path));
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return {};
    const QSize size = reader.size();
    return reader.transformation() & QImageIOHandler::TransformationRotate90 ? size.transposed() : size;
}

// Decoded straight at `size` (as shown), larger or smaller than the file, and
// cut to `shown` inside it: the one image painted from then on is the decoder's.
QImage load_picture(const QString& asset_path, const QSize& size, const QRect& shown) {
    QImageReader reader(platform::paths::resolve_asset(asset_path));
    reader.setAutoTransform(true);
    // The reader scales and cuts before it turns the picture as its file says.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    reader.setScaledSize(turned ? size.transposed() : size);
    if (shown != QRect(QPoint(), size))
        reader.setScaledClipRect(turned ? QRect(shown.y(), shown.x(), shown.height(), shown.width()) : shown);
    return reader.read();
}

}  // namespace

phone_background_image::phone_background_image(Services& services, QWidget* parent, const QString& default_picture,
                                               double dim_factor)
    : QWidget(parent), _dim_factor(dim_factor), _picture_path(default_picture) {
    setObjectName(QStringLiteral("PhoneBackground"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    services.chat_app_global.init_global(GLOBAL_KEY, QJsonValue());
    const QJsonValue chosen = services.chat_app_global.read_global(GLOBAL_KEY);
    if (chosen.isString() && !chosen.toString().isEmpty()) {
        const QSize size = shown_size(chosen.toString());
        if (!size.isEmpty()) {
            _picture_path = chosen.toString();
            _full_size = size;
        }
    }
    if (_full_size.isEmpty())
        _full_size = shown_size(_picture_path);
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
    QImage canvas;
    if (!_full_size.isEmpty()) {
        // Cover the whole control, cropping the picture's overhang evenly.
        const QSize covered = _full_size.scaled(target, Qt::KeepAspectRatioByExpanding);
        canvas = load_picture(
            _picture_path, covered,
            QRect(QPoint((covered.width() - target.width()) / 2, (covered.height() - target.height()) / 2), target));
        _decoded_size = covered;
    }
    if (canvas.size() != target || canvas.hasAlphaChannel()) {
        // Nothing decoded, or a picture to see through: black behind it.
        QImage opaque(target, QImage::Format_RGB32);
        opaque.fill(Qt::black);
        if (canvas.size() == target) {
            QPainter painter(&opaque);
            painter.drawImage(0, 0, canvas);
        }
        canvas = std::move(opaque);
    } else if (canvas.format() != QImage::Format_RGB32) {
        canvas.convertTo(QImage::Format_RGB32);  // grey or paletted: painted on as RGB
    }
    // Multiplying every channel by the factor is black laid over at 1 - factor.
    QPainter painter(&canvas);
    painter.fillRect(canvas.rect(),
                     QColor::fromRgbF(0, 0, 0, static_cast<float>(std::clamp(1.0 - _dim_factor, 0.0, 1.0))));
    painter.end();
    _scaled = QPixmap::fromImage(std::move(canvas));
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
