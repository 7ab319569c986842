#include "platform/waits.h"

#include <QTimer>

#include "platform/clock.h"
#include "platform/frame_clock.h"

namespace platform {

WaitSeconds::WaitSeconds(double seconds) : _seconds(seconds) {}

WaitSeconds::~WaitSeconds() = default;

void WaitSeconds::await_suspend(std::coroutine_handle<> frame) {
    _timer = std::make_unique<QTimer>();
    _timer->setTimerType(Qt::PreciseTimer);
    _timer->setSingleShot(true);
    QObject::connect(_timer.get(), &QTimer::timeout, _timer.get(), [frame] { frame.resume(); });
    _timer->start(clock::timer_ms(_seconds));
}

// Runs inside the timer's own timeout: a single-shot QTimer has stopped before
// it emits and touches nothing after, so it may go here. Dropping it now also
// keeps a second destruction of the wait harmless (g++ 12, see waits.h).
void WaitSeconds::await_resume() noexcept {
    _timer.reset();
}

NextFrame::~NextFrame() {
    if (_id)
        FrameClock::instance().remove_frame_waiter(_id);
}

void NextFrame::await_suspend(std::coroutine_handle<> frame) {
    _id = FrameClock::instance().add_frame_waiter(frame);
}

EndOfFrame::EndOfFrame() : _guard(std::make_unique<QObject>()) {}
EndOfFrame::~EndOfFrame() = default;

void EndOfFrame::await_suspend(std::coroutine_handle<> frame) {
    FrameClock::instance().defer(_guard.get(), [frame] { frame.resume(); });
}

}  // namespace platform
