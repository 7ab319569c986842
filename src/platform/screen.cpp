#include "platform/screen.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace platform {

Screen::Screen(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_StyledBackground);
    // The screen itself holds the keys until the player tabs to a control, so
    // no control shows a focus ring the player did not ask for.
    setFocusPolicy(Qt::ClickFocus);
}

// Drop the suspended steps before any child widget they might refer to goes.
Screen::~Screen() {
    _tasks.clear();
}

bool Screen::go_back() {
    for (const char* name : {"BackButton", "ReturnButton", "LeaveButton"}) {
        for (QAbstractButton* button : findChildren<QAbstractButton*>(QLatin1String(name))) {
            if (button->isVisibleTo(this) && button->isEnabled()) {
                button->click();
                return true;
            }
        }
    }
    return false;
}

void Screen::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) && event->modifiers() == Qt::NoModifier &&
        !event->isAutoRepeat() && go_back()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace platform
