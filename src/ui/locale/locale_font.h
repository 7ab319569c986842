#pragma once

#include <QString>

// The theme a language is shown in: the game's own theme with the language's
// font as its default font.
namespace ui::locale_font {

// Makes the default theme the window's theme again and sets its font to the
// locale's packaged font (the default font for a locale without its own).
// A font file that does not load leaves the platform's font and is logged.
// What the window already has is left as it is, so applying the language
// shown again repolishes nothing.
void apply_theme_and_font(const QString& locale);

// The packaged colour emoji font. Every language's font falls back to it, so
// an emoji looks the same in every language and on a machine without one.
inline const QString EMOJI_FONT = QStringLiteral("asset://assets/fonts/NotoColorEmoji.ttf");

// Makes `family`, with the emoji font behind it, the application's font.
void use_font_family(const QString& family);

// The family of a packaged font, loading it on first use; empty when the
// file does not load.
QString font_family(const QString& font_asset_path);

// Starts loading packaged fonts on a worker thread; font_family() then waits
// for them instead of loading them itself. Loading one reads and indexes its
// whole file (the emoji font is 11 MB) and makes Qt list the system's fonts
// again, which the worker does too: the game's start-up need not wait for
// either while it reads the save and makes its window. A path already loaded
// is left alone.
void start_loading(const QStringList& font_asset_paths);

}  // namespace ui::locale_font
