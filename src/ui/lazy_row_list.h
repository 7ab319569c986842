#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace ui {

// A column of rows of one fixed height inside a scroll area, whose rows are
// made only as they come into view. A phone with hundreds of chats opens its
// list in the time a screenful of rows takes, and scrolling builds each
// further row once, a little before it shows. The column is as tall as all its
// rows from the start, so the scroll bar and a fling know the whole list.
//
// Rows, once built, stay until the column goes; they keep the order of their
// indexes in the focus chain, whatever order they were built in. A row that
// takes the focus has its neighbours built, so Tab and Shift+Tab walk the
// whole list, and a row reached by Tab is scrolled into view. The last row is
// built with the first view, so Shift+Tab from above the list wraps to it as
// it would with every row built.
//
// The column must sit inside `area`'s widget (directly or deeper) for it to
// know what is visible; until the area shows, a phone screen's height is taken
// as the view.
class LazyRowList : public QWidget {
    Q_OBJECT

public:
    // Makes the row at `index`, a child of `parent`; the column places and
    // shows it.
    using RowFactory = std::function<QWidget*(int index, QWidget* parent)>;

    LazyRowList(QScrollArea* area, QWidget* parent);
    ~LazyRowList() override;

    // Replaces every row: `count` rows of `row_height` pixels of the 540 x 960
    // layout (scaled with the phone), made by `make`. The rows in view are
    // built at once.
    void set_rows(int count, int row_height, RowFactory make);

    int count() const { return static_cast<int>(_rows.size()); }
    // The row at `index`, built now if it was not; null outside the list.
    QWidget* row(int index);
    // The rows built so far, in index order.
    QList<QWidget*> built_rows() const;
    // The index of a built row, or -1.
    int index_of(const QWidget* row) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int _row_pixels() const;
    void _place(int index);
    void _fill_view();

    QScrollArea* _area;
    QWidget* _viewport;
    int _row_height = 0;
    RowFactory _make;
    QList<QWidget*> _rows;
};

}  // namespace ui
