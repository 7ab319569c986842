#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <functional>
#include <map>
#include <vector>

// The game's frames. `frame` comes about 60 times a second while the window is
// shown and somebody listens (a connection to `frame` or `fixed_tick`, or a task
// waiting for the next frame); widgets update in the frame and Qt paints them in
// the same event-loop pass. With nobody listening no timer runs at all, so a
// still screen costs next to nothing.
//
// `defer` runs a function at the end of the current frame: after the event that
// is being handled now and everything already queued, before the next pass.
namespace platform {

class FrameClock : public QObject {
    Q_OBJECT

public:
    static FrameClock& instance();

    static constexpr double FIXED_STEP = 1.0 / 60.0;

    // Frames run only while `window` is shown, as `shown` tells whenever the
    // window is shown, hidden or minimised; without a window they always may.
    // The clock knows the window only as an object, so the layer stays free
    // of widgets.
    void set_window(QObject* window, std::function<bool()> shown);
    bool running() const { return _timer.isActive(); }
    qint64 frame_count() const { return _frame_count; }

    // Runs `fn` at the end of the frame unless `context` has been destroyed by then.
    void defer(QObject* context, std::function<void()> fn);

    // For the next-frame wait: the frame resumes `frame` unless it is removed first.
    quint64 add_frame_waiter(std::coroutine_handle<> frame);
    void remove_frame_waiter(quint64 id);

signals:
    // Seconds since the previous frame.
    void frame(double delta_seconds);
    // Exactly FIXED_STEP apart in game time, caught up after a slow frame.
    void fixed_tick();

protected:
    void connectNotify(const QMetaMethod& signal) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FrameClock();
    bool wanted() const;
    bool window_shown() const;
    void update_running();
    void tick();
    void flush_deferred();

    QTimer _timer;
    QElapsedTimer _elapsed;
    qint64 _last_ns = 0;
    qint64 _next_deadline_ns = 0;
    double _fixed_accumulator = 0;
    qint64 _frame_count = 0;
    QPointer<QObject> _window;
    std::function<bool()> _window_shown;
    bool _has_window = false;

    quint64 _next_waiter_id = 1;
    std::map<quint64, std::coroutine_handle<>> _frame_waiters;

    struct Deferred {
        QPointer<QObject> context;
        std::function<void()> fn;
    };
    std::vector<Deferred> _deferred;
    bool _flush_posted = false;
};

}  // namespace platform
