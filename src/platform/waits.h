#pragma once

#include <QMetaObject>
#include <QObject>
#include <QtGlobal>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

class QTimer;

// What a Task can wait for. Every wait is an object inside the waiting frame:
// when the frame is destroyed (its scope's owner went away) the wait unhooks
// itself from its timer, frame or signal, so nothing ever resumes a dead frame.
//
//     co_await platform::wait_seconds(0.25);          // game time, scaled in tests
//     co_await platform::next_frame();
//     co_await platform::end_of_frame();
//     auto text = co_await platform::signal(edit, &QLineEdit::textChanged);     // optional<QString>
//     auto line = co_await platform::callback<Line>([&](auto done) { runtime.next_line(..., done); });
namespace platform {

namespace detail {

template <typename... Args>
struct SignalValue {
    using type = std::optional<std::tuple<std::decay_t<Args>...>>;
};
template <typename Arg>
struct SignalValue<Arg> {
    using type = std::optional<std::decay_t<Arg>>;
};
template <>
struct SignalValue<> {
    using type = bool;
};

template <typename T>
struct DoneOf {
    using type = std::function<void(T)>;
};
template <>
struct DoneOf<void> {
    using type = std::function<void()>;
};

template <typename F>
struct SignalTraits;
template <typename C, typename... Args>
struct SignalTraits<void (C::*)(Args...)> {
    using Class = C;
    using Value = typename SignalValue<Args...>::type;
};

}  // namespace detail

// Waits `seconds` of game time (through clock::timer_ms, so tests can shrink it).
// The wait owns its one-shot timer, so destroying a pending wait stops it and
// no registry of waits outlives the frames that wait.
class [[nodiscard]] WaitSeconds {
public:
    explicit WaitSeconds(double seconds);
    WaitSeconds(const WaitSeconds&) = delete;
    WaitSeconds& operator=(const WaitSeconds&) = delete;
    ~WaitSeconds();

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> frame);
    void await_resume() noexcept;

private:
    double _seconds;
    std::unique_ptr<QTimer> _timer;
};
inline WaitSeconds wait_seconds(double seconds) {
    return WaitSeconds(seconds);
}

// Waits for the next frame of the frame clock.
class [[nodiscard]] NextFrame {
public:
    NextFrame() = default;
    NextFrame(const NextFrame&) = delete;
    NextFrame& operator=(const NextFrame&) = delete;
    ~NextFrame();

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> frame);
    void await_resume() noexcept { _id = 0; }

private:
    quint64 _id = 0;
};
inline NextFrame next_frame() {
    return NextFrame();
}

// Waits until the end of the current frame (after what is queued now).
class [[nodiscard]] EndOfFrame {
public:
    EndOfFrame();
    EndOfFrame(const EndOfFrame&) = delete;
    EndOfFrame& operator=(const EndOfFrame&) = delete;
    ~EndOfFrame();

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> frame);
    void await_resume() noexcept {}

private:
    // Deferred calls are bound to this object, so a destroyed wait is skipped.
    std::unique_ptr<QObject> _guard;
};
inline EndOfFrame end_of_frame() {
    return EndOfFrame();
}

// Waits for one emission of `signal` by `sender`. Gives the signal's argument
// (optional<T>), its arguments (optional<tuple<...>>), or for a signal without
// arguments `true`; the empty value, or false, when the sender was destroyed
// first (a wait on a dead sender would otherwise last forever). Signals with
// Qt's private tag argument (QObject::objectNameChanged) are not supported.
template <typename Signal>
class [[nodiscard]] SignalWait {
    using Traits = detail::SignalTraits<Signal>;
    using Class = typename Traits::Class;

public:
    using Value = typename Traits::Value;

    SignalWait(const Class* sender, Signal signal) : _sender(const_cast<Class*>(sender)), _signal(signal) {}
    SignalWait(const SignalWait&) = delete;
    SignalWait& operator=(const SignalWait&) = delete;
    ~SignalWait() { unhook(); }

    bool await_ready() const noexcept { return _sender == nullptr; }
    void await_suspend(std::coroutine_handle<> frame) {
        _frame = frame;
        _fired = QObject::connect(_sender, _signal, _sender, [this](auto&&... args) {
            if constexpr (std::is_same_v<Value, bool>)
                _value = true;
            else
                _value.emplace(std::forward<decltype(args)>(args)...);
            wake();
        });
        _died = QObject::connect(_sender, &QObject::destroyed, _sender, [this] { wake(); });
    }
    Value await_resume() { return std::move(_value); }

private:
    void unhook() {
        QObject::disconnect(_fired);
        QObject::disconnect(_died);
    }
    void wake() {
        unhook();
        std::exchange(_frame, {}).resume();
    }

    Class* _sender;
    Signal _signal;
    std::coroutine_handle<> _frame;
    QMetaObject::Connection _fired;
    QMetaObject::Connection _died;
    Value _value{};
};

template <typename Sender, typename Signal>
SignalWait<Signal> signal(const Sender* sender, Signal signal) {
    return SignalWait<Signal>(sender, signal);
}

// Waits for a callback-style operation: `start` is called with a `done`
// function and the wait ends when `done(value)` is called (at once inside
// `start` or later, on the GUI thread). `done` may outlive the wait: once the
// waiting frame is gone, calling it does nothing.
template <typename T>
class [[nodiscard]] CallbackWait {
public:
    using Done = typename detail::DoneOf<T>::type;
    using Start = std::function<void(Done)>;

    explicit CallbackWait(Start start) : _start(std::move(start)), _state(std::make_shared<State>()) {}
    CallbackWait(const CallbackWait&) = delete;
    CallbackWait& operator=(const CallbackWait&) = delete;
    ~CallbackWait() {
        _state->frame = {};
        _state->gone = true;
    }

    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> frame) {
        _state->starting = true;
        _start(make_done());
        _state->starting = false;
        if (_state->finished)
            return false;
        _state->frame = frame;
        return true;
    }
    T await_resume() {
        if constexpr (!std::is_void_v<T>)
            return std::move(*_state->value);
    }

private:
    struct Empty {};
    struct State {
        std::coroutine_handle<> frame;
        bool starting = false;
        bool finished = false;
        bool gone = false;
        std::optional<std::conditional_t<std::is_void_v<T>, Empty, T>> value;
    };

    static void finish(const std::shared_ptr<State>& state) {
        state->finished = true;
        if (!state->starting && state->frame)
            std::exchange(state->frame, {}).resume();
    }

    Done make_done() {
        std::weak_ptr<State> weak = _state;
        if constexpr (std::is_void_v<T>) {
            return [weak] {
                auto state = weak.lock();
                if (!state || state->gone || state->finished)
                    return;
                state->value.emplace();
                finish(state);
            };
        } else {
            return [weak](T value) {
                auto state = weak.lock();
                if (!state || state->gone || state->finished)
                    return;
                state->value.emplace(std::move(value));
                finish(state);
            };
        }
    }

    Start _start;
    std::shared_ptr<State> _state;
};

// g++ 12 destroys some temporaries of a co_await operand twice, among them a
// lambda (and what it captured by value) passed straight to a wait. Keep such
// a wait in a named local and co_await that:
//     auto wait = platform::callback<Line>([this, id](auto done) { ... });
//     auto line = co_await wait;
template <typename T = void>
CallbackWait<T> callback(typename CallbackWait<T>::Start start) {
    return CallbackWait<T>(std::move(start));
}

}  // namespace platform
