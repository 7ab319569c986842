// The yardstick for the game's start-up: the smallest Qt Widgets program that
// shows a window of the game's size. Same first-frame report, then it quits
// (unless --stay is given, for memory and idle measurements).
#include "platform/first_frame.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(540, 960);
    platform::watch_first_frame(&window, !QCoreApplication::arguments().contains(QStringLiteral("--stay")));
    window.show();
    return QApplication::exec();
}
