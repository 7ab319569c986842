#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QMetaObject>

class QWidget;

// Fits the game window to the desktop once, when it starts, and then keeps the
// window's proportions while the player drags its edges (not on Windows, where
// the system's own resizing fights back). On phones it does nothing.
//
// The lock samples the window at the frame clock's 60 Hz tick, but only while the window is
// being resized: a window at rest costs no timer at all.
class window_resizer : public QObject {
    Q_OBJECT

public:
    // `platform` names the operating system ("Android", "iOS", "Windows" or a
    // desktop); empty means the one we run on.
    explicit window_resizer(QWidget* window, const QString& platform = QString(), QObject* parent = nullptr);

    bool is_mobile() const;
    bool is_windows() const;

    void scale_window();
    // One tick of the aspect lock.
    void lock_aspect_tick();

    double aspect() const { return _aspect; }
    QSize previous_window_size() const { return _previous_window_size; }
    bool lock_running() const { return static_cast<bool>(_tick); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _start_ticks();
    void _stop_ticks();

    QPointer<QWidget> _window;
    double _aspect = 9.0 / 16.0;
    QSize _previous_window_size;
    QString _platform;
    // To the frame clock's fixed 60 Hz tick while the window is being resized.
    QMetaObject::Connection _tick;
};
