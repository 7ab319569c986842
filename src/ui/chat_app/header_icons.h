#pragma once

#include <QColor>
#include <QIcon>

// The conversation header's symbols, drawn rather than taken from the font:
// a language's font may have no glyph for them, and a missing glyph shows as
// an empty box.
namespace ui::header_icons {

// A left chevron, the way back to the contacts.
QIcon back(const QColor& color);
// An arrow curving back to the left, the jump back to the last choice.
QIcon jump_back(const QColor& color);

}  // namespace ui::header_icons
