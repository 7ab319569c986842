#include "platform/task_scope.h"

#include <algorithm>

namespace platform {

namespace detail {

void PromiseBase::finish_in_scope(std::coroutine_handle<> self) noexcept {
    _scope->finished(self);
}

}  // namespace detail

TaskScope::~TaskScope() {
    clear();
}

void TaskScope::spawn(Task<> task) {
    auto handle = task.release();
    if (!handle)
        return;
    auto& promise = handle.promise();
    if (handle.done() || promise._continuation || promise._scope) {
        // Finished, or already awaited or owned elsewhere: that owner frees it.
        if (handle.done())
            handle.destroy();
        return;
    }
    promise._scope = this;
    _frames.push_back(handle);
    if (!promise._started) {
        promise._started = true;
        handle.resume();
    }
}

void TaskScope::clear() {
    // Destroying a frame runs destructors of its locals; one of them might
    // start another task here, so keep going until nothing is left.
    while (!_frames.empty()) {
        const auto frame = _frames.back();
        _frames.pop_back();
        frame.destroy();
    }
}

void TaskScope::finished(std::coroutine_handle<> frame) {
    const auto it = std::find(_frames.begin(), _frames.end(), frame);
    if (it != _frames.end())
        _frames.erase(it);
    frame.destroy();
}

namespace {

class ScopeHolder : public QObject {
public:
    explicit ScopeHolder(QObject* owner) : QObject(owner) { setObjectName(QStringLiteral("zel_task_scope")); }
    TaskScope scope;
};

}  // namespace

TaskScope& scope_of(QObject* owner) {
    for (QObject* child : owner->children()) {
        if (auto* holder = dynamic_cast<ScopeHolder*>(child))
            return holder->scope;
    }
    return (new ScopeHolder(owner))->scope;
}

void spawn(QObject* owner, Task<> task) {
    scope_of(owner).spawn(std::move(task));
}

}  // namespace platform
