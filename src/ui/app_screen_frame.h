#pragma once

#include <QMargins>
#include <QString>

class QBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;
class ScaledStyles;

namespace ui {

// The frame every app screen shares: the status bar, a header with a flat
// back button over a big title, then a list that scrolls like a phone's and
// takes the rest of the height. The names are the ones the style sheet and
// the tests look for, so each screen keeps its own.
struct AppScreenNames {
    QString header;
    QString back;
    QString title;  // empty: the header is the back button's row alone
    QString scroll;
    QString list;
};

struct AppScreenFrame {
    QVBoxLayout* column = nullptr;
    QWidget* header = nullptr;
    QBoxLayout* header_layout = nullptr;  // a column under a title, else the back button's row
    QPushButton* back = nullptr;
    QLabel* title = nullptr;  // null when the names have no title
    QScrollArea* scroll = nullptr;
    // The scroll area's widget to be: the screen gives it a layout and rows,
    // then hands it to scroll->setWidget(). Handed over any earlier, it is
    // sized before its rows are in, and a banner that sizes itself by its
    // width comes out a few pixels off.
    QWidget* list = nullptr;
};

// Builds the frame into `screen`, which must have no layout yet. The back
// button is left unconnected: what it does is the screen's business. The
// header's margins and the spacing between its rows are in design pixels;
// with `sizes` they are scaled again whenever the screen's sizes are, without
// they are scaled once, now.
AppScreenFrame build_app_screen_frame(QWidget* screen, const AppScreenNames& names, const QMargins& header_margins,
                                      int header_spacing = 2, ScaledStyles* sizes = nullptr);

}  // namespace ui
