#pragma once

// Checks on what the event loop brings about: the loop runs, up to five
// seconds, until the check holds. Unlike Qt Test's QTRY_* they report to
// GoogleTest with the file and line of the check, and the _EQ form prints
// both values as they stood when the wait gave up. Both leave the test (or
// the helper they are in) on failure and take a message with <<.

#include <QtCore/qtestsupport_core.h>

#include <gtest/gtest.h>

#define ZEL_WAIT_UNTIL_(condition) QTest::qWaitFor([&]() -> bool { return static_cast<bool>(condition); })

#define ASSERT_EVENTUALLY(condition)  \
    if (ZEL_WAIT_UNTIL_(condition)) { \
    } else                            \
        FAIL() << "Still false after waiting: " #condition "\n"

#define ASSERT_EVENTUALLY_EQ(actual, expected)                  \
    if ((void)ZEL_WAIT_UNTIL_((actual) == (expected)); false) { \
    } else                                                      \
        ASSERT_EQ(actual, expected)
