#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// The arithmetic of fitting the phone's window to a desktop screen, apart from
// any window so it can be checked with plain numbers.
namespace ui::window_sizing {

// Share of the usable area the window may take in each direction.
constexpr double MAX_SIZE_FACTOR = 0.85;

struct Placement {
    double factor = 1.0;
    QSize scaled;  // the configured size times the factor
    QSize size;    // after the width is made 9:16 of the height
    QPoint position;
};

// Scales `window` to fit the usable area in its tighter direction, gives it the
// phone's 9:16 and centres it in `usable`.
Placement place(QSize window, const QRect& usable);

// One tick of the aspect lock: a changed height wins over a changed width, and
// the other side follows at `aspect` (width / height), rounded half away from zero.
QSize lock_aspect(QSize current, QSize previous, double aspect);

// Size and rectangle texts of the sizing and start-up log lines.
QString size_text(QSize size);
QString point_text(QPoint point);
QString rect_text(const QRect& rect);

}  // namespace ui::window_sizing
