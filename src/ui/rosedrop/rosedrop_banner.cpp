#include "ui/rosedrop/rosedrop_banner.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "ui/media_loading.h"
#include "ui/theme.h"

RosedropBanner::RosedropBanner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Banner"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Makes layouts ask heightForWidth() for the height; the Fixed vertical policy then holds them
    // to it.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void RosedropBanner::set_banner(const QString& asset_path) {
    _banner_path = asset_path;
    _banner = asset_path.isEmpty() ? QImage() : ui::media_loading::load_picture(asset_path);
    // A repaint is enough here, since the height does not depend on the image.
    update();
}

void RosedropBanner::set_picture(const QString& asset_path) {
    _picture_path = asset_path;
    _picture = asset_path.isEmpty() ? QImage() : ui::media_loading::load_picture(asset_path);
    update();
}

void RosedropBanner::set_initial(const QString& name) {
    _initial = name.left(1).toUpper();
    update();
}

// At a width of 500, an aspect of 3.0, a picture of 96 and a px() scale of 1 this gives 166 + 48 +
// 4 + 1 = 219. The ring's width must match the one in paintEvent(), or the ring is cut off at the
// bottom.
int RosedropBanner::heightForWidth(int width) const {
    // Room below the banner for the lower half of the picture and its ring.
    return static_cast<int>(width / banner_aspect) + ui::theme::px(avatar_size) / 2 + std::max(2, ui::theme::px(4)) + 1;
}

QSize RosedropBanner::sizeHint() const {
    const int w = ui::theme::px(500);
    return {w, heightForWidth(w)};
}

QSize RosedropBanner::minimumSizeHint() const {
    // The minimum height follows the present width, so a layout does not squeeze the picture's
    // lower half away.
    return {ui::theme::px(120), heightForWidth(width() > 0 ? width() : ui::theme::px(500))};
}

QRect RosedropBanner::_banner_rect() const {
    return QRect(0, 0, width(), static_cast<int>(width() / banner_aspect));
}

void RosedropBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRect banner = _banner_rect();
    QPainterPath clip;
    const double r = ui::theme::px(corner_radius);
    // The shape reaches r below the banner, which puts its rounded lower corners outside; the clip
    // to the banner's rectangle then leaves a straight lower edge.
    clip.addRoundedRect(QRectF(banner).adjusted(0, 0, 0, r), r, r);
    painter.save();
    painter.setClipPath(clip);
    painter.setClipRect(banner, Qt::IntersectClip);
    if (!_banner.isNull()) {
        // Scales the image to cover the banner and centres the excess. A 400x400 image on a
        // 300x100 banner becomes 300x300 and starts at y = 49 - 150 + 1 = -100, losing 100 at the
        // top and bottom. The + 1 makes up for QRect::center() rounding down.
        const QSize covered = _banner.size().scaled(banner.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(
            QRect(QPoint(banner.center().x() - covered.width() / 2 + 1, banner.center().y() - covered.height() / 2 + 1),
                  covered),
            _banner);
    } else {
        QLinearGradient fill(banner.topLeft(), banner.bottomRight());
        fill.setColorAt(0, ui::theme::color(QStringLiteral("rosedrop_accent"), QColor(0xf4, 0x3f, 0x5e)));
        fill.setColorAt(1, ui::theme::color(QStringLiteral("surface_raised"), QColor(0x24, 0x28, 0x33)));
        painter.fillRect(banner, fill);
    }
    painter.restore();

    // The picture sits on the banner's lower edge, ringed in the page colour
    // so it reads as lying on top.
    const int d = ui::theme::px(avatar_size);
    const int ring = std::max(2, ui::theme::px(4));
    const QRect avatar(ui::theme::px(18), banner.bottom() - d / 2, d, d);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ui::theme::color(ring_color, QColor(0x10, 0x12, 0x17)));
    painter.drawEllipse(avatar.adjusted(-ring, -ring, ring, ring));
    QPainterPath circle;
    circle.addEllipse(QRectF(avatar));
    painter.save();
    painter.setClipPath(circle);
    if (!_picture.isNull()) {
        const QSize covered = _picture.size().scaled(avatar.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(
            QRect(QPoint(avatar.center().x() - covered.width() / 2 + 1, avatar.center().y() - covered.height() / 2 + 1),
                  covered),
            _picture);
    } else {
        painter.fillRect(avatar, ui::theme::color(QStringLiteral("surface_raised"), QColor(0x24, 0x28, 0x33)));
        painter.setPen(ui::theme::color(QStringLiteral("text"), Qt::white));
        QFont font = painter.font();
        font.setPixelSize(d / 2);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(avatar, Qt::AlignCenter, _initial);
    }
    painter.restore();
}
