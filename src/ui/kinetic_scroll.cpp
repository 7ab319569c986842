#include "ui/kinetic_scroll.h"

#include <QAbstractScrollArea>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QScroller>
#include <QScrollerProperties>
#include <QWheelEvent>

#include <algorithm>

#include "core/settings/user_settings.h"

namespace ui::kinetic_scroll {
namespace {

// Eases the vertical bar toward where the wheel has sent it; notches that
// come while it moves add to the same target.
class WheelEaser : public QObject {
public:
    explicit WheelEaser(QAbstractScrollArea* area) : QObject(area), _area(area) {
        _animation = new QPropertyAnimation(area->verticalScrollBar(), "value", this);
        _animation->setEasingCurve(QEasingCurve::OutCubic);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Wheel)
            return false;
        auto* wheel = static_cast<QWheelEvent*>(event);
        QScrollBar* bar = _area->verticalScrollBar();
        if (wheel->modifiers() != Qt::NoModifier || wheel->angleDelta().y() == 0 || bar->maximum() <= 0)
            return false;
        // A touchpad sends pixels already smooth; a mouse wheel sends notches.
        const int step = !wheel->pixelDelta().isNull() ? wheel->pixelDelta().y()
                                                       : wheel->angleDelta().y() * 3 * bar->singleStep() / 120;
        const bool running = _animation->state() == QAbstractAnimation::Running;
        const int from = running ? _target : bar->value();
        _target = std::clamp(from - step, bar->minimum(), bar->maximum());
        _animation->stop();
        if (user_settings::reduced_motion() || !wheel->pixelDelta().isNull()) {
            bar->setValue(_target);
        } else {
            _animation->setDuration(WHEEL_EASE_MS);
            _animation->setStartValue(bar->value());
            _animation->setEndValue(_target);
            _animation->start();
        }
        wheel->accept();
        return true;
    }

private:
    QAbstractScrollArea* _area;
    QPropertyAnimation* _animation;
    int _target = 0;
};

}  // namespace

void enable(QAbstractScrollArea* area) {
    QWidget* viewport = area->viewport();
    QScroller::grabGesture(viewport, QScroller::TouchGesture);
    QScroller::grabGesture(viewport, QScroller::LeftMouseButtonGesture);
    QScroller* scroller = QScroller::scroller(viewport);
    QScrollerProperties properties = scroller->scrollerProperties();
    // Rows get the press at once (their highlight shows under the finger);
    // their own tap test tells the drag apart.
    properties.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0.0);
    properties.setScrollMetric(QScrollerProperties::DragStartDistance, 0.004);
    properties.setScrollMetric(QScrollerProperties::OvershootDragResistanceFactor, 0.35);
    properties.setScrollMetric(QScrollerProperties::OvershootScrollDistanceFactor, 0.1);
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    if (user_settings::reduced_motion()) {
        properties.setScrollMetric(QScrollerProperties::DecelerationFactor, 1.0);
        properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                                   QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    }
    scroller->setScrollerProperties(properties);
    viewport->installEventFilter(new WheelEaser(area));
}

}  // namespace ui::kinetic_scroll
