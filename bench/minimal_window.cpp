// The yardstick for the game's start-up: the smallest Qt Widgets program that
// shows a window of the game's size. Same first-frame report, then it quits
// (unless --stay is given, for memory and idle measurements). The first frame
// costs in proportion to the window's area, so bench/startup.sh passes the
// size the game opened at on the same display (--size WxH); without it the
// window has the game's size before it is scaled to the screen.
#include "platform/first_frame.h"

#include <QApplication>
#include <QRegularExpression>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QSize size(540, 960);
    const qsizetype at = arguments.indexOf(QStringLiteral("--size"));
    if (at >= 0 && at + 1 < arguments.size()) {
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(arguments.at(at + 1));
        if (!match.hasMatch()) {
            qCritical("minimal_window: --size takes WIDTHxHEIGHT");
            return 2;
        }
        size = QSize(match.captured(1).toInt(), match.captured(2).toInt());
    }
    QWidget window;
    window.resize(size);
    platform::watch_first_frame(&window, !arguments.contains(QStringLiteral("--stay")));
    window.show();
    return QApplication::exec();
}
