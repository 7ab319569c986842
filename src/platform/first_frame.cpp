#include "platform/first_frame.h"

#include "platform/log.h"
#include "platform/screen.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <ctime>
#include <unistd.h>

namespace platform {

// Milliseconds since this process was started, so dynamic loading and
// everything before main() counts too. A launcher that notes when it started
// the program in ZEL_LAUNCHED_AT_NS (nanoseconds of the real-time clock, as
// `date +%s%N` prints them) gets the figure to the microsecond; without it the
// kernel's start time is taken, which it keeps in clock ticks of 10 ms.
double ms_since_process_start() {
    bool given = false;
    const qint64 launched_ns = qgetenv("ZEL_LAUNCHED_AT_NS").toLongLong(&given);
    if (given) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6 -
               static_cast<double>(launched_ns) / 1e6;
    }
    QFile stat(QStringLiteral("/proc/self/stat"));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double now_ms = static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The 22nd field, after the parenthesised command name, is the start time in clock ticks.
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (fields.size() < 20)
        return -1;
    const double start_ms = fields.at(19).toDouble() * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    return now_ms - start_ms;
}

namespace {

class FirstFrameWatcher : public QObject {
public:
    // Children may cover the whole window, so any paint inside it counts.
    FirstFrameWatcher(QWidget* window, bool quit) : QObject(window), _window(window), _quit(quit) {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Sent just before the window is mapped: what it holds then is what
        // the player's first frame can show.
        if (watched == _window && event->type() == QEvent::Show && !_shown) {
            _shown = true;
            log::info(QStringLiteral("first shown with ") + shown_screens());
        }
        auto* widget = event->type() == QEvent::Paint ? qobject_cast<QWidget*>(watched) : nullptr;
        if (widget && !_seen && (widget == _window || _window->isAncestorOf(widget))) {
            _seen = true;
            // Report once the paint has finished, not before it.
            QTimer::singleShot(0, this, [this] {
                log::info(QStringLiteral("first frame painted after %1 ms").arg(ms_since_process_start(), 0, 'f', 1));
                QCoreApplication::instance()->removeEventFilter(this);
                if (_quit)
                    QCoreApplication::quit();
                deleteLater();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString shown_screens() const {
        QStringList names;
        for (const Screen* screen : _window->findChildren<Screen*>())
            if (screen->isVisibleTo(_window))
                names << (screen->objectName().isEmpty() ? QString::fromLatin1(screen->metaObject()->className())
                                                         : screen->objectName());
        return names.isEmpty() ? QStringLiteral("no screen") : names.join(QStringLiteral(", "));
    }

    QWidget* _window;
    bool _quit;
    bool _seen = false;
    bool _shown = false;
};

}  // namespace

void watch_first_frame(QWidget* window, bool quit) {
    new FirstFrameWatcher(window, quit);
}

}  // namespace platform
