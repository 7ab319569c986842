#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include "ui/scroll_indicator.h"

namespace {

// A tall list in a scroll area whose bar is the indicator, styled like the
// theme's rounded thumb.
struct Fixture {
    Fixture() {
        area.setVerticalScrollBar(bar);
        area.setStyleSheet(
            QStringLiteral("QScrollArea { background: #101217; }"
                           "QScrollBar:vertical { background: transparent; width: 8px; }"
                           "QScrollBar::handle:vertical { background: #59ffffff; min-height: 20px;"
                           " border-radius: 3px; }"
                           "QScrollBar::add-line, QScrollBar::sub-line { height: 0px; }"
                           "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"));
        auto* list = new QWidget;
        list->setFixedSize(200, 6000);
        area.setWidget(list);
        area.resize(220, 400);
        area.show();
    }
    // What is on the screen in the bar's column.
    QImage on_screen() const {
        const QPoint at = bar->mapTo(&area, QPoint());
        return area.screen()->grabWindow(area.winId(), at.x(), at.y(), bar->width(), bar->height()).toImage();
    }

    QScrollArea area;
    ui::ScrollIndicator* bar = new ui::ScrollIndicator;
};

// Counts the bar's paints.
class Paints : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// Scrolled by small steps, as an eased wheel does, and by jumps, the bar on
// the screen looks as if painted whole; a step that leaves the thumb where it
// was paints nothing.
TEST(ScrollIndicator, RepaintsWhereTheThumbMovedAndLeavesNoTrace) {
    Fixture f;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.area));
    QTest::qWait(20);
    Paints paints;
    f.bar->installEventFilter(&paints);

    for (const int step : {30, 45, 100, 900, -31, -2000, 60}) {
        SCOPED_TRACE(step);
        const int painted = paints.count;
        f.bar->setValue(f.bar->value() + step);
        QTest::qWait(20);
        EXPECT_GT(paints.count, painted) << "the thumb moved";
        const QImage after_step = f.on_screen();
        f.bar->repaint();
        QTest::qWait(20);
        EXPECT_EQ(after_step, f.on_screen()) << "what a whole repaint shows";
    }

    // A page of 6,000 pixels scrolled by one pixel moves the thumb by less than one.
    f.bar->setValue(1000);
    QTest::qWait(20);
    paints.count = 0;
    f.bar->setValue(1001);
    QTest::qWait(20);
    EXPECT_EQ(paints.count, 0);
}

}  // namespace
