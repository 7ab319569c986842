/*
 * Checks the arithmetic that fits a window to the screen, then the object that applies it to a
 * live widget. The first three tests call the pure functions `place` and `lock_aspect` with fixed
 * rectangles, so their numbers hold on any machine. The fixture tests work on a real 540x960
 * widget and take the expected size from `place` and the screen's own usable area. The platform
 * name passed to the constructor selects the behaviour: sizing with a running ratio lock, sizing
 * alone, or nothing.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include "platform/log.h"
#include "support/eventually.h"
#include "ui/shell/window_resizer.h"
#include "ui/shell/window_sizing.h"

// The height is the tighter direction: 85 % of 1040 is 884, and 884 / 960 gives the factor 0.9208.
// The width is 540 * 0.9208 = 497.25, cut to 497. Centring leaves (1920 - 497) / 2 = 711.5, cut to
// 711, and (1040 - 884) / 2 = 78.
TEST(WindowSizing, FitsAPortraitWindowIntoALandscapeDesktop) {
    const auto p = ui::window_sizing::place(QSize(540, 960), QRect(0, 0, 1920, 1040));
    EXPECT_NEAR(p.factor, 0.9208, 1e-4);
    EXPECT_EQ(p.scaled, QSize(497, 884));
    EXPECT_EQ(p.size, QSize(497, 884));
    EXPECT_EQ(p.position, QPoint(711, 78));
}

// `scaled` is the window times the factor, and `size` keeps that height but takes 9/16 of it as
// the width. In the first case 850 * 9 / 16 = 478.125 gives 478. In the second, 510 / 540 limits,
// the height 906.67 is cut to 906, and the usable area's own origin (100, 50) is added to the
// centred offset.
TEST(WindowSizing, TheTighterDirectionLimitsAndTheWidthBecomesNineSixteenths) {
    struct Case {
        QSize window;
        QRect usable;
        QSize scaled;
        QSize size;
        QPoint position;
    };
    const Case cases[] = {
        // wide configured window on a landscape screen: height-bound, then narrowed
        {{1000, 1000}, {0, 0, 1920, 1000}, {850, 850}, {478, 850}, {721, 75}},
        // tall narrow usable area: width-bound, then widened beyond 85 % of the width
        {{540, 960}, {100, 50, 600, 2000}, {510, 906}, {509, 906}, {145, 597}},
        // already 9:16 and small: scaled up
        {{90, 160}, {0, 0, 1000, 1000}, {478, 850}, {478, 850}, {261, 75}},
    };
    for (const Case& c : cases) {
        const auto p = ui::window_sizing::place(c.window, c.usable);
        EXPECT_EQ(p.scaled, c.scaled) << c.window.width() << "x" << c.window.height();
        EXPECT_EQ(p.size, c.size) << c.window.width() << "x" << c.window.height();
        EXPECT_EQ(p.position, c.position) << c.window.width() << "x" << c.window.height();
    }
}

// A height that differs from the previous one decides the width; the height follows the width only
// when the width alone has changed. Results are rounded to nearest here, whereas `place` drops the
// fraction.
TEST(WindowSizing, AspectLockFollowsTheDraggedEdge) {
    const double aspect = 540.0 / 960.0;
    struct Case {
        QSize current, previous, expected;
    };
    const Case cases[] = {
        {{497, 884}, {497, 884}, {497, 884}},    // at rest
        {{497, 1000}, {497, 884}, {563, 1000}},  // lower edge: width follows (562.5 rounds up)
        {{600, 884}, {497, 884}, {600, 1067}},   // side edge: height follows (1066.67)
        {{700, 1000}, {497, 884}, {563, 1000}},  // both: the height wins
        {{497, 884}, {540, 960}, {497, 884}},    // first tick after sizing: width from height
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::window_sizing::lock_aspect(c.current, c.previous, aspect), c.expected)
            << c.current.width() << "x" << c.current.height();
    // With a ratio of zero there is nothing to hold, so the size comes back as given even though
    // both directions differ from the previous size.
    EXPECT_EQ(ui::window_sizing::lock_aspect({300, 200}, {1, 1}, 0.0), QSize(300, 200));
}

class WindowResizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(540, 960);
        usable = window.screen()->availableGeometry();
    }
    QWidget window;
    QRect usable;
};

TEST_F(WindowResizerTest, DesktopSizesCentresAndLogsOnce) {
    platform::log::Capture log;
    window_resizer resizer(&window, QStringLiteral("Linux"));
    // Computed from the configured size and not from `window.size()`, which the constructor has
    // already changed by now.
    const auto expected = ui::window_sizing::place(QSize(540, 960), usable);
    EXPECT_EQ(window.size(), expected.size);
    EXPECT_EQ(window.pos(), expected.position);
    EXPECT_DOUBLE_EQ(resizer.aspect(), 540.0 / 960.0);
    // The previous size is still the configured one, not the size just applied. The first tick
    // therefore sees a changed height and derives the width from it.
    EXPECT_EQ(resizer.previous_window_size(), QSize(540, 960));
    const QStringList lines = log.texts(platform::log::Stream::Out);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("INFO: screen size: "));
    EXPECT_TRUE(lines[0].contains(" usable rect: ") && lines[0].endsWith(" window size: (540, 960)"));
    EXPECT_TRUE(lines[1].startsWith("INFO: scaled window with factor "));
    EXPECT_EQ(lines[2],
              QStringLiteral("INFO: window pos/size after adjustments: %1, %2")
                  .arg(ui::window_sizing::point_text(expected.position), ui::window_sizing::size_text(expected.size)));
}

TEST_F(WindowResizerTest, LockHoldsTheConfiguredRatioWhileDragging) {
    window_resizer resizer(&window, QStringLiteral("Linux"));
    ASSERT_TRUE(resizer.lock_running());
    // Called directly, so this check does not depend on when the timer fires. The height stays as
    // it is and the width is brought to 9/16 of it, rounded.
    resizer.lock_aspect_tick();
    const int h = window.height();
    EXPECT_EQ(window.width(), static_cast<int>(std::lround(h * 540.0 / 960.0)));

    window.resize(window.width(), h - 100);  // the player drags the lower edge
    EXPECT_TRUE(resizer.lock_running());
    ASSERT_EVENTUALLY_EQ(window.width(), static_cast<int>(std::lround((h - 100) * 540.0 / 960.0)));
    // The lock stops by itself once the size has come to rest, so it does not tick for as long as
    // the window lives.
    ASSERT_EVENTUALLY(!resizer.lock_running());
}

TEST_F(WindowResizerTest, PhonesAreLeftAloneAndWindowsIsOnlySized) {
    {
        // The inner scopes end each resizer before the next one takes the same window. Neither
        // phone name changes the size, so the Windows case below still starts from 540x960.
        platform::log::Capture log;
        window_resizer resizer(&window, QStringLiteral("Android"));
        EXPECT_TRUE(resizer.is_mobile());
        EXPECT_EQ(window.size(), QSize(540, 960));
        EXPECT_FALSE(resizer.lock_running());
        EXPECT_TRUE(log.texts().isEmpty());
    }
    {
        window_resizer resizer(&window, QStringLiteral("iOS"));
        EXPECT_EQ(window.size(), QSize(540, 960));
    }
    window_resizer resizer(&window, QStringLiteral("Windows"));
    const QSize sized = ui::window_sizing::place(QSize(540, 960), usable).size;
    EXPECT_EQ(window.size(), sized);
    EXPECT_FALSE(resizer.lock_running());
    window.resize(sized.width() + 200, sized.height());
    // Even a tick called by hand must leave the widened window alone here, so the ratio is not
    // held at all, timer or no timer.
    resizer.lock_aspect_tick();
    EXPECT_EQ(window.size(), QSize(sized.width() + 200, sized.height()));
}
