/*
 * Sizes the window to its screen once and then corrects its proportions while it is being resized.
 * The constructor records the configured size and ratio, calls scale_window, and on desktops other
 * than Windows installs an event filter and starts the ticks. Each resize event makes sure the
 * ticks run; each tick compares the window with the size last asked for, and the ticks end once
 * nothing differs.
 */
#include "ui/shell/window_resizer.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

#include "platform/frame_clock.h"
#include "platform/log.h"
#include "ui/shell/os_name.h"
#include "ui/shell/window_sizing.h"

window_resizer::window_resizer(QWidget* window, const QString& platform, QObject* parent)
    : QObject(parent), _window(window), _platform(platform.isEmpty() ? ui::os_name() : platform) {
    // Ratio and size are recorded before scale_window changes them, since the first tick needs the
    // difference. A 600x1000 window in a 1920x1000 usable area is placed at 478x850; the tick sees
    // 850 against 1000 and widens it to 850 * 0.6 = 510.
    if (_window) {
        const QSize size = _window->size();
        if (size.height() > 0)
            _aspect = static_cast<double>(size.width()) / size.height();
        _previous_window_size = size;
    }
    scale_window();
    if (_window && !is_mobile() && !is_windows()) {
        _window->installEventFilter(this);
        // The first tick after the sizing sets the width from the new height.
        _start_ticks();
    }
}

bool window_resizer::is_mobile() const {
    return _platform == QLatin1String("Android") || _platform == QLatin1String("iOS");
}

bool window_resizer::is_windows() const {
    return _platform == QLatin1String("Windows");
}

void window_resizer::scale_window() {
    if (is_mobile() || !_window)
        return;
    QScreen* screen = _window->screen();
    if (!screen)
        return;
    using namespace ui::window_sizing;
    const QSize window_size = _window->size();
    const QRect usable = screen->availableGeometry();
    platform::log::info(QStringLiteral("screen size: ") + size_text(screen->size()) + QStringLiteral(" usable rect: ") +
                        rect_text(usable) + QStringLiteral(" window size: ") + size_text(window_size));
    const Placement p = place(window_size, usable);
    platform::log::info(QStringLiteral("scaled window with factor ") + QString::number(p.factor) +
                        QStringLiteral(" new window size: ") + size_text(p.scaled));
    _window->resize(p.size);
    _window->move(p.position);
    platform::log::info(QStringLiteral("window pos/size after adjustments: ") + point_text(p.position) +
                        QStringLiteral(", ") + size_text(p.size));
}

void window_resizer::lock_aspect_tick() {
    if (is_mobile() || is_windows() || !_window) {
        _stop_ticks();
        return;
    }
    const QSize current = _window->size();
    // With a ratio of 0.6, dragging 510x850 out to a width of 600 asks for a height of 600 / 0.6 =
    // 1000.
    const QSize wanted = ui::window_sizing::lock_aspect(current, _previous_window_size, _aspect);
    if (wanted != current)
        _window->resize(wanted);
    else if (current == _previous_window_size)
        _stop_ticks();  // at rest: the next resize starts the ticks again
    // What we asked for, not what the window manager has granted yet: a resize
    // still in flight must not read as the player dragging the other edge.
    _previous_window_size = wanted;
}

bool window_resizer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _window && event->type() == QEvent::Resize)
        _start_ticks();
    // The resize is only observed here; the window still handles the event itself.
    return QObject::eventFilter(watched, event);
}

void window_resizer::_start_ticks() {
    // Resize events come in bursts during a drag. Without this check each would add another
    // connection, and the lock would run several times a tick.
    if (!_tick)
        _tick = connect(&platform::FrameClock::instance(), &platform::FrameClock::fixed_tick, this,
                        &window_resizer::lock_aspect_tick);
}

void window_resizer::_stop_ticks() {
    if (_tick)
        disconnect(_tick);
    _tick = {};
}
