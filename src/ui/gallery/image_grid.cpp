#include "ui/gallery/image_grid.h"

#include <QEvent>

#include "ui/gallery/gallery_item.h"
#include "ui/theme.h"

ImageGrid::ImageGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ImageGrid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int ImageGrid::_gap() const {
    return std::max(1, ui::theme::px(2));
}

void ImageGrid::add_tile(GalleryItem* tile) {
    tile->setParent(this);
    _tiles.append(tile);
    updateGeometry();
    if (width() > 0)
        _place();
    if (isVisible())
        tile->show();
}

int ImageGrid::heightForWidth(int width) const {
    if (_tiles.isEmpty())
        return 0;
    const int rows = static_cast<int>((_tiles.size() + COLUMNS - 1) / COLUMNS);
    const int side = (width - _gap() * (COLUMNS - 1)) / COLUMNS;
    return rows * side + (rows - 1) * _gap();
}

QSize ImageGrid::sizeHint() const {
    const int w = ui::theme::px(540);
    return {w, heightForWidth(w)};
}

void ImageGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _place();
}

bool ImageGrid::event(QEvent* event) {
    if (event->type() == QEvent::StyleChange)
        updateGeometry();
    return QWidget::event(event);
}

void ImageGrid::_place() {
    const int gap = _gap();
    const int w = width();
    // Tiles stay square: the pixels a division leaves go into the gaps (at
    // most one each), so the grid still ends flush with the screen's edge.
    const int side = (w - gap * (COLUMNS - 1)) / COLUMNS;
    const int spare = w - gap * (COLUMNS - 1) - side * COLUMNS;
    for (int i = 0; i < _tiles.size(); ++i) {
        const int row = i / COLUMNS;
        const int column = i % COLUMNS;
        const int x = column * (side + gap) + std::min(column, spare);
        _tiles[i]->setGeometry(x, row * (side + gap), side, side);
    }
}
