#include "ui/chat_app/dm_scroll_container.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QScroller>
#include <QStyleOption>
#include <QTimer>

#include <algorithm>
#include <tuple>
#include <vector>

#include "core/chat_app/chat_data.h"
#include "platform/clock.h"
#include "platform/frame_clock.h"
#include "ui/kinetic_scroll.h"
#include "ui/scroll_indicator.h"

namespace {

// The list paints its own background and says so, so that Qt moves what is
// already on screen when the list scrolls and paints only the strip that
// comes into view. A widget whose background the style sheet paints counts
// as see-through, and every step of a scroll repainted the whole view: the
// window's background, the list's and every bubble in it. Should the theme
// give the list a background that lets something show through, the style
// takes the promise back.
class BubbleList : public QWidget {
public:
    BubbleList() { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!testAttribute(Qt::WA_OpaquePaintEvent))
            return;  // the style paints the background underneath then
        QPainter painter(this);
        QStyleOption option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    }
};

}  // namespace

dm_scroll_container::dm_scroll_container(QWidget* parent) : QScrollArea(parent), _list(new BubbleList) {
    setObjectName(QStringLiteral("ScrollContainer"));
    _list->setObjectName(QStringLiteral("BubbleList"));
    // The list places its bubbles itself (see ensure_layout) and only when
    // somebody measures it: a frame that adds 25 bubbles above is laid out
    // once, a bubble's height is known the moment it has been added, and a
    // pass asks each bubble for its height alone instead of all the sizes a
    // box layout gathers.
    setWidgetResizable(false);
    setWidget(_list);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBar(new ui::ScrollIndicator);
    _list->installEventFilter(this);

    // A finger or the mouse drags the chat and lets it glide; the wheel eases.
    ui::kinetic_scroll::enable(this);
    connect(QScroller::scroller(viewport()), &QScroller::stateChanged, this, [this](QScroller::State state) {
        is_scrolling = state == QScroller::Dragging;
        wake();
    });
    connect(verticalScrollBar(), &QScrollBar::sliderPressed, this, [this] {
        is_scrolling = true;
        wake();
    });
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] {
        is_scrolling = false;
        wake();
    });

    set_frame_driven(true);
}

void dm_scroll_container::set_frame_driven(bool on) {
    _frame_driven = on;
    _idle_frames = 0;
    _listen(on);
}

void dm_scroll_container::wake() {
    _idle_frames = 0;
    if (_frame_driven)
        _listen(true);
}

void dm_scroll_container::_listen(bool on) {
    if (on == static_cast<bool>(_frame_connection))
        return;
    if (on)
        _frame_connection =
            connect(&platform::FrameClock::instance(), &platform::FrameClock::frame, this, [this] { process_frame(); });
    else
        disconnect(std::exchange(_frame_connection, {}));
}

void dm_scroll_container::scroll_to_end() {
    QTimer::singleShot(platform::clock::timer_ms(0.001), this,
                       [this] { set_scroll_offset(content_height() - view_height()); });
}

int dm_scroll_container::view_height() const {
    return viewport()->height();
}

int dm_scroll_container::content_height() {
    ensure_layout();
    return _list->height();
}

int dm_scroll_container::scroll_offset() const {
    return verticalScrollBar()->value();
}

void dm_scroll_container::set_scroll_offset(int offset) {
    ensure_layout();
    verticalScrollBar()->setValue(offset);  // the scroll bar keeps it within its range
}

void dm_scroll_container::ensure_layout() {
    if (!_layout_dirty)
        return;
    _layout_dirty = false;
    const int width = viewport()->width();
    std::vector<int> heights;
    heights.reserve(_bubbles.size());
    int height = SEPARATION;
    for (const Bubble& bubble : _bubbles) {
        QWidget* widget = bubble.widget;
        const int wanted = widget->hasHeightForWidth()
                               ? widget->heightForWidth(width)
                               : widget->sizeHint().expandedTo(widget->minimumSizeHint()).height();
        heights.push_back(std::clamp(wanted, widget->minimumHeight(), widget->maximumHeight()));
        height += heights.back() + SEPARATION;
    }
    if (_bubbles.empty())
        height += SEPARATION;
    _list->resize(width, height);
    int y = SEPARATION;
    for (size_t i = 0; i < _bubbles.size(); ++i) {
        const QRect place(0, y, width, heights[i]);
        if (_bubbles[i].widget->geometry() != place)
            _bubbles[i].widget->setGeometry(place);
        y += heights[i] + SEPARATION;
    }
}

void dm_scroll_container::_adopt(QWidget* bubble) {
    if (bubble->parentWidget() != _list)
        bubble->setParent(_list);
    // Given the list's width before it is first measured, a bubble sizes its
    // text for that width once instead of once unbounded and once again when
    // it is given its place.
    const int width = viewport()->width();
    if (width > 0 && bubble->width() != width)
        bubble->resize(width, bubble->height());
}

void dm_scroll_container::append_bubble(QWidget* bubble, int history_index) {
    _adopt(bubble);
    _bubbles.push_back({bubble, history_index});
    _note_added();
}

void dm_scroll_container::prepend_bubble(QWidget* bubble, int history_index) {
    _adopt(bubble);
    _bubbles.push_front({bubble, history_index});
    _note_added();
}

void dm_scroll_container::_note_added() {
    // Shown now rather than by the layout's deferred show, or the layout would
    // measure it as empty.
    _bubbles.front().widget->show();
    _bubbles.back().widget->show();
    _layout_dirty = true;
    _peak_bubbles = std::max(_peak_bubbles, bubble_count());
    wake();
}

void dm_scroll_container::remove_bubble(QWidget* bubble) {
    _forget_quiet_ends();
    const auto it =
        std::find_if(_bubbles.begin(), _bubbles.end(), [bubble](const Bubble& b) { return b.widget == bubble; });
    if (it != _bubbles.end())
        _take(static_cast<size_t>(it - _bubbles.begin()));
}

void dm_scroll_container::_forget_quiet_ends() {
    // The host takes bubbles away when it rolls the history back; what lies
    // beyond the ends may be new entries then.
    _quiet_below = {};
    _quiet_above = -1;
}

void dm_scroll_container::clear_bubbles() {
    _forget_quiet_ends();
    while (!_bubbles.empty())
        _take(_bubbles.size() - 1);
}

void dm_scroll_container::_take(size_t position, bool unloaded) {
    QWidget* widget = _bubbles[position].widget;
    _bubbles.erase(_bubbles.begin() + static_cast<std::ptrdiff_t>(position));
    widget->hide();
    if (!(unloaded && _host && _host->keep_unloaded_bubble(widget)))
        widget->deleteLater();
    _layout_dirty = true;
    wake();
}

bool dm_scroll_container::eventFilter(QObject* watched, QEvent* event) {
    // A bubble changed size (a picture arrived, the text wrapped anew).
    if (watched == _list && event->type() == QEvent::LayoutRequest) {
        _layout_dirty = true;
        ensure_layout();
        wake();
    }
    return QScrollArea::eventFilter(watched, event);
}

void dm_scroll_container::scrollContentsBy(int, int) {
    wake();
    // A frame that fills in bubbles above corrects the offset once for each
    // of them; the list is moved on screen once, for the last offset, instead
    // of the whole view being copied for every one.
    if (_move_pending)
        return;
    _move_pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _move_pending = false;
            QScrollArea::scrollContentsBy(0, 0);  // places the list by the scroll bars' values
        },
        Qt::QueuedConnection);
}

void dm_scroll_container::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    _layout_dirty = true;
    ensure_layout();
    wake();
}

int dm_scroll_container::_history_size() const {
    return _host ? static_cast<int>(_host->windowed_history().size()) : 0;
}

bool dm_scroll_container::is_history_item_visible(const QJsonObject& item) {
    // Kinds read back from a file are reals.
    return is_history_type_visible(static_cast<int>(item.value(QStringLiteral("type")).toDouble(-1)));
}

bool dm_scroll_container::is_history_type_visible(int type) {
    // A chosen reply may have been shown as a bubble (when its response has a
    // speaker); only the host knows, so it is asked like a message is.
    return (type >= 0 && type <= 2) || type == ChatData::CHOICE;
}

int dm_scroll_container::get_next_visible_history_index(int index) const {
    const int size = _history_size();
    for (int i = index + 1; i < size; ++i)
        if (is_history_type_visible(_host->windowed_history().type(i)))
            return i;
    return -1;
}

int dm_scroll_container::get_previous_visible_history_index(int index) const {
    for (int i = std::min(index, _history_size()) - 1; i >= 0; --i)
        if (is_history_type_visible(_host->windowed_history().type(i)))
            return i;
    return -1;
}

void dm_scroll_container::process_frame() {
    // A frame that leaves the list as it found it counts towards sleep; one
    // that loads, frees or moves anything keeps the list awake.
    const auto state = [this] {
        return std::tuple(bubble_count(), first_bubble(), last_bubble(), scroll_offset(), _list->height());
    };
    const auto before = state();
    _window_frame();
    if (state() != before) {
        _idle_frames = 0;
    } else if (++_idle_frames >= IDLE_FRAMES_BEFORE_SLEEP) {
        _listen(false);
    }
}

void dm_scroll_container::_window_frame() {
    if (_bubbles.empty() || !_host)
        return;

    const int view = view_height();
    const int content = content_height();
    const int largest_offset = content - view;
    const int load_margin = LOAD_MARGIN_VIEWS * view;

    const Ends quiet_now{_bubbles.back().history_index, _history_size()};
    if (scroll_offset() >= largest_offset - load_margin && _bubbles.back().history_index < _history_size() &&
        quiet_now != _quiet_below) {
        // An entry the host makes no bubble for (a reply without a speaker)
        // is passed over, or the list would ask for it again every frame;
        // a tail of such entries is remembered until the list or history changes.
        const int last = _bubbles.back().history_index;
        bool added = false;
        for (int next = get_next_visible_history_index(last); next != -1; next = get_next_visible_history_index(next)) {
            _host->load_bubble_from_history_index(next, false);
            if (_bubbles.empty() || _bubbles.back().history_index != last) {
                added = true;
                break;
            }
        }
        if (!added)
            _quiet_below = quiet_now;
    }

    // The host corrects the offset for each prepended bubble only after a short
    // wait, so the offset holds still through this loop and one frame may fill
    // in a whole screen above at once.
    QElapsedTimer started;
    started.start();
    for (int i = 0; i < MAX_PREPENDS_PER_FRAME; ++i) {
        if (_bubbles.empty() || scroll_offset() > load_margin || _bubbles.front().history_index <= 0 || is_scrolling)
            break;
        const int first = _bubbles.front().history_index;
        if (first == _quiet_above)
            break;
        int previous = get_previous_visible_history_index(first);
        for (; previous != -1; previous = get_previous_visible_history_index(previous)) {
            _host->load_bubble_from_history_index(previous, true);
            if (_bubbles.empty() || _bubbles.front().history_index != first)
                break;
        }
        if (previous == -1) {
            // Nothing above makes a bubble: the entries before a first bubble
            // never change, so this holds while it stays first.
            _quiet_above = first;
            break;
        }
        if (started.nsecsElapsed() / 1000 > prepend_budget_us)
            break;
    }

    if (_bubbles.empty())
        return;
    const int unload_margin = UNLOAD_MARGIN_VIEWS * view;
    int offset = scroll_offset();
    if (offset > unload_margin && !is_scrolling && _bubbles.size() > 1) {
        // Lowered by what the list really lost, spacing and all: a guess that
        // missed by a pixel left a reader at the end one pixel above it, and
        // the chat stopped following its newest messages.
        const int height_before = content_height();
        _take(0, true);
        set_scroll_offset(offset - (height_before - content_height()));
        offset = scroll_offset();
    }
    if (offset + unload_margin < largest_offset && _bubbles.size() > 1)
        _take(_bubbles.size() - 1, true);
}
