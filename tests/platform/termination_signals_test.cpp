#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include <csignal>

#include "platform/termination_signals.h"

#if defined(Q_OS_UNIX) && !defined(Q_OS_ANDROID)

// A SIGTERM (and likewise SIGINT) closes the window from the event loop, as
// the player closing it would; a second one after that is handled again.
TEST(TerminationSignals, CloseTheWindowFromTheEventLoop) {
    struct sigaction old_int = {}, old_term = {};
    sigaction(SIGINT, nullptr, &old_int);
    sigaction(SIGTERM, nullptr, &old_term);
    {
        QWidget window;
        window.show();
        platform::close_window_on_termination_signals(&window);
        ::raise(SIGTERM);
        EXPECT_TRUE(window.isVisible()) << "nothing happens inside the signal handler";
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 2000));

        window.show();
        ::raise(SIGINT);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 2000));
    }
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGTERM, &old_term, nullptr);
}

#endif
