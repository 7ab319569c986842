#pragma once

#include <QGraphicsEffect>
#include <QImage>

// The blocky look of pictures the player has not earned yet: locked gallery
// tiles and pixelated chat pictures draw through this one effect, so both look
// alike. Set it on any widget with setGraphicsEffect.
class PixelateEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    // Blocks across the widget's width; enough to guess a shape, never a face.
    static constexpr int DEFAULT_CELLS_ACROSS = 18;

    explicit PixelateEffect(QObject* parent = nullptr);

    int cells_across() const { return _cells_across; }
    void set_cells_across(int cells);

    // The same look applied to a picture: `cells_across` blocks in a row, the
    // picture's own transparency (rounded corners) kept sharp.
    static QImage pixelate(const QImage& image, int cells_across = DEFAULT_CELLS_ACROSS);

protected:
    void draw(QPainter* painter) override;

private:
    int _cells_across = DEFAULT_CELLS_ACROSS;
};
