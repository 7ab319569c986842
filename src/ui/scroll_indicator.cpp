/*
 * Compares the thumb's present rectangle with the one last painted, and limits the repaint for a
 * changed value to the two together.
 */
#include "ui/scroll_indicator.h"

#include <QStyle>
#include <QStyleOptionSlider>

namespace ui {

ScrollIndicator::ScrollIndicator(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}

QRect ScrollIndicator::thumb_rect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

void ScrollIndicator::sliderChange(SliderChange change) {
    if (change != SliderValueChange) {
        QScrollBar::sliderChange(change);
        return;
    }
    // A thumb that has not been painted yet is painted with the whole bar.
    if (_painted_thumb.isNull()) {
        QScrollBar::sliderChange(change);
        return;
    }
    const QRect now = thumb_rect();
    // A thumb moving from 40-80 to 43-83 repaints 40-83; one that stays on the same pixels
    // repaints nothing.
    if (now != _painted_thumb)
        update(now.united(_painted_thumb));
}

void ScrollIndicator::paintEvent(QPaintEvent* event) {
    QScrollBar::paintEvent(event);
    // Recorded after painting, as the base for the next comparison.
    _painted_thumb = thumb_rect();
}

}  // namespace ui
