#pragma once

#include <QColor>
#include <QHash>
#include <QString>

class QApplication;

// The phone's look lives in packaged content: one style sheet and one table of
// named colours under assets/theme/, so no screen hard-codes a colour.
namespace ui::theme {

// Applies the style sheet to `app` at the present scales. The first call loads
// assets/theme/phone.qss and colors.json from the asset root (missing or
// damaged files are logged; the built-in dark defaults stay); later calls use
// what was loaded and leave an app that already has the sheet alone, since
// setting it again repolishes every widget.
void apply(QApplication& app);

// The style sheet with every "@name" of a theme colour replaced by that colour,
// so phone.qss names colours instead of repeating them. Unknown names are
// logged and left as they are.
QString expand_colors(const QString& style_sheet);

// The phone is laid out for a logical 540 x 960 window. When the window shows
// it larger or smaller, the window calls set_scale with the factor (for
// instance the phone area's height / 960): every size in the style sheet is
// multiplied by it and the style sheet is applied again, so each widget gets
// QEvent::StyleChange and takes its own sizes from px() anew.
double scale();
void set_scale(QApplication& app, double factor);
// `logical` pixels of the 540 x 960 layout at the present scale.
int px(double logical);
// The style sheet with every "<n>px" multiplied by `factor`, rounded; a
// font size is multiplied by `text_factor` as well.
QString scale_sizes(const QString& style_sheet, double factor, double text_factor = 1.0);

// The player's text size on top of the phone's scale: every font size of the
// style sheets grows by it (the bubbles, the choices and the lists), and the
// style sheet is applied again as set_scale does.
double text_scale();
void set_text_scale(QApplication& app, double factor);

// A named colour of the theme ("background", "accent", ...); `fallback` when the
// theme has no such name.
QColor color(const QString& name, const QColor& fallback = QColor());

}  // namespace ui::theme
