#pragma once

#include <QImage>
#include <QWidget>

class QLabel;

// The media part of a message bubble: the picture with rounded corners, at
// most as wide as the bubble allows and as tall as its shape asks, with the
// play symbol over it for videos.
class BubblePicture : public QWidget {
    Q_OBJECT
public:
    explicit BubblePicture(QWidget* parent = nullptr);

    void set_picture(const QImage& picture);
    const QImage& picture() const { return _picture; }
    void set_play_symbol_visible(bool visible);
    QLabel* play_symbol() const { return _play_symbol; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _apply_metrics();
    QImage _picture;
    // The picture as drawn at the current size, corners and all, so a scroll
    // only copies it.
    QImage _scaled;
    double _scaled_radius = 0;
    QLabel* _play_symbol = nullptr;
};
