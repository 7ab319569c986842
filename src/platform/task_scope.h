#pragma once

#include <QObject>

#include <coroutine>
#include <vector>

#include "platform/task.h"

// The suspended steps that belong to one owner (a screen, a widget). A task
// started in a scope runs at once up to its first wait; when it finishes its
// frame is freed. Destroying the scope destroys every frame still suspended,
// children with their parents, without resuming any of them: a wait of a screen
// that has gone away never comes back to a dead `this`.
//
// The owner must not be destroyed from inside one of its own running tasks
// (screens are freed at the end of the frame, so a task can't kill its screen
// under itself).
namespace platform {

class TaskScope {
public:
    TaskScope() = default;
    ~TaskScope();
    TaskScope(const TaskScope&) = delete;
    TaskScope& operator=(const TaskScope&) = delete;

    // Starts `task`, or adopts it if it was started eagerly and still runs.
    void spawn(Task<> task);
    // Destroys every suspended task of the scope.
    void clear();
    // Tasks started here that have not finished yet.
    int size() const { return static_cast<int>(_frames.size()); }

private:
    friend class detail::PromiseBase;
    void finished(std::coroutine_handle<> frame);

    std::vector<std::coroutine_handle<>> _frames;
};

// Starts `task` in a scope tied to `owner`'s life (a hidden child object), for
// owners that are not screens: a bubble that loads its picture, a popup's
// timer. The frames go when the owner's children are deleted.
void spawn(QObject* owner, Task<> task);

// The scope `spawn(owner, ...)` uses, created on first use.
TaskScope& scope_of(QObject* owner);

}  // namespace platform
