#include "platform/waits.h"

#include <QTimerEvent>

#include <unordered_map>

#include "platform/clock.h"
#include "platform/frame_clock.h"

namespace platform {

namespace detail {
namespace {

class WaitTimers : public QObject {
public:
    static WaitTimers& instance() {
        static WaitTimers* timers = new WaitTimers;  // lives for the whole run
        return *timers;
    }

    quint64 start(int ms, std::coroutine_handle<> frame) {
        const int id = startTimer(ms, Qt::PreciseTimer);
        _frames[id] = frame;
        return static_cast<quint64>(id);
    }

    void cancel(quint64 id) {
        const auto it = _frames.find(static_cast<int>(id));
        if (it == _frames.end())
            return;
        killTimer(it->first);
        _frames.erase(it);
    }

protected:
    void timerEvent(QTimerEvent* event) override {
        const auto it = _frames.find(event->timerId());
        killTimer(event->timerId());
        if (it == _frames.end())
            return;
        const auto frame = it->second;
        _frames.erase(it);
        frame.resume();
    }

private:
    std::unordered_map<int, std::coroutine_handle<>> _frames;
};

}  // namespace

quint64 start_wait_timer(int ms, std::coroutine_handle<> frame) {
    return WaitTimers::instance().start(ms, frame);
}
void cancel_wait_timer(quint64 id) {
    WaitTimers::instance().cancel(id);
}

}  // namespace detail

WaitSeconds::~WaitSeconds() {
    if (_id)
        detail::cancel_wait_timer(_id);
}

void WaitSeconds::await_suspend(std::coroutine_handle<> frame) {
    _id = detail::start_wait_timer(clock::timer_ms(_seconds), frame);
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
