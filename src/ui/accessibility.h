#pragma once

#include <QAccessible>

class QWidget;

// What screen readers hear of the game's own painted widgets. Qt describes its
// standard controls itself; a widget of ours that draws its own face (a
// contact row, a message bubble, the status bar) names itself with
// setAccessibleName and tells its role here, so the reader says "button" or
// "text" rather than nothing.
namespace ui::accessibility {

// Installs the factory that gives such widgets their role, and makes Return
// and Enter press whichever button has the keyboard focus, as Space does
// (Qt leaves Return to a dialog's default button); once per run. set_role
// calls it, so every screen with a painted widget of ours has it.
void install();
// Marks `widget` as having `role`.
void set_role(QWidget* widget, QAccessible::Role role);

// Rings `widget` while it has the keyboard focus, drawn over its children
// (a card's picture would hide a frame of its own); `radius` in the phone's
// units. For painted controls that Tab reaches and a tap does not focus.
// `around`, a part of `widget`, is what the ring goes round, if not all of it.
void add_focus_ring(QWidget* widget, int radius = 0, QWidget* around = nullptr);

// True for the keys that press a focused control: Return, Enter, Space and
// the remote's Select.
bool is_press_key(int key);

}  // namespace ui::accessibility
