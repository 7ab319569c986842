/*
 * Drives frames from a single-shot timer that runs only while someone wants frames and the window
 * is shown. Each tick emits the frame signal, resumes the waiting coroutines, emits the fixed
 * ticks that are due and then arms the timer again. Deferred functions take a separate path
 * through the event loop and don't need the timer.
 */
#include "platform/frame_clock.h"

#include <QEvent>
#include <QMetaMethod>

#include <cmath>

namespace platform {

namespace {
constexpr qint64 FRAME_NS = 16'666'667;
// Limits the fixed ticks of one frame, so a long stall isn't followed by a burst of them.
constexpr int MAX_FIXED_CATCH_UP = 5;
}  // namespace

FrameClock& FrameClock::instance() {
    static FrameClock* clock = new FrameClock;  // lives for the whole run
    return *clock;
}

FrameClock::FrameClock() {
    _timer.setSingleShot(true);
    _timer.setTimerType(Qt::PreciseTimer);
    connect(&_timer, &QTimer::timeout, this, &FrameClock::tick);
    _elapsed.start();
}

void FrameClock::set_window(QObject* window, std::function<bool()> shown) {
    if (_window)
        _window->removeEventFilter(this);
    _window = window;
    _window_shown = std::move(shown);
    _has_window = window != nullptr;
    if (window)
        window->installEventFilter(this);
    update_running();
}

// Counts as shown when no window is set or no test was given, so the clock then depends on demand
// alone.
bool FrameClock::window_shown() const {
    if (!_has_window || !_window)
        return true;
    return !_window_shown || _window_shown();
}

bool FrameClock::wanted() const {
    static const QMetaMethod frame_signal = QMetaMethod::fromSignal(&FrameClock::frame);
    static const QMetaMethod tick_signal = QMetaMethod::fromSignal(&FrameClock::fixed_tick);
    return !_frame_waiters.empty() || isSignalConnected(frame_signal) || isSignalConnected(tick_signal);
}

// Safe to call again at any time: a running timer is left alone, so its deadline doesn't move.
void FrameClock::update_running() {
    if (!wanted() || !window_shown()) {
        _timer.stop();
        return;
    }
    if (_timer.isActive())
        return;
    // Start a fresh run of frames: the first comes one frame from now.
    const qint64 now = _elapsed.nsecsElapsed();
    // Restarting the measurement here keeps the time spent stopped out of the first delta.
    _last_ns = now;
    _next_deadline_ns = now + FRAME_NS;
    _fixed_accumulator = 0;
    _timer.start(static_cast<int>(FRAME_NS / 1'000'000));
}

void FrameClock::connectNotify(const QMetaMethod& signal) {
    if (signal == QMetaMethod::fromSignal(&FrameClock::frame) ||
        signal == QMetaMethod::fromSignal(&FrameClock::fixed_tick))
        QMetaObject::invokeMethod(this, &FrameClock::update_running, Qt::QueuedConnection);
}

bool FrameClock::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _window) {
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::WindowStateChange:
                // Queued because the filter sees the event before the window has handled it.
                QMetaObject::invokeMethod(this, &FrameClock::update_running, Qt::QueuedConnection);
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void FrameClock::tick() {
    const qint64 now = _elapsed.nsecsElapsed();
    const double delta = static_cast<double>(now - _last_ns) / 1e9;
    _last_ns = now;
    ++_frame_count;

    emit frame(delta);

    // Resume only the waits that were there when the frame began; one that a
    // resumed task adds waits for the next frame.
    std::vector<quint64> ids;
    ids.reserve(_frame_waiters.size());
    for (const auto& [id, handle] : _frame_waiters)
        ids.push_back(id);
    for (const quint64 id : ids) {
        const auto it = _frame_waiters.find(id);
        if (it == _frame_waiters.end())
            continue;  // its task was destroyed by an earlier one
        const auto handle = it->second;
        // Removed before resuming, since the resumed task may add or remove waiters and make the
        // iterator invalid.
        _frame_waiters.erase(it);
        handle.resume();
    }

    _fixed_accumulator += delta;
    int steps = 0;
    while (_fixed_accumulator >= FIXED_STEP && steps < MAX_FIXED_CATCH_UP) {
        _fixed_accumulator -= FIXED_STEP;
        ++steps;
        emit fixed_tick();
    }
    // Drops the whole steps still owed and keeps the fraction: with 7.5 steps due, five are
    // emitted and the remaining 2.5 shrink to 0.5.
    if (steps == MAX_FIXED_CATCH_UP)
        _fixed_accumulator = std::fmod(_fixed_accumulator, FIXED_STEP);

    // Not arming the timer ends the run; update_running() starts a new one.
    if (!wanted() || !window_shown())
        return;
    // Counted from the last deadline and not from now, so small timer delays don't add up.
    _next_deadline_ns += FRAME_NS;
    const qint64 after = _elapsed.nsecsElapsed();
    if (_next_deadline_ns <= after)
        _next_deadline_ns = after + FRAME_NS;  // too slow: don't rush to catch up
    // Adding half a millisecond rounds to the nearest: 16.4 ms left gives 16, 16.6 gives 17.
    _timer.start(static_cast<int>((_next_deadline_ns - after + 500'000) / 1'000'000));
}

// The returned id is what remove_frame_waiter() takes; a task destroyed while waiting must be
// removed, or tick() would resume a dead handle.
quint64 FrameClock::add_frame_waiter(std::coroutine_handle<> frame) {
    const quint64 id = _next_waiter_id++;
    _frame_waiters.emplace(id, frame);
    update_running();
    return id;
}

void FrameClock::remove_frame_waiter(quint64 id) {
    _frame_waiters.erase(id);
}

// Calls made before the flush share one posted event and run in the order they were added.
void FrameClock::defer(QObject* context, std::function<void()> fn) {
    _deferred.push_back({context, std::move(fn)});
    if (!_flush_posted) {
        _flush_posted = true;
        QMetaObject::invokeMethod(this, &FrameClock::flush_deferred, Qt::QueuedConnection);
    }
}

void FrameClock::flush_deferred() {
    // Cleared before the batch runs, so a function that defers another one posts a new flush and
    // the new one runs there, not in this loop.
    _flush_posted = false;
    auto batch = std::move(_deferred);
    _deferred.clear();
    for (auto& deferred : batch) {
        if (deferred.context)
            deferred.fn();
    }
}

}  // namespace platform
