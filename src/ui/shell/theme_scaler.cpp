/*
 * Watches one window's resize events and hands the theme a scale computed from the viewport
 * height, first at construction and then again at each resize.
 */
#include "ui/shell/theme_scaler.h"

#include <QApplication>
#include <QEvent>

#include "platform/scene_tree.h"
#include "ui/theme.h"

ThemeScaler::ThemeScaler(platform::SceneTree* window, QObject* parent) : QObject(parent), _window(window) {
    if (_window) {
        _window->installEventFilter(this);
        _update();
    }
}

bool ThemeScaler::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _window && event->type() == QEvent::Resize)
        _update();
    return QObject::eventFilter(watched, event);
}

void ThemeScaler::_update() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    const int height = _window ? _window->viewport_rect().height() : 0;
    if (!app || height <= 0)
        return;
    // A viewport 1440 high gives 1440 / 960.0 = 1.5.
    ui::theme::set_scale(*app, height / LAYOUT_HEIGHT);
}
