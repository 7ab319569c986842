#pragma once

#include <QColor>
#include <QHash>
#include <QString>

class QApplication;

// The phone's look lives in packaged content: one style sheet and one table of
// named colours under assets/theme/, so no screen hard-codes a colour.
namespace ui::theme {

// Loads assets/theme/phone.qss and colors.json from the asset root and applies
// the style sheet to `app`. Missing or damaged files are logged; the built-in
// dark defaults stay.
void apply(QApplication& app);

// The style sheet with every "@name" of a theme colour replaced by that colour,
// so phone.qss names colours instead of repeating them. Unknown names are
// logged and left as they are.
QString expand_colors(const QString& style_sheet);

// A named colour of the theme ("background", "accent", ...); `fallback` when the
// theme has no such name.
QColor color(const QString& name, const QColor& fallback = QColor());

}  // namespace ui::theme
