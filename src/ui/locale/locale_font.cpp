#include "ui/locale/locale_font.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHash>
#include <QStringList>

#include <future>

#include "core/locale/util_locale.h"
#include "platform/font_config.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "ui/theme.h"

namespace ui::locale_font {

namespace {

QString resolved_file(const QString& font_asset_path) {
    return platform::paths::is_asset_path(font_asset_path) ? platform::paths::resolve_asset(font_asset_path)
                                                           : font_asset_path;
}

// The first family in `file`, or empty. QFontDatabase may be used from any thread.
QString register_file(const QString& file) {
    platform::font_config::wait_until_loaded();
    const int id = file.isEmpty() ? -1 : QFontDatabase::addApplicationFont(file);
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    return families.isEmpty() ? QString() : families.first();
}

// Fonts are registered once: registering a file again would add a second copy
// of the same family. Both tables belong to the GUI thread; the worker only
// registers files and hands back their families.
struct Fonts {
    QHash<QString, QString> loaded;  // asset path -> family, empty when it did not load
    std::future<QHash<QString, QString>> loading;
    QStringList being_loaded;
};

Fonts& fonts() {
    static Fonts state;
    return state;
}

void finish_loading(Fonts& state) {
    if (!state.loading.valid())
        return;
    const QHash<QString, QString> done = state.loading.get();
    for (auto it = done.cbegin(); it != done.cend(); ++it)
        state.loaded.insert(it.key(), it.value());
    state.loading = {};
    state.being_loaded.clear();
}

}  // namespace

void start_loading(const QStringList& font_asset_paths) {
    Fonts& state = fonts();
    finish_loading(state);
    QList<QPair<QString, QString>> files;  // asset path, file
    for (const QString& path : font_asset_paths)
        if (!state.loaded.contains(path))
            files.append({path, resolved_file(path)});
    if (files.isEmpty())
        return;
    for (const auto& file : files)
        state.being_loaded.append(file.first);
    state.loading = std::async(std::launch::async, [files] {
        QHash<QString, QString> families;
        for (const auto& [path, file] : files)
            families.insert(path, register_file(file));
        // A font registered leaves Qt's list of the system's fonts to be made
        // again, by the first text laid out: made here, it is ready for the
        // start screen instead of costing its first frame.
        QFontDatabase::families();
        return families;
    });
}

QString font_family(const QString& font_asset_path) {
    Fonts& state = fonts();
    if (state.being_loaded.contains(font_asset_path))
        finish_loading(state);
    auto known = state.loaded.constFind(font_asset_path);
    if (known == state.loaded.constEnd())
        known = state.loaded.insert(font_asset_path, register_file(resolved_file(font_asset_path)));
    if (known->isEmpty())
        platform::log::warning(QStringLiteral("couldn't load the font ") + font_asset_path);
    return known.value();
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
