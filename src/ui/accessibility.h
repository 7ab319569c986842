#pragma once

#include <QAccessible>

class QWidget;

// What screen readers hear of the game's own painted widgets. Qt describes its
// standard controls itself; a widget of ours that draws its own face (a
// contact row, a message bubble, the status bar) names itself with
// setAccessibleName and tells its role here, so the reader says "button" or
// "text" rather than nothing.
namespace ui::accessibility {

// Installs the factory that gives such widgets their role; once per run.
void install();
// Marks `widget` as having `role`.
void set_role(QWidget* widget, QAccessible::Role role);

}  // namespace ui::accessibility
