#pragma once

#include <QString>

class QLabel;
class QWidget;

// A short confirmation near the bottom of the phone ("Backup written"), gone
// after a moment. Inside the game's window it sits on the scene tree's
// overlay layer and outlives the screen that said it, so a confirmation given
// as the game leaves a screen (a restore goes to the start screen) is still
// read; elsewhere (a screen shown on its own, tests) it is a child of `host`.
// Taps go through it to the screen below. A toast said while another shows
// joins it on a line of its own, and both stay a moment longer.
namespace ui::toast {

inline constexpr double SHOWN_SECONDS = 2.8;

QLabel* show(QWidget* host, const QString& text);

}  // namespace ui::toast
