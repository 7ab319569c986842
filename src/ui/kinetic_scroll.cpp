#include "ui/kinetic_scroll.h"

#include <QAbstractScrollArea>
#include <QVariantAnimation>
#include <QScrollBar>
#include <QScroller>
#include <QScrollerProperties>
#include <QWheelEvent>

#include <cmath>

#include "core/settings/user_settings.h"

namespace ui::kinetic_scroll {
namespace {

// Eases the vertical bar by what the wheel asks for. It moves the bar by
// steps rather than toward a fixed value, so a list that grows or shrinks
// above the view meanwhile (the conversation loads and frees bubbles while
// the player scrolls) keeps its correction; notches that come while it moves
// add to the distance left.
class WheelEaser : public QObject {
public:
    explicit WheelEaser(QAbstractScrollArea* area) : QObject(area), _area(area) {
        // Read once and when the settings change: the setting lives in a
        // file, and a spun wheel sends a notch every few milliseconds.
        _reduced_motion = core::user_settings::reduced_motion();
        connect(&core::user_settings::Notifier::instance(), &core::user_settings::Notifier::changed, this,
                [this] { _reduced_motion = core::user_settings::reduced_motion(); });
        _animation = new QVariantAnimation(this);
        _animation->setEasingCurve(QEasingCurve::OutCubic);
        _animation->setStartValue(0.0);
        connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            const double travelled = value.toDouble();
            const int step = static_cast<int>(std::lround(travelled - _applied));
            _applied += step;
            QScrollBar* bar = _area->verticalScrollBar();
            bar->setValue(bar->value() + step);
        });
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
        wheel->accept();
        if (_reduced_motion || !wheel->pixelDelta().isNull()) {
            _animation->stop();
            bar->setValue(bar->value() - step);
            return true;
        }
        const double left =
            _animation->state() == QAbstractAnimation::Running ? _animation->endValue().toDouble() - _applied : 0.0;
        _animation->stop();
        _applied = 0;
        _animation->setDuration(WHEEL_EASE_MS);
        _animation->setEndValue(left - step);
        _animation->start();
        return true;
    }

private:
    QAbstractScrollArea* _area;
    QVariantAnimation* _animation;
    double _applied = 0;
    bool _reduced_motion = false;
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
    if (core::user_settings::reduced_motion()) {
        properties.setScrollMetric(QScrollerProperties::DecelerationFactor, 1.0);
        properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                                   QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    }
    scroller->setScrollerProperties(properties);
    viewport->installEventFilter(new WheelEaser(area));
}

}  // namespace ui::kinetic_scroll
