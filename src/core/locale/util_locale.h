#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace platform {
class TranslationServer;
}

// The offered languages and the loading of their catalogues. The player's
// stored choice (the persistent global `user_locale`) comes in as a value,
// absent until a language has been picked, so this file does not depend on the
// globals' store; the functions act on the process-wide translation server
// unless a test passes its own.
namespace util_locale {

// The built-in locales in the order the picker shows them.
extern const QStringList AVAILABLE_LOCALES;
extern const QHash<QString, QString> LOCALE_TO_NAME;
// Each built-in language's name in that language, shown beside the English
// one so that a player who reads no English finds their language.
extern const QHash<QString, QString> LOCALE_TO_NATIVE_NAME;
// Full asset paths of packaged fonts.
extern const QHash<QString, QString> LOCALE_TO_FONT;
extern const QString DEFAULT_FONT;

// Folder under the user data root where players drop their own catalogues.
inline constexpr auto CUSTOM_TRANSLATIONS_DIR = "custom_translations";
// Folder under the asset root with the packaged catalogues.
inline constexpr auto LOCALIZATION_EXPORT_DIR = "assets/localization_export";

using StoredLocale = std::optional<QString>;

// The server's locale (the system's until one is set), replaced by the stored
// choice if there is one; anything not offered by exactly that code is "en".
QString get_current_locale_checked(const StoredLocale& user_locale);
QString get_current_locale_checked(const StoredLocale& user_locale, const platform::TranslationServer& server);

// Loads the catalogues of the checked locale and makes it current. Does not
// store the choice.
void check_and_load_current_locale(const StoredLocale& user_locale);
void check_and_load_current_locale(const StoredLocale& user_locale, platform::TranslationServer& server);

// Replaces every loaded catalogue by those of `locale`: the player's
// catalogues (any depth) whose own locale is exactly `locale`, then the
// packaged ones whose file name ends with `locale` + ".po".
void load_translation_files(const QString& locale);
void load_translation_files(const QString& locale, platform::TranslationServer& server);

// The built-in locales, then the own locales of the player's catalogues
// directly in the custom folder, each once; read anew on every call.
QStringList get_available_locales();

// What the picker shows for a code: its LOCALE_TO_NAME entry, else Qt's name.
QString get_locale_display_name(const QString& locale);
// A language's own name: its LOCALE_TO_NATIVE_NAME entry, else Qt's native
// name of the language (empty when Qt knows none).
QString get_locale_native_name(const QString& locale);
// A picker button's text: the display name, then " — " and the own name
// when that differs ("Japanese — 日本語", but "English").
QString get_locale_picker_text(const QString& locale);
// The theme font of a locale: its LOCALE_TO_FONT entry, else DEFAULT_FONT.
QString get_locale_font(const QString& locale);

// The model side of the picker's choice: logs it, stores it through
// `store_user_locale` (which saves the global at once), reloads the catalogues
// and makes the locale current. The screen then resets the theme font.
void apply_picked_locale(const QString& locale, const std::function<void(const QString&)>& store_user_locale);
void apply_picked_locale(const QString& locale, const std::function<void(const QString&)>& store_user_locale,
                         platform::TranslationServer& server);

}  // namespace util_locale
