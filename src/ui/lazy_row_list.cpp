#include "ui/lazy_row_list.h"

#include <QEvent>
#include <QFocusEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

#include "ui/theme.h"

namespace ui {
namespace {

// The view assumed while the area is not shown: the phone's whole height.
constexpr int UNSHOWN_VIEW_HEIGHT = 960;

}  // namespace

LazyRowList::LazyRowList(QScrollArea* area, QWidget* parent)
    : QWidget(parent), _area(area), _viewport(area->viewport()) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(_area->verticalScrollBar(), &QScrollBar::valueChanged, this, &LazyRowList::_fill_view);
    _viewport->installEventFilter(this);
}

LazyRowList::~LazyRowList() {
    // The factory may reach into an owner that is already half gone; nothing
    // is built while the rows are taken down.
    _make = {};
}

void LazyRowList::set_rows(int count, int row_height, RowFactory make) {
    qDeleteAll(_rows);
    _rows = QList<QWidget*>(std::max(0, count), nullptr);
    _row_height = row_height;
    _make = std::move(make);
    updateGeometry();
    _fill_view();
    row(this->count() - 1);
}

QWidget* LazyRowList::row(int index) {
    if (index < 0 || index >= count() || !_make)
        return nullptr;
    if (QWidget* built = _rows[index])
        return built;
    QWidget* made = _make(index, this);
    if (!made)
        return nullptr;
    _rows[index] = made;
    made->installEventFilter(this);
    // A new widget joins the end of the focus chain; it belongs after the row
    // above it, built earlier or later than itself.
    int before = index - 1;
    while (before >= 0 && !_rows[before])
        --before;
    if (before >= 0) {
        QWidget::setTabOrder(_rows[before], made);
    } else {
        int after = index + 1;
        while (after < count() && !_rows[after])
            ++after;
        if (after < count()) {
            QWidget* previous = _rows[after]->previousInFocusChain();
            if (previous && previous != made)
                QWidget::setTabOrder(previous, made);
        }
    }
    _place(index);
    made->show();
    return made;
}

QList<QWidget*> LazyRowList::built_rows() const {
    QList<QWidget*> built;
    for (QWidget* row : _rows)
        if (row)
            built.append(row);
    return built;
}

int LazyRowList::index_of(const QWidget* row) const {
    if (!row)
        return -1;
    return static_cast<int>(_rows.indexOf(const_cast<QWidget*>(row)));
}

QSize LazyRowList::sizeHint() const {
    return QSize(theme::px(360), count() * _row_pixels());
}

QSize LazyRowList::minimumSizeHint() const {
    return QSize(0, count() * _row_pixels());
}

int LazyRowList::_row_pixels() const {
    return theme::px(_row_height);
}

void LazyRowList::_place(int index) {
    const int height = _row_pixels();
    _rows[index]->setGeometry(0, index * height, width(), height);
}

void LazyRowList::_fill_view() {
    const int height = _row_pixels();
    if (_rows.isEmpty() || height <= 0)
        return;
    QWidget* viewport = _viewport;
    int top = 0;
    int view = theme::px(UNSHOWN_VIEW_HEIGHT);
    if (viewport->isAncestorOf(this)) {
        top = -mapTo(viewport, QPoint(0, 0)).y();
        if (_area->isVisible() && viewport->height() > 0)
            view = viewport->height();
    }
    // Half a view beyond each edge, so a scroll finds its next rows made.
    const int first = std::max(0, (top - view / 2) / height);
    const int last = std::min(count() - 1, (top + view + view / 2) / height);
    for (int index = first; index <= last; ++index)
        row(index);
}

bool LazyRowList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _viewport) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            _fill_view();
        return false;
    }
    if (event->type() == QEvent::FocusIn) {
        auto* focused = qobject_cast<QWidget*>(watched);
        const int index = index_of(focused);
        if (index >= 0) {
            row(index - 1);
            row(index + 1);
            // The scroll area follows Tab between its own rows, but not a
            // focus that comes from outside it (Shift+Tab wrapping round).
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
                _area->ensureWidgetVisible(focused);
        }
    }
    return false;
}

void LazyRowList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (int index = 0; index < count(); ++index)
        if (_rows[index])
            _place(index);
    _fill_view();
}

void LazyRowList::changeEvent(QEvent* event) {
    // A new phone scale gives the rows a new height.
    if (event->type() == QEvent::StyleChange) {
        updateGeometry();
        for (int index = 0; index < count(); ++index)
            if (_rows[index])
                _place(index);
        _fill_view();
    }
    QWidget::changeEvent(event);
}

}  // namespace ui
