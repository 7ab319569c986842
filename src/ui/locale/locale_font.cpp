#include "ui/locale/locale_font.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHash>

#include "core/locale/util_locale.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "ui/theme.h"

namespace ui::locale_font {

QString font_family(const QString& font_asset_path) {
    // Registering a file again would add a second copy of the same family.
    static QHash<QString, QString> loaded;
    const auto known = loaded.constFind(font_asset_path);
    if (known != loaded.constEnd())
        return known.value();
    const QString file = platform::paths::is_asset_path(font_asset_path)
                             ? platform::paths::resolve_asset(font_asset_path)
                             : font_asset_path;
    const int id = file.isEmpty() ? -1 : QFontDatabase::addApplicationFont(file);
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    if (families.isEmpty()) {
        platform::log::err(QStringLiteral("WARNING: couldn't load the font ") + font_asset_path);
        return {};
    }
    loaded.insert(font_asset_path, families.first());
    return families.first();
}

void apply_theme_and_font(const QString& locale) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    ui::theme::apply(*app);
    const QString family = font_family(util_locale::get_locale_font(locale));
    use_font_family(family);
}

void use_font_family(const QString& family) {
    QStringList families;
    if (!family.isEmpty())
        families << family;
    else
        families << QApplication::font().family();
    const QString emoji = font_family(EMOJI_FONT);
    if (!emoji.isEmpty() && !families.contains(emoji))
        families << emoji;
    QFont font = QApplication::font();
    // Every widget hears of a new application font, so the same one is not set again.
    if (font.families() == families)
        return;
    font.setFamilies(families);
    QApplication::setFont(font);
}

}  // namespace ui::locale_font
