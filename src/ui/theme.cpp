#include "ui/theme.h"

#include "platform/atomic_file.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/paths.h"

#include <QApplication>
#include <QJsonObject>
#include <QRegularExpression>

namespace ui::theme {
namespace {

QHash<QString, QColor>& colors() {
    static QHash<QString, QColor> table{
        {QStringLiteral("background"), QColor(0x10, 0x12, 0x17)},
        {QStringLiteral("text"), QColor(0xf2, 0xf3, 0xf5)},
        {QStringLiteral("accent"), QColor(0x3b, 0x82, 0xf6)},
    };
    return table;
}

QString theme_file(const QString& name) {
    return platform::paths::resolve_asset(platform::paths::asset(QStringLiteral("assets/theme/") + name));
}

}  // namespace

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
            expanded += c.alpha() == 255 ? c.name(QColor::HexRgb)
                                         : QStringLiteral("rgba(%1, %2, %3, %4)")
                                               .arg(c.red())
                                               .arg(c.green())
                                               .arg(c.blue())
                                               .arg(c.alpha());
        } else {
            platform::log::err(QStringLiteral("WARNING: theme style sheet names unknown colour ") + match.captured(0));
            expanded += match.captured(0);
        }
        last = match.capturedEnd();
    }
    expanded += QStringView(style_sheet).mid(last);
    return expanded;
}

void apply(QApplication& app) {
    QByteArray bytes;
    if (platform::read_file(theme_file(QStringLiteral("colors.json")), &bytes)) {
        const auto parsed = platform::json::parse(bytes, platform::log::Stream::Err);
        if (parsed && parsed->isObject()) {
            const QJsonObject object = parsed->toObject();
            for (auto it = object.begin(); it != object.end(); ++it) {
                const QColor c = QColor::fromString(it.value().toString());
                if (c.isValid())
                    colors().insert(it.key(), c);
                else
                    platform::log::err(QStringLiteral("WARNING: theme colour ") + it.key() + QStringLiteral(" is not a colour"));
            }
        }
    } else {
        platform::log::err(QStringLiteral("WARNING: theme colours not found, using the built-in ones"));
    }
    if (platform::read_file(theme_file(QStringLiteral("phone.qss")), &bytes))
        app.setStyleSheet(expand_colors(QString::fromUtf8(bytes)));
    else
        platform::log::err(QStringLiteral("WARNING: theme style sheet not found"));
}

QColor color(const QString& name, const QColor& fallback) { return colors().value(name, fallback); }

}  // namespace ui::theme
