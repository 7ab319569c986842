#pragma once

#include <QList>
#include <QRect>
#include <QWidget>

#include <functional>

class GalleryItem;

// Tiles in rows of three, square, with a hairline gap, as a phone's photo
// grid lays them out. It places its tiles itself, and a grid of many tiles
// makes them only as they come near the screen: a few hundred tile widgets
// would cost more to make, style and lay out than the whole screen does
// (until then the grid draws the placeholder a loading tile shows).
class ImageGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int COLUMNS = 3;
    using TileMaker = std::function<GalleryItem*(int index)>;

    explicit ImageGrid(QWidget* parent = nullptr);

    // A tile made now.
    void add_tile(GalleryItem* tile);
    // `count` tiles that `make` builds when they first come near the screen.
    void add_tiles_later(int count, TileMaker make);
    // Makes every tile not made yet whose square meets `area` (grid coordinates).
    void create_tiles_in(const QRect& area);
    // The control Tab visits just before the first tile (a section's header).
    void set_tab_start(QWidget* control) { _tab_start = control; }

    int tile_count() const { return static_cast<int>(_slots.size()); }
    // The tiles made so far, in grid order.
    QList<GalleryItem*> tiles() const;
    QRect tile_rect(int index) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    int _gap() const;
    int _side(int width) const;
    void _place();
    void _make(int index);

    QList<GalleryItem*> _slots;  // null until made
    TileMaker _maker;
    int _first_later = -1;
    QRect _pending;
    QWidget* _tab_start = nullptr;
};
