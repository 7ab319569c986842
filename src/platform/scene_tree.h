#pragma once

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>
#include <vector>

#include "platform/screen.h"

// The game's one window: a portrait 9:16 viewport holding the current screen
// and, above it, the overlays (popups, the media viewer, file dialogs, the
// language picker). A wider or taller window keeps the viewport at 9:16,
// centred, with the window's background around it.
//
// Screens change at the end of the frame: `change_screen` may be called by the
// current screen from anywhere (even from its own handlers or tasks); the old
// screen hears `on_screen_exited` and is freed after the event being handled.
// Screens do not call it themselves: they open each other by route through
// the navigator (navigator.h), which makes the next screen and hands it here.
namespace platform {

class SceneTree : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize DEFAULT_SIZE{540, 960};

    explicit SceneTree(QWidget* parent = nullptr);
    ~SceneTree() override;

    // The window of the run (the last one created), or null.
    static SceneTree* instance();

    Screen* current_screen() const { return _current; }
    // The screen that becomes current at the end of this frame, if any.
    Screen* pending_screen() const { return _pending; }
    // Takes ownership of `next`; the last call in a frame wins (earlier
    // pending screens are freed without ever becoming current). A screen
    // made with the viewport as its parent is ready sooner: moving one into
    // it restyles all its widgets.
    void change_screen(Screen* next);
    // Shows the window with `first` already current and entered, so the
    // first frame the player sees is that screen, drawn with whatever its
    // entering set up, and never an empty window. For the first screen only.
    void show_with(Screen* first);

    // The 9:16 area the screen and the overlays live in.
    QWidget* viewport() const { return _viewport; }
    // Where the viewport goes at the window's present size. Right even
    // before the window is first shown, when the viewport has not moved yet.
    QRect viewport_rect() const;
    // Puts `overlay` above the current screen. With `fill` it covers the
    // viewport and follows its size; otherwise it keeps its own geometry.
    // Overlays stay across screen changes until their owner deletes them.
    void add_overlay(QWidget* overlay, bool fill = true);
    void remove_overlay(QWidget* overlay);
    QList<QWidget*> overlays() const;

    // What the application's pause and resume do; also for tests.
    void notify_app_paused();
    void notify_app_resumed();

signals:
    void screen_changed(platform::Screen* screen);
    void close_requested();
    void app_paused();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply_pending_screen();
    void layout_viewport();

    QWidget* _viewport;
    QPointer<Screen> _current;
    QPointer<Screen> _pending;
    struct Overlay {
        QPointer<QWidget> widget;
        bool fill;
    };
    std::vector<Overlay> _overlays;
    bool _paused = false;
};

}  // namespace platform
