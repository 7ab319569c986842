#include "ui/gallery/pixelate_effect.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

PixelateEffect::PixelateEffect(QObject* parent) : QGraphicsEffect(parent) {}

void PixelateEffect::set_cells_across(int cells) {
    cells = std::max(1, cells);
    if (cells == _cells_across)
        return;
    _cells_across = cells;
    update();
}

QImage PixelateEffect::pixelate(const QImage& image, int cells_across) {
    if (image.isNull())
        return image;
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int across = std::clamp(cells_across, 1, source.width());
    const int down =
        std::max(1, static_cast<int>(std::lround(static_cast<double>(across) * source.height() / source.width())));
    // Averaging down then blowing up without smoothing gives square blocks of
    // the block's mean colour.
    QImage small = source.scaled(across, down, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32);
    // A block at a rounded corner averages in some transparency; the block
    // itself is solid, and the original's edge is cut out of it below.
    for (int y = 0; y < small.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(small.scanLine(y));
        for (int x = 0; x < small.width(); ++x)
            line[x] = line[x] | 0xff000000u;
    }
    QImage blocks = small.scaled(source.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (source.hasAlphaChannel()) {
        QPainter mask(&blocks);
        mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        mask.drawImage(0, 0, source);
    }
    return blocks;
}

void PixelateEffect::draw(QPainter* painter) {
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
    if (source.isNull())
        return;
    const qreal ratio = source.devicePixelRatio();
    QImage blocks = pixelate(source.toImage(), _cells_across);
    blocks.setDevicePixelRatio(ratio);
    painter->save();
    painter->setWorldTransform(QTransform());
    painter->drawImage(offset, blocks);
    painter->restore();
}
