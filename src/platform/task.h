#pragma once

#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

// The coroutine type behind every "wait for ..." step of the game.
//
// A Task is lazy: it runs when it is co_awaited, started with `start()`, or
// handed to a TaskScope (which starts it at once). It owns its coroutine frame:
// destroying a Task destroys the frame and, through the Tasks and waits held in
// that frame, every child it is waiting for. That is what lets a screen that
// goes away drop its suspended steps without ever resuming them.
//
//     platform::Task<int> answer() { co_await platform::wait_seconds(0.5); co_return 42; }
//     platform::Task<> step() { const int a = co_await answer(); ... }
//
// Everything here runs on the GUI thread. We don't throw across our interfaces,
// so an exception escaping a coroutine ends the program.
namespace platform {

class TaskScope;

namespace detail {

class PromiseBase {
public:
    std::suspend_always initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <typename Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> self) noexcept {
            PromiseBase& promise = self.promise();
            if (promise._continuation)
                return promise._continuation;
            if (promise._scope)
                promise.finish_in_scope(self);  // destroys `self`; touch nothing after this
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { std::terminate(); }

    std::coroutine_handle<> _continuation;
    bool _started = false;
    TaskScope* _scope = nullptr;

private:
    void finish_in_scope(std::coroutine_handle<> self) noexcept;
};

template <typename T>
class Promise : public PromiseBase {
public:
    template <typename U>
    void return_value(U&& value) {
        _value.emplace(std::forward<U>(value));
    }
    std::optional<T> _value;
};

template <>
class Promise<void> : public PromiseBase {
public:
    void return_void() noexcept {}
};

}  // namespace detail

template <typename T = void>
class [[nodiscard]] Task {
public:
    class promise_type : public detail::Promise<T> {
    public:
        Task get_return_object() { return Task(Handle::from_promise(*this)); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    Task(Task&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            reset();
            _handle = std::exchange(other._handle, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    bool valid() const { return static_cast<bool>(_handle); }
    bool done() const { return _handle && _handle.done(); }

    // Runs the task eagerly up to its first suspension; co_await it later for
    // the result (at once if it has finished meanwhile).
    void start() {
        if (_handle && !_handle.promise()._started) {
            _handle.promise()._started = true;
            _handle.resume();
        }
    }

    // The result of a finished Task<T> (not void), for callers outside coroutines.
    template <typename U = T>
    requires(!std::is_void_v<U>) const std::optional<U>& result() const { return _handle.promise()._value; }

    auto operator co_await() noexcept {
        struct Awaiter {
            Handle handle;
            bool await_ready() const noexcept { return !handle || handle.done(); }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
                auto& promise = handle.promise();
                promise._continuation = awaiting;
                if (promise._started)
                    return std::noop_coroutine();
                promise._started = true;
                return handle;
            }
            T await_resume() {
                if constexpr (!std::is_void_v<T>)
                    return std::move(*handle.promise()._value);
            }
        };
        return Awaiter{_handle};
    }

    // For TaskScope: hands over the frame.
    Handle release() { return std::exchange(_handle, {}); }

private:
    explicit Task(Handle handle) : _handle(handle) {}
    void reset() {
        if (_handle)
            std::exchange(_handle, {}).destroy();
    }

    Handle _handle;
};

}  // namespace platform
