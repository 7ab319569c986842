#include "ui/shell/theme_scaler.h"

#include <QApplication>
#include <QEvent>

#include "ui/theme.h"

theme_scaler::theme_scaler(QWidget* phone_area, QObject* parent) : QObject(parent), _area(phone_area) {
    if (_area) {
        _area->installEventFilter(this);
        _update();
    }
}

bool theme_scaler::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _area && event->type() == QEvent::Resize)
        _update();
    return QObject::eventFilter(watched, event);
}

void theme_scaler::_update() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || !_area || _area->height() <= 0)
        return;
    ui::theme::set_scale(*app, _area->height() / LAYOUT_HEIGHT);
}
