#include <gtest/gtest.h>

#include "platform/log.h"
#include "ui/theme.h"

namespace {

TEST(Theme, StyleSheetNamesColoursOfTheTable) {
    platform::log::Capture log;
    const QString expanded = ui::theme::expand_colors(
        QStringLiteral("QWidget { color: @text; background: @accent; } QFrame { border: 1px solid @no_such_colour; }"));
    EXPECT_EQ(expanded, QStringLiteral("QWidget { color: #f2f3f5; background: #3b82f6; } "
                                       "QFrame { border: 1px solid @no_such_colour; }"));
    EXPECT_TRUE(log.contains(QStringLiteral("@no_such_colour")));
}

}  // namespace
