/*
 * Puts together the widget skeleton that app screens start from and returns pointers to its parts.
 * The screen's column takes the status bar, the header and the scroll area in that order, and the
 * scroll area alone stretches. The title's object name decides the header's shape: when it is
 * empty, no label is made and `title` stays null. The list widget is created and named, but giving
 * it a layout and placing it in the scroll area is left to the caller.
 */
#include "ui/app_screen_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/kinetic_scroll.h"
#include "ui/phone_status_bar.h"
#include "ui/shell/scaled_styles.h"
#include "ui/theme.h"

namespace ui {

AppScreenFrame build_app_screen_frame(QWidget* screen, const AppScreenNames& names, const QMargins& header_margins,
                                      int header_spacing, ScaledStyles* sizes) {
    AppScreenFrame frame;
    frame.column = new QVBoxLayout(screen);
    frame.column->setContentsMargins(0, 0, 0, 0);
    frame.column->setSpacing(0);
    frame.column->addWidget(new PhoneStatusBar(screen));

    frame.header = new QWidget(screen);
    frame.header->setObjectName(names.header);
    const bool titled = !names.title.isEmpty();
    // Without a title there is nothing to stack under the row, so the row is
    // the header's own layout.
    if (titled)
        frame.header_layout = new QVBoxLayout(frame.header);
    else
        frame.header_layout = new QHBoxLayout(frame.header);
    // Holds copies rather than references, because with `sizes` it runs again long after this
    // function's arguments are gone.
    const auto apply_metrics = [layout = frame.header_layout, margins = header_margins, spacing = header_spacing,
                                titled] {
        using theme::px;
        layout->setContentsMargins(px(margins.left()), px(margins.top()), px(margins.right()), px(margins.bottom()));
        if (titled)
            layout->setSpacing(px(spacing));
    };
    if (sizes)
        sizes->on_scale(apply_metrics);
    else
        apply_metrics();
    frame.back = new QPushButton(frame.header);
    frame.back->setObjectName(names.back);
    frame.back->setCursor(Qt::PointingHandCursor);
    frame.back->setFlat(true);
    // A titled header gets a fresh row, which has no parent until addLayout() below takes it in.
    QBoxLayout* top_row = titled ? new QHBoxLayout : frame.header_layout;
    top_row->addWidget(frame.back);
    top_row->addStretch(1);
    if (titled) {
        frame.header_layout->addLayout(top_row);
        frame.title = new QLabel(frame.header);
        frame.title->setObjectName(names.title);
        frame.header_layout->addWidget(frame.title);
    }
    frame.column->addWidget(frame.header);

    frame.scroll = new QScrollArea(screen);
    frame.scroll->setObjectName(names.scroll);
    // The list follows the viewport's width, which is what lets the horizontal bar stay off.
    frame.scroll->setWidgetResizable(true);
    frame.scroll->setFrameShape(QFrame::NoFrame);
    frame.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A drag that starts on a button still scrolls the list.
    kinetic_scroll::enable(frame.scroll);
    frame.list = new QWidget(frame.scroll);
    frame.list->setObjectName(names.list);
    frame.column->addWidget(frame.scroll, 1);
    return frame;
}

}  // namespace ui
