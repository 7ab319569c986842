#pragma once

#include <QList>
#include <QWidget>

class GalleryItem;

// Tiles in rows of three, square, with a hairline gap, as a phone's photo
// grid lays them out. It places its tiles itself: a few hundred tiles in a
// grid layout would cost more to lay out than to draw.
class ImageGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int COLUMNS = 3;

    explicit ImageGrid(QWidget* parent = nullptr);

    void add_tile(GalleryItem* tile);
    const QList<GalleryItem*>& tiles() const { return _tiles; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    int _gap() const;
    void _place();
    QList<GalleryItem*> _tiles;
};
