/*
 * Decides which language the game runs in and fills the translation server with that language's
 * catalogues. The locale, stored or the server's own, is checked against the offered list and
 * handed to load_translation_files, which empties the server and then sends one Scanner through
 * the player's folder and another through the packaged one. The callers make the locale current
 * only after that. The overloads without a server forward to the process-wide one. The remaining
 * functions turn a locale code into names or a font by table lookup, with a fallback for codes the
 * tables lack.
 */
#include "core/locale/util_locale.h"

#include "platform/log.h"
#include "platform/paths.h"
#include "platform/po_catalogue.h"
#include "platform/translation_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

namespace util_locale {

// Codes are compared as exact text, here and in the tables below. A code without an entry in the
// name tables gets its names from the fallbacks in get_locale_display_name and
// get_locale_native_name. Like the other tables, this one is built at program start, so the
// initializer of a global in another source file must not read it.
const QStringList AVAILABLE_LOCALES = {
    QStringLiteral("en"), QStringLiteral("ru"), QStringLiteral("pt_BR"), QStringLiteral("es"), QStringLiteral("zh_CN"),
    QStringLiteral("fr"), QStringLiteral("ja"), QStringLiteral("it"),    QStringLiteral("tr"),
};

const QHash<QString, QString> LOCALE_TO_NAME = {
    {QStringLiteral("en"), QStringLiteral("English")},
    {QStringLiteral("ru"), QStringLiteral("Russian")},
    {QStringLiteral("pt_BR"), QStringLiteral("Portuguese (Brazil)")},
    {QStringLiteral("es"), QStringLiteral("Spanish")},
    {QStringLiteral("zh_CN"), QStringLiteral("Chinese (Simplified)")},
    {QStringLiteral("fr"), QStringLiteral("French")},
    {QStringLiteral("ja"), QStringLiteral("Japanese")},
    {QStringLiteral("it"), QStringLiteral("Italian")},
    {QStringLiteral("tr"), QStringLiteral("Turkish")},
};

const QHash<QString, QString> LOCALE_TO_NATIVE_NAME = {
    {QStringLiteral("en"), QStringLiteral("English")},
    {QStringLiteral("ru"), QStringLiteral("Русский")},
    {QStringLiteral("pt_BR"), QStringLiteral("Português (Brasil)")},
    {QStringLiteral("es"), QStringLiteral("Español")},
    {QStringLiteral("zh_CN"), QStringLiteral("简体中文")},
    {QStringLiteral("fr"), QStringLiteral("Français")},
    {QStringLiteral("ja"), QStringLiteral("日本語")},
    {QStringLiteral("it"), QStringLiteral("Italiano")},
    {QStringLiteral("tr"), QStringLiteral("Türkçe")},
};

// Only languages that need another font than DEFAULT_FONT have an entry.
const QHash<QString, QString> LOCALE_TO_FONT = {
    {QStringLiteral("ja"), QStringLiteral("asset://assets/fonts/ipaexg.ttf")},
    // The default font has no Han characters, so Chinese would show boxes.
    {QStringLiteral("zh_CN"), QStringLiteral("asset://assets/fonts/wqy-microhei.ttc")},
};

const QString DEFAULT_FONT = QStringLiteral("asset://assets/fonts/DejaVuSans.ttf");

namespace {

enum class Mode { User, Packaged };

// The empty path is refused first because QDir takes it as the working directory, which would then
// pass both tests.
bool can_open(const QString& dir_path) {
    if (dir_path.isEmpty())
        return false;
    const QDir dir(dir_path);
    return dir.exists() && dir.isReadable();
}

QString custom_translations_path() {
    return platform::paths::user_path(QLatin1String(CUSTOM_TRANSLATIONS_DIR));
}

// One walk through a folder tree for one locale. It keeps only a reference to the server, so the
// server must outlive it, and its record of visited folders lasts as long as the object: each walk
// starts with a new Scanner.
class Scanner {
public:
    Scanner(const QString& locale, Mode mode, platform::TranslationServer& server)
        : _locale(locale), _mode(mode), _server(server) {}

    // `shown` is how the folder is named in log lines: a filesystem path for
    // the player's folder, a full asset path for packaged content.
    void scan(const QString& dir_path, const QString& shown) {
        // The recursion comes through here too, so an unreadable subfolder is passed over and the
        // walk goes on with its neighbours.
        if (!can_open(dir_path))
            return;
        // A folder linked into itself must not make the walk endless.
        const QString canonical = QFileInfo(dir_path).canonicalFilePath();
        // The canonical path has its links resolved, so two routes to one folder give the same
        // text. If a/b links back to a, the second visit to a ends here; a folder linked from two
        // places is likewise read once.
        if (_visited.contains(canonical))
            return;
        _visited.insert(canonical);

        // Unsorted leaves the order to the file system, so nothing may depend on which of two
        // matching catalogues is added first. Hidden entries are not listed, as QDir::Hidden is
        // not asked for.
        const QFileInfoList entries =
            QDir(dir_path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QFileInfo& entry : entries) {
            const QString entry_shown = shown + QLatin1Char('/') + entry.fileName();
            // isDir() follows links, so linked folders are walked as well.
            if (entry.isDir()) {
                scan(entry.filePath(), entry_shown);
                continue;
            }
            if (entry.fileName().endsWith(QLatin1String(".po")))
                consider(entry, entry_shown);
        }
    }

private:
    void consider(const QFileInfo& file, const QString& shown) {
        // The player may name a file freely, so the catalogue's own locale decides, and each .po
        // file has to be parsed to learn it. Packaged files are chosen by name below, which spares
        // parsing the other languages.
        if (_mode == Mode::User) {
            // A player's own file that is no catalogue is skipped quietly.
            const auto catalogue = platform::PoCatalogue::load(file.filePath());
            if (!catalogue || catalogue->locale() != _locale)
                return;
            _server.add_translation(catalogue);
            platform::log::info(QStringLiteral("language selector loaded file (internal locale match): ") + shown);
            return;
        }
        // For "pt_BR" the file "game_pt_BR.po" passes and "game_es.po" does not.
        if (!file.fileName().endsWith(_locale + QStringLiteral(".po")))
            return;
        QString error;
        const auto catalogue = platform::PoCatalogue::load(file.filePath(), &error);
        if (!catalogue) {
            // A packaged catalogue that does not load is a packaging fault,
            // and players of a release build must be able to report it.
            platform::log::error(QStringLiteral("translation file not loaded: ") + error);
            return;
        }
        _server.add_translation(catalogue);
        platform::log::info(QStringLiteral("language selector loaded file (filename match): ") + shown);
    }

    const QString _locale;
    const Mode _mode;
    platform::TranslationServer& _server;
    QSet<QString> _visited;
};

}  // namespace

QString get_current_locale_checked(const StoredLocale& user_locale) {
    return get_current_locale_checked(user_locale, platform::TranslationServer::instance());
}

QString get_current_locale_checked(const StoredLocale& user_locale, const platform::TranslationServer& server) {
    // The server is asked only when no choice is stored. The check then wants the exact code: a
    // system locale "fr_FR" is not the built-in "fr", so it becomes "en" unless a player's
    // catalogue carries "fr_FR" itself.
    const QString locale = user_locale ? *user_locale : server.locale();
    return get_available_locales().contains(locale) ? locale : QStringLiteral("en");
}

void check_and_load_current_locale(const StoredLocale& user_locale) {
    check_and_load_current_locale(user_locale, platform::TranslationServer::instance());
}

void check_and_load_current_locale(const StoredLocale& user_locale, platform::TranslationServer& server) {
    const QString locale = get_current_locale_checked(user_locale, server);
    // Loading comes before set_locale, so the server already holds the new catalogues when the
    // locale becomes current.
    load_translation_files(locale, server);
    server.set_locale(locale);
}

void load_translation_files(const QString& locale) {
    load_translation_files(locale, platform::TranslationServer::instance());
}

void load_translation_files(const QString& locale, platform::TranslationServer& server) {
    QElapsedTimer timer;
    timer.start();
    // Without this the catalogues of the previous language would stay beside the new ones.
    server.clear();
    platform::log::info(QStringLiteral("cleared loaded translations"));

    const QString custom = custom_translations_path();
    if (can_open(custom)) {
        Scanner(locale, Mode::User, server).scan(custom, QFileInfo(custom).absoluteFilePath());
        platform::log::info(QStringLiteral("scanned custom translations directory"));
    }

    const QString packaged_asset = platform::paths::asset(QLatin1String(LOCALIZATION_EXPORT_DIR));
    const QString packaged = platform::paths::resolve_asset(packaged_asset);
    // The player's catalogues are already in the server at this point and stay there; only the
    // packaged ones are missing after this return.
    if (!can_open(packaged)) {
        platform::log::error(QStringLiteral("Failed to access localization directory"));
        return;
    }
    Scanner(locale, Mode::Packaged, server).scan(packaged, packaged_asset);

    // The integer division drops everything below a microsecond, so the log shows at most three
    // decimals: 12345678 ns become 12345 and then 12.345 ms.
    const double milliseconds = static_cast<double>(timer.nsecsElapsed() / 1000) / 1000.0;
    platform::log::info(QStringLiteral("loaded locale ") + locale + QStringLiteral(" in ") +
                        QString::number(milliseconds) + QStringLiteral("ms"));
}

QStringList get_available_locales() {
    QStringList locales = AVAILABLE_LOCALES;
    const QString custom = custom_translations_path();
    if (!can_open(custom))
        return locales;
    // Sorting by name keeps the added languages in the same order from call to call. Each file is
    // parsed anew, so the cost of a call grows with the player's folder.
    const QFileInfoList files = QDir(custom).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        if (!file.fileName().endsWith(QLatin1String(".po")))
            continue;
        const auto catalogue = platform::PoCatalogue::load(file.filePath());
        // Files that do not load or name no locale offer nothing. The list already holds the
        // built-in codes and those added so far, so a second "de" catalogue, or one for "ru", adds
        // no entry.
        if (catalogue && !catalogue->locale().isEmpty() && !locales.contains(catalogue->locale()))
            locales.append(catalogue->locale());
    }
    return locales;
}

QString get_locale_display_name(const QString& locale) {
    const auto named = LOCALE_TO_NAME.constFind(locale);
    return named != LOCALE_TO_NAME.constEnd() ? named.value() : platform::TranslationServer::locale_name(locale);
}

QString get_locale_native_name(const QString& locale) {
    const auto named = LOCALE_TO_NATIVE_NAME.constFind(locale);
    if (named != LOCALE_TO_NATIVE_NAME.constEnd())
        return named.value();
    const QLocale parsed(locale);
    // Qt answers with the "C" locale for a code it does not know.
    if (parsed.language() == QLocale::C || parsed.language() == QLocale::AnyLanguage)
        return {};
    // Qt gives some names in lower case, as the language itself writes them; "svenska" becomes
    // "Svenska" to match the table's entries.
    QString native = parsed.nativeLanguageName();
    if (!native.isEmpty())
        native[0] = native[0].toUpper();
    return native;
}

QString get_locale_picker_text(const QString& locale) {
    const QString english = get_locale_display_name(locale);
    const QString native = get_locale_native_name(locale);
    // An empty own name would leave a dangling dash after the English one.
    if (native.isEmpty() || native == english)
        return english;
    return english + QStringLiteral(" \u2014 ") + native;
}

QString get_locale_font(const QString& locale) {
    return LOCALE_TO_FONT.value(locale, DEFAULT_FONT);
}

void apply_picked_locale(const QString& locale, const std::function<void(const QString&)>& store_user_locale) {
    apply_picked_locale(locale, store_user_locale, platform::TranslationServer::instance());
}

// The locale is taken as it is, without the check of get_current_locale_checked, so callers should
// pass a code from get_available_locales.
void apply_picked_locale(const QString& locale, const std::function<void(const QString&)>& store_user_locale,
                         platform::TranslationServer& server) {
    platform::log::info(QStringLiteral("user set locale to ") + locale);
    // The choice is stored before loading, so it is kept even when the packaged folder cannot be
    // opened. An empty function means nothing is stored.
    if (store_user_locale)
        store_user_locale(locale);
    load_translation_files(locale, server);
    server.set_locale(locale);
}

}  // namespace util_locale
