#include "platform/screen.h"

namespace platform {

Screen::Screen(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_StyledBackground);
}

// Drop the suspended steps before any child widget they might refer to goes.
Screen::~Screen() {
    _tasks.clear();
}

}  // namespace platform
