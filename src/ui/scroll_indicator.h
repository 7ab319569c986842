#pragma once

#include <QRect>
#include <QScrollBar>

// A vertical scroll bar that repaints only where its thumb was and is now.
// Qt repaints the whole bar, and whatever shows through it, at every change
// of its value, while the thumb of a long list moves a pixel only every
// several pixels scrolled; the theme draws the thumb rounded, a shape the
// painter fills on Qt's pooled threads, so a smooth scroll paid for a thread
// hand-off at every frame. Everything else (a new range, a resize, hovering,
// a new style) repaints the bar as Qt does.
namespace ui {

class ScrollIndicator : public QScrollBar {
public:
    explicit ScrollIndicator(QWidget* parent = nullptr);

    // Where the thumb is drawn now, in the bar's coordinates.
    QRect thumb_rect() const;

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Where the last paint drew the thumb.
    QRect _painted_thumb;
};

}  // namespace ui
