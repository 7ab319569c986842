#include "ui/shell/window_sizing.h"

#include <algorithm>
#include <cmath>

namespace ui::window_sizing {

Placement place(QSize window, const QRect& usable) {
    Placement p;
    if (window.width() <= 0 || window.height() <= 0) {
        // Nothing to scale from; keep the window as it is rather than divide by zero.
        p.scaled = p.size = window;
        p.position = usable.topLeft();
        return p;
    }
    p.factor = std::min(usable.width() * MAX_SIZE_FACTOR / window.width(),
                        usable.height() * MAX_SIZE_FACTOR / window.height());
    p.scaled = QSize(static_cast<int>(window.width() * p.factor), static_cast<int>(window.height() * p.factor));
    p.size = QSize(static_cast<int>(p.scaled.height() * 9.0 / 16.0), p.scaled.height());
    // Integer division cuts toward zero, as the centring wants even when the
    // window is larger than the usable area.
    p.position = QPoint(usable.x() + (usable.width() - p.size.width()) / 2,
                        usable.y() + (usable.height() - p.size.height()) / 2);
    return p;
}

QSize lock_aspect(QSize current, QSize previous, double aspect) {
    if (!(aspect > 0.0) || !std::isfinite(aspect))
        return current;
    if (current.height() != previous.height())
        return QSize(static_cast<int>(std::lround(current.height() * aspect)), current.height());
    if (current.width() != previous.width())
        return QSize(current.width(), static_cast<int>(std::lround(current.width() / aspect)));
    return current;
}

QString size_text(QSize size) {
    return QStringLiteral("(%1, %2)").arg(size.width()).arg(size.height());
}

QString point_text(QPoint point) {
    return QStringLiteral("(%1, %2)").arg(point.x()).arg(point.y());
}

QString rect_text(const QRect& rect) {
    return QStringLiteral("[P: %1, S: %2]").arg(point_text(rect.topLeft()), size_text(rect.size()));
}

}  // namespace ui::window_sizing
