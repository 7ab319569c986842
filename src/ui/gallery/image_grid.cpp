/*
 * Lays out square tiles in three columns and builds the late ones when painting, or a caller of
 * create_tiles_in, reaches them. A null slot marks a tile still to be made: paintEvent fills its
 * square with a placeholder and collects the area, and a zero timer then hands that area to
 * create_tiles_in, which calls the maker for the empty slots. Places follow from index, width and
 * gap alone, so a tile lands exactly on its placeholder.
 */
#include "ui/gallery/image_grid.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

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

int ImageGrid::_side(int width) const {
    // At least 1, as is the gap, so the row stride create_tiles_in divides by is never zero.
    return std::max(1, (width - _gap() * (COLUMNS - 1)) / COLUMNS);
}

void ImageGrid::add_tile(GalleryItem* tile) {
    tile->setParent(this);
    _slots.append(tile);
    updateGeometry();
    if (width() > 0)
        tile->setGeometry(tile_rect(static_cast<int>(_slots.size()) - 1));
    // A child added to a parent already on screen stays hidden until it is shown.
    if (isVisible())
        tile->show();
}

void ImageGrid::add_tiles_later(int count, TileMaker make) {
    _maker = std::move(make);
    // The maker's index starts at 0 here, whatever tiles were added before.
    _first_later = static_cast<int>(_slots.size());
    for (int i = 0; i < count; ++i)
        _slots.append(nullptr);
    updateGeometry();
    update();
}

QList<GalleryItem*> ImageGrid::tiles() const {
    QList<GalleryItem*> made;
    for (GalleryItem* tile : _slots)
        if (tile)
            made.append(tile);
    return made;
}

QRect ImageGrid::tile_rect(int index) const {
    // Tiles stay square: the pixels a division leaves go into the gaps (at
    // most one each), so the grid still ends flush with the screen's edge.
    const int gap = _gap();
    const int side = _side(width());
    // With width 546 and gap 2, side is 180 and spare is 2: the columns start at 0, 183 and 366,
    // and the last ends at 546.
    const int spare = std::max(0, width() - gap * (COLUMNS - 1) - side * COLUMNS);
    const int row = index / COLUMNS;
    const int column = index % COLUMNS;
    return {column * (side + gap) + std::min(column, spare), row * (side + gap), side, side};
}

void ImageGrid::create_tiles_in(const QRect& area) {
    if (!_maker || width() <= 0 || !area.intersects(rect()))
        return;
    const int stride = _side(width()) + _gap();
    // With a stride of 182, an area from y 200 to 399 covers rows 1 and 2, so slots 3 to 8. Whole
    // rows are made, however narrow the area.
    const int first_row = std::max(0, area.top() / stride);
    const int last_row = area.bottom() / stride;
    const int end = std::min(tile_count(), (last_row + 1) * COLUMNS);
    for (int i = first_row * COLUMNS; i < end; ++i)
        if (!_slots[i])
            _make(i);
}

void ImageGrid::_make(int index) {
    GalleryItem* tile = _maker(index - _first_later);
    tile->setParent(this);
    tile->setGeometry(tile_rect(index));
    _slots[index] = tile;
    // Made late, a tile would come last in Tab's order, after every other
    // section: it goes after the tile before it, or the grid's start.
    QWidget* before = _tab_start;
    for (int i = index - 1; i >= 0; --i)
        if (_slots[i]) {
            before = _slots[i];
            break;
        }
    if (before)
        QWidget::setTabOrder(before, tile);
    if (isVisible())
        tile->show();
}

int ImageGrid::heightForWidth(int width) const {
    if (_slots.isEmpty())
        return 0;
    // Rounds up: 7 slots take 3 rows and 2 gaps. Null slots count too, so making tiles leaves the
    // height alone.
    const int rows = static_cast<int>((_slots.size() + COLUMNS - 1) / COLUMNS);
    return rows * _side(width) + (rows - 1) * _gap();
}

QSize ImageGrid::sizeHint() const {
    const int w = ui::theme::px(540);
    return {w, heightForWidth(w)};
}

void ImageGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _place();
}

void ImageGrid::paintEvent(QPaintEvent* event) {
    // Rows drawn before their tiles exist show the loading placeholder, and
    // their tiles are made right after this frame.
    QPainter painter(this);
    const QColor placeholder = ui::theme::color(QStringLiteral("picture_placeholder"), QColor(0x2a, 0x2e, 0x37));
    bool missing = false;
    for (int i = 0; i < tile_count(); ++i) {
        if (_slots[i])
            continue;
        const QRect square = tile_rect(i);
        if (!square.intersects(event->rect()))
            continue;
        painter.fillRect(square, placeholder);
        missing = true;
    }
    if (missing) {
        const bool scheduled = !_pending.isNull();
        // Paints that come before the timer fires widen this area instead of starting more timers.
        _pending |= event->rect();
        if (!scheduled)
            QTimer::singleShot(0, this, [this] {
                const QRect area = _pending;
                // Cleared first, so a paint caused by making the tiles can schedule a new pass.
                _pending = QRect();
                create_tiles_in(area);
            });
    }
}

bool ImageGrid::event(QEvent* event) {
    // The gap is a theme size, so a new style can change the height this width needs.
    if (event->type() == QEvent::StyleChange)
        updateGeometry();
    return QWidget::event(event);
}

void ImageGrid::_place() {
    for (int i = 0; i < tile_count(); ++i)
        if (_slots[i])
            _slots[i]->setGeometry(tile_rect(i));
}
