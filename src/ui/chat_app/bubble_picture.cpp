#include "ui/chat_app/bubble_picture.h"

#include "platform/paths.h"
#include "ui/theme.h"

#include <QEvent>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

namespace {

// Until a picture arrives the part keeps a calm placeholder of this shape.
constexpr double PLACEHOLDER_RATIO = 4.0 / 3.0;
constexpr int PREFERRED_WIDTH = 300;
constexpr int MIN_WIDTH = 120;
constexpr int PLAY_SYMBOL_SIZE = 64;
constexpr double CORNER_RADIUS = 14.0;

// Drawn by the SVG image plugin, so Qt Svg loads with the first video
// bubble instead of with the game; drawn once a size, not once a bubble.
QPixmap play_symbol_pixmap(int size) {
    const QString file =
        platform::paths::resolve_asset(platform::paths::asset(QStringLiteral("assets/sprites/video_play.svg")));
    const QString key = QStringLiteral("%1@%2").arg(file).arg(size);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    QImageReader reader(file, "svg");
    reader.setAutoDetectImageFormat(false);
    reader.setScaledSize(QSize(size, size));
    const QImage symbol = reader.read();
    QPixmap drawn(size, size);
    if (symbol.isNull())
        drawn.fill(Qt::transparent);
    else
        drawn = QPixmap::fromImage(symbol);
    QPixmapCache::insert(key, drawn);
    return drawn;
}

}  // namespace

BubblePicture::BubblePicture(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Media"));
    // Taps belong to the bubble, which tells a tap from a scroll.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    _play_symbol = new QLabel(this);
    _play_symbol->setObjectName(QStringLiteral("PlaySymbol"));
    _play_symbol->hide();
    _apply_metrics();
}

void BubblePicture::_apply_metrics() {
    const int side = ui::theme::px(PLAY_SYMBOL_SIZE);
    // Picture bubbles never show the symbol: it is drawn for videos only.
    if (_play_symbol->isHidden() || (_play_symbol->width() == side && !_play_symbol->pixmap().isNull()))
        return;
    _play_symbol->setPixmap(play_symbol_pixmap(side));
    _play_symbol->setFixedSize(side, side);
    _play_symbol->move((width() - side) / 2, (height() - side) / 2);
    updateGeometry();
}

void BubblePicture::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange)
        _apply_metrics();
}

void BubblePicture::set_picture(const QImage& picture) {
    _picture = picture;
    _scaled = QImage();
    updateGeometry();
    update();
}

void BubblePicture::set_play_symbol_visible(bool visible) {
    _play_symbol->setVisible(visible);
    _apply_metrics();
}

int BubblePicture::heightForWidth(int width) const {
    const double ratio =
        _picture.isNull() ? PLACEHOLDER_RATIO : static_cast<double>(_picture.width()) / _picture.height();
    // Very tall pictures are cropped to a portrait frame rather than filling the chat.
    return static_cast<int>(width / std::max(ratio, 0.6));
}

QSize BubblePicture::sizeHint() const {
    const int preferred = ui::theme::px(PREFERRED_WIDTH);
    const int width =
        _picture.isNull() ? preferred : std::min(preferred, std::max(_picture.width(), ui::theme::px(MIN_WIDTH)));
    return {width, heightForWidth(width)};
}

QSize BubblePicture::minimumSizeHint() const {
    return {ui::theme::px(MIN_WIDTH), heightForWidth(ui::theme::px(MIN_WIDTH))};
}

void BubblePicture::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _scaled = QImage();
    _play_symbol->move((width() - _play_symbol->width()) / 2, (height() - _play_symbol->height()) / 2);
}

void BubblePicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double radius = CORNER_RADIUS * ui::theme::scale();
    if (_picture.isNull()) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(rounded, ui::theme::color(QStringLiteral("picture_placeholder"), QColor(0x2a, 0x2e, 0x37)));
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const QSize target = (QSizeF(size()) * ratio).toSize();
    if (_scaled.isNull() || _scaled.size() != target || _scaled_radius != radius) {
        // Scaled, cropped and rounded once for this size, in the format the
        // window blends without converting: drawn through a rounded clip at
        // every frame, the picture was converted again on Qt's pooled threads
        // each time a scroll moved it.
        const QImage filled = _picture.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        const QImage cropped = filled.copy((filled.width() - target.width()) / 2,
                                           (filled.height() - target.height()) / 2, target.width(), target.height());
        _scaled = QImage(target, QImage::Format_ARGB32_Premultiplied);
        _scaled.fill(Qt::transparent);
        QPainter rounding(&_scaled);
        rounding.setRenderHint(QPainter::Antialiasing);
        rounding.setPen(Qt::NoPen);
        rounding.setBrush(QBrush(cropped));
        rounding.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(target)), radius * ratio, radius * ratio);
        rounding.end();
        _scaled.setDevicePixelRatio(ratio);
        _scaled_radius = radius;
    }
    painter.drawImage(QPoint(0, 0), _scaled);
}
