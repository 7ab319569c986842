#pragma once

class QWidget;

// Popups and the media viewer belong to the screen that holds them but are
// drawn above it. Inside the game's window they sit on the scene tree's
// overlay layer and still die with their screen; elsewhere (a screen shown on
// its own, tests) they are children of that screen.
namespace ui::overlay {

// Puts `widget` above `host` and shows it. With `fill` it covers the whole
// phone area and follows its size; otherwise it keeps its own geometry, in the
// coordinates of its (new) parent.
void show_over(QWidget* widget, QWidget* host, bool fill);

// Gives a popup's card `width` and at least the height its wrapped texts need
// at that width, so a title that wraps in a longer language is not cut off.
void fit_card(QWidget* card, int width);

}  // namespace ui::overlay
