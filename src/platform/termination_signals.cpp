#include "platform/termination_signals.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#if defined(Q_OS_UNIX) && !defined(Q_OS_ANDROID)
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace platform {

#if defined(Q_OS_UNIX) && !defined(Q_OS_ANDROID)

namespace {

int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_pending = 0;

// Only async-signal-safe calls here: the event loop does the real work.
void on_signal(int signal_number) {
    if (g_pending)
        _exit(128 + signal_number);
    g_pending = 1;
    const char byte = static_cast<char>(signal_number);
    [[maybe_unused]] const auto written = ::write(g_pipe[1], &byte, 1);
}

}  // namespace

void close_window_on_termination_signals(QWidget* window) {
    if (g_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window = QPointer<QWidget>(window)] {
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(g_pipe[0], &byte, 1);
        if (window)
            window->close();
        g_pending = 0;
    });
    struct sigaction action = {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

#else

void close_window_on_termination_signals(QWidget*) {}

#endif

}  // namespace platform
