#pragma once

class QAbstractScrollArea;

// Scrolling that feels like a phone's: a finger or a held mouse button drags
// the list and lets it glide on (QScroller), and a wheel notch eases the list
// over about 150 ms instead of jumping. With reduced motion the wheel jumps
// and a drag stops where it is let go. A drag never reaches the rows as a
// tap: they see the press and the moves, and count a tap only when the
// pointer comes up where it went down.
namespace ui::kinetic_scroll {

constexpr int WHEEL_EASE_MS = 150;

void enable(QAbstractScrollArea* area);

}  // namespace ui::kinetic_scroll
