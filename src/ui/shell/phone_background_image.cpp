#include "ui/shell/phone_background_image.h"

#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <utility>

#include "core/chat_app/chat_app_global.h"
#include "core/services.h"
#include "platform/paths.h"
#include "platform/scene_tree.h"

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
QImage load_picture(const QString& file, const QSize& size, const QRect& shown) {
    QImageReader reader(file);
    reader.setAutoTransform(true);
    // The reader scales and cuts before it turns the picture as its file says.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    reader.setScaledSize(turned ? size.transposed() : size);
    if (shown != QRect(QPoint(), size))
        reader.setScaledClipRect(turned ? QRect(shown.y(), shown.x(), shown.height(), shown.width()) : shown);
    return reader.read();
}

}  // namespace

phone_background_image::Picture phone_background_image::_choose(const QString& chosen, const QString& default_picture) {
    if (!chosen.isEmpty()) {
        const QSize size = shown_size(chosen);
        if (!size.isEmpty())
            return {chosen, size};
    }
    return {default_picture, shown_size(default_picture)};
}

phone_background_image::Canvas phone_background_image::_build(const Picture& picture, const QSize& target,
                                                              double dim_factor) {
    Canvas built;
    built.picture = picture;
    if (!picture.full_size.isEmpty()) {
        // Cover the whole control, cropping the picture's overhang evenly.
        const QSize covered = picture.full_size.scaled(target, Qt::KeepAspectRatioByExpanding);
        built.image = load_picture(
            platform::paths::resolve_asset(picture.path), covered,
            QRect(QPoint((covered.width() - target.width()) / 2, (covered.height() - target.height()) / 2), target));
        built.decoded_size = covered;
    }
    QImage& canvas = built.image;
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
                     QColor::fromRgbF(0, 0, 0, static_cast<float>(std::clamp(1.0 - dim_factor, 0.0, 1.0))));
    painter.end();
    return built;
}

namespace {

QString chosen_picture(Services& services) {
    services.chat_app_global.init_global(phone_background_image::GLOBAL_KEY, QJsonValue());
    const QJsonValue stored = services.chat_app_global.read_global(phone_background_image::GLOBAL_KEY);
    return stored.isString() ? stored.toString() : QString();
}

}  // namespace

phone_background_image::phone_background_image(Services& services, QWidget* parent, const QString& default_picture,
                                               double dim_factor)
    : phone_background_image(chosen_picture(services), parent, default_picture, dim_factor) {}

phone_background_image::phone_background_image(const QString& chosen, QWidget* parent, const QString& default_picture,
                                               double dim_factor)
    : QWidget(parent), _dim_factor(dim_factor) {
    setObjectName(QStringLiteral("PhoneBackground"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Every screen with a wallpaper fills the window's phone area, so the
    // picture is found, decoded and dimmed for that size on a worker while
    // the screen builds the rest (the first picture read also loads its
    // image plugin); laid out at another size, the control makes its own.
    if (const platform::SceneTree* tree = platform::SceneTree::instance())
        _ahead_size = tree->viewport_rect().size();
    if (_ahead_size.isEmpty()) {
        _picture = _choose(chosen, default_picture);
        return;
    }
    _ahead = std::async(std::launch::async, [chosen, default_picture, target = _ahead_size, dim_factor] {
        return _build(_choose(chosen, default_picture), target, dim_factor);
    });
}

phone_background_image::~phone_background_image() = default;

void phone_background_image::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _rebuild();
}

void phone_background_image::_take_ahead() const {
    if (!_ahead.valid())
        return;
    Canvas ready = _ahead.get();
    _picture = std::move(ready.picture);
    _ahead_image = std::move(ready.image);
    _decoded_size = ready.decoded_size;
}

const phone_background_image::Picture& phone_background_image::_shown_picture() const {
    _take_ahead();
    return _picture;
}

void phone_background_image::_rebuild() const {
    _take_ahead();
    const QSize target = size();
    QImage image = std::exchange(_ahead_image, QImage());
    if (target.isEmpty()) {
        _scaled = QPixmap();
        return;
    }
    if (image.isNull() || _ahead_size != target) {
        Canvas canvas = _build(_picture, target, _dim_factor);
        image = std::move(canvas.image);
        _decoded_size = canvas.decoded_size;
    }
    _scaled = QPixmap::fromImage(std::move(image));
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
