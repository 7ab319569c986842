#include "platform/timed_application.h"

#include <QEvent>

#include "platform/frame_stats.h"

namespace platform {

bool TimedApplication::notify(QObject* receiver, QEvent* event) {
    if (!_stats)
        return QApplication::notify(receiver, event);
    if (event->type() == QEvent::Paint)
        _painted = true;
    if (_depth > 0) {
        ++_depth;
        const bool handled = QApplication::notify(receiver, event);
        --_depth;
        return handled;
    }
    const double start = _stats->now_ms();
    ++_depth;
    const bool handled = QApplication::notify(receiver, event);
    --_depth;
    // The recorder may have gone with the window while the event was handled.
    if (_stats) {
        _stats->event_handled(start, _stats->now_ms(), _painted);
        _painted = false;
    }
    return handled;
}

}  // namespace platform
