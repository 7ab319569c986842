#pragma once

#include <QWidget>

#include "platform/task_scope.h"

// A screen of the phone: exactly one is current in the scene tree at a time.
// Its steps that wait (timers, frames, loads) run in its task scope and are
// dropped, never resumed, when the screen goes away.
namespace platform {

class SceneTree;

class Screen : public QWidget {
    Q_OBJECT

public:
    explicit Screen(QWidget* parent = nullptr);
    ~Screen() override;

    TaskScope& tasks() { return _tasks; }
    // Starts `task` in this screen's scope.
    void spawn(Task<> task) { _tasks.spawn(std::move(task)); }

    // The window asks to close; the current screen hears it first (save here).
    virtual void on_close_request() {}
    // The application is being paused (sent to the background).
    virtual void on_app_paused() {}
    virtual void on_app_resumed() {}
    // The screen has just become current.
    virtual void on_screen_entered() {}
    // The screen stops being current and is about to be freed, while it is
    // still whole (a destructor could no longer reach the overrides).
    virtual void on_screen_exited() {}
    // Escape (and Android's back key) goes back as the screen's back control
    // does: by default the first shown button named BackButton, ReturnButton
    // or LeaveButton is clicked. False when the screen has nowhere to go.
    virtual bool go_back();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TaskScope _tasks;
};

}  // namespace platform
