#include "ui/theme.h"

#include "platform/atomic_file.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/paths.h"

#include <QApplication>
#include <QJsonObject>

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
        app.setStyleSheet(QString::fromUtf8(bytes));
    else
        platform::log::err(QStringLiteral("WARNING: theme style sheet not found"));
}

QColor color(const QString& name, const QColor& fallback) { return colors().value(name, fallback); }

}  // namespace ui::theme
