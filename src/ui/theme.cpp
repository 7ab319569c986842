/*
 * Holds the application's colours and style sheet and rewrites the sheet's pixel sizes for the
 * current scales. apply loads the theme files on its first call, expanding colour names into the
 * sheet, and then sets the result on the application. set_scale and set_text_scale change a shared
 * factor and go through the same set_sheet step. Scaling starts from the unscaled sheet each time,
 * so rounding does not build up over repeated resizes.
 */
#include "ui/theme.h"

#include "platform/atomic_file.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/paths.h"

#include <QApplication>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace ui::theme {
namespace {

// These entries are there before load runs. Colours from the file replace them by name or add new
// ones, so a file naming only some colours leaves the rest as they are.
QHash<QString, QColor>& colors() {
    static QHash<QString, QColor> table{
        {QStringLiteral("background"), QColor(0x10, 0x12, 0x17)},
        {QStringLiteral("text"), QColor(0xf2, 0xf3, 0xf5)},
        {QStringLiteral("accent"), QColor(0x3b, 0x82, 0xf6)},
    };
    return table;
}

double& scale_factor() {
    static double factor = 1.0;
    return factor;
}

double& text_scale_factor() {
    static double factor = 1.0;
    return factor;
}

// The style sheet as loaded, with colours expanded, before scaling.
QString& loaded_sheet() {
    static QString sheet;
    return sheet;
}

QString theme_file(const QString& name) {
    return platform::paths::resolve_asset(platform::paths::asset(QStringLiteral("assets/theme/") + name));
}

// The sheet at the present scales. Setting the same text again would still
// repolish every widget, so it is set only when it changes.
void set_sheet(QApplication& app) {
    // Before load, or when the sheet could not be read, a scale change is only stored; apply picks
    // it up later.
    if (loaded_sheet().isEmpty())
        return;
    // Scaling goes through every size of the sheet: done again only for new scales.
    static QString sheet;
    // Zero matches no real scale, because the setters accept only factors above zero.
    static double sheet_scale = 0, sheet_text_scale = 0;
    if (sheet.isEmpty() || sheet_scale != scale_factor() || sheet_text_scale != text_scale_factor()) {
        sheet = scale_sizes(loaded_sheet(), scale_factor(), text_scale_factor());
        sheet_scale = scale_factor();
        sheet_text_scale = text_scale_factor();
    }
    if (app.styleSheet() != sheet)
        app.setStyleSheet(sheet);
}

// The theme files are read once a run: they are packaged content.
void load() {
    static bool loaded = false;
    if (loaded)
        return;
    // Set before reading, so a missing file is reported once and not tried again at the next
    // apply.
    loaded = true;
    QByteArray bytes;
    if (platform::read_file(theme_file(QStringLiteral("colors.json")), &bytes)) {
        const auto parsed = platform::json::parse(bytes, platform::log::Stream::Err);
        if (parsed && parsed->isObject()) {
            const QJsonObject object = parsed->toObject();
            for (auto it = object.begin(); it != object.end(); ++it) {
                // A value that is not a string becomes an empty string here, which is no valid
                // colour, so it ends in the warning below.
                const QColor c = QColor::fromString(it.value().toString());
                if (c.isValid())
                    colors().insert(it.key(), c);
                else
                    platform::log::warning(QStringLiteral("theme colour ") + it.key() +
                                           QStringLiteral(" is not a colour"));
            }
        }
    } else {
        platform::log::warning(QStringLiteral("theme colours not found, using the built-in ones"));
    }
    // The sheet comes after the colours because expand_colors looks names up in the table just
    // filled.
    if (platform::read_file(theme_file(QStringLiteral("phone.qss")), &bytes))
        loaded_sheet() = expand_colors(QString::fromUtf8(bytes));
    else
        platform::log::warning(QStringLiteral("theme style sheet not found"));
}

}  // namespace

// Replaces each @name with its colour: with the built-in table, @accent becomes #3b82f6. The whole
// identifier is looked up, so @text_dim is never read as @text followed by a rest. An unknown name
// is logged and stays in the sheet as written.
QString expand_colors(const QString& style_sheet) {
    static const QRegularExpression name(QStringLiteral("@([A-Za-z_][A-Za-z0-9_]*)"));
    QString expanded;
    expanded.reserve(style_sheet.size());
    qsizetype last = 0;
    for (auto it = name.globalMatch(style_sheet); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        expanded += QStringView(style_sheet).mid(last, match.capturedStart() - last);
        const auto found = colors().constFind(match.captured(1));
        if (found != colors().constEnd()) {
            const QColor& c = *found;
            // An opaque colour is written as plain hex; one with transparency needs the rgba form,
            // with alpha from 0 to 255 like the other channels.
            expanded +=
                c.alpha() == 255
                    ? c.name(QColor::HexRgb)
                    : QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
        } else {
            platform::log::warning(QStringLiteral("theme style sheet names unknown colour ") + match.captured(0));
            expanded += match.captured(0);
        }
        last = match.capturedEnd();
    }
    expanded += QStringView(style_sheet).mid(last);
    return expanded;
}

void apply(QApplication& app) {
    load();
    set_sheet(app);
}

double scale() {
    return scale_factor();
}

void set_scale(QApplication& app, double factor) {
    // Written as a negation so that NaN is turned away along with zero and negative factors. A
    // factor that is practically unchanged stops here too, which spares the sheet another pass.
    if (!(factor > 0) || qFuzzyCompare(factor, scale_factor()))
        return;
    scale_factor() = factor;
    set_sheet(app);
}

double text_scale() {
    return text_scale_factor();
}

void set_text_scale(QApplication& app, double factor) {
    if (!(factor > 0) || qFuzzyCompare(factor, text_scale_factor()))
        return;
    text_scale_factor() = factor;
    set_sheet(app);
}

// For sizes set from code instead of the style sheet. At scale 1.5, px(34) is 51; halves round
// away from zero, so px(10) at 0.75 is 8. The text scale plays no part here.
int px(double logical) {
    return static_cast<int>(std::lround(logical * scale_factor()));
}

QString scale_sizes(const QString& style_sheet, double factor, double text_factor) {
    // At both factors 1 the text comes back untouched, fractional sizes included.
    if (qFuzzyCompare(factor, 1.0) && qFuzzyCompare(text_factor, 1.0))
        return style_sheet;
    // Only the digits are matched, so a minus sign is copied with the text before them: -4px at
    // 1.5 becomes -6px.
    static const QRegularExpression size(QStringLiteral("(\\d+(?:\\.\\d+)?)px"));
    QString scaled;
    scaled.reserve(style_sheet.size());
    qsizetype last = 0;
    for (auto it = size.globalMatch(style_sheet); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        scaled += QStringView(style_sheet).mid(last, match.capturedStart() - last);
        double value = match.captured(1).toDouble() * factor;
        // Qt draws a box square when two of its corner radii add up to more than
        // its side, so a radius rounds down: a pill of height h with radius h/2
        // stays a pill at any scale.
        const qsizetype declaration = std::max(style_sheet.lastIndexOf(QLatin1Char(';'), match.capturedStart()),
                                               style_sheet.lastIndexOf(QLatin1Char('{'), match.capturedStart()));
        // The text from the last ; or { up to the number tells which property the size belongs to.
        // In "padding: 6px 14px" the second size still finds padding, because the search goes back
        // past the first. With neither character before it, the index is -1 and the text starts at
        // the sheet's beginning.
        const QStringView property =
            QStringView(style_sheet).mid(declaration + 1, match.capturedStart() - declaration - 1);
        const bool radius = property.contains(QLatin1String("radius"));
        // Text grows by both factors: a 15px font at scale 1.5 and text scale 1.2 becomes 27px,
        // while a 15px margin ignores the second factor.
        if (property.contains(QLatin1String("font-size")))
            value *= text_factor;
        // At 1.25 a box 28 high becomes 35 and its radius of 14 becomes 17.5. Rounded down to 17,
        // two radii make 34 and fit; rounded up they would make 36.
        const double whole = radius ? std::floor(value) : std::round(value);
        // A hairline stays visible however small the phone is drawn.
        const long rounded = value > 0 ? std::max(1L, static_cast<long>(whole)) : 0L;
        scaled += QString::number(rounded) + QStringLiteral("px");
        last = match.capturedEnd();
    }
    scaled += QStringView(style_sheet).mid(last);
    return scaled;
}

// Reads the table as it stands and does not load the theme, so before apply only the built-in
// names are found and others give the fallback.
QColor color(const QString& name, const QColor& fallback) {
    return colors().value(name, fallback);
}

}  // namespace ui::theme
