/*
 * Tests how the game picks its interface language and which gettext catalogues it loads for it.
 * The tests build temporary user and asset roots, put small .po files in them where a case needs
 * some, then run util_locale against a fresh TranslationServer and read the outcome from the
 * server, its signal and the captured log. Players' catalogues count by the Language header inside
 * them, packaged ones by the end of their file name. Loading clears the server, reads the players'
 * folder and then the packaged one.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>

#include "core/locale/util_locale.h"
#include "platform/atomic_file.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/translation_server.h"
#include "support/test_support.h"

namespace {

using platform::log::Stream;

// Builds a one-message catalogue. The header entry with the empty msgid carries the locale, so an
// empty locale leaves that entry out and gives a file that parses but names no language.
QByteArray catalogue_text(const QByteArray& locale, const QByteArray& back) {
    QByteArray text;
    if (!locale.isEmpty())
        text = "msgid \"\"\nmsgstr \"Language: " + locale + "\\n\"\n\n";
    return text + "msgid \"Back\"\nmsgstr \"" + back + "\"\n";
}

// A user data root and an asset root of their own, with catalogues written
// into custom_translations and assets/localization_export.
class LocaleFiles {
public:
    // The packaged folder has to exist even when a test puts nothing in it, because loading
    // reports an error when it is absent. The custom folder is not created here; loading accepts
    // its absence silently.
    LocaleFiles() { QDir().mkpath(packaged_dir()); }

    QString custom(const QString& relative) const { return _user.path("custom_translations/" + relative); }
    QString packaged_dir() const { return _assets.path("assets/localization_export"); }
    void write_custom(const QString& relative, const QByteArray& text) const {
        _user.write("custom_translations/" + relative, text);
    }
    void write_packaged(const QString& relative, const QByteArray& text) const {
        platform::write_file_atomic(packaged_dir() + "/" + relative, text);
    }
    void remove_packaged_dir() const { QDir(packaged_dir()).removeRecursively(); }

private:
    test::TempUserData _user;
    test::TempAssetRoot _assets;
};

const QStringList kBuiltIn = {"en", "ru", "pt_BR", "es", "zh_CN", "fr", "ja", "it", "tr"};

}  // namespace

TEST(UtilLocale, CheckedLocaleOnlyTakesOfferedCodesExactly) {
    LocaleFiles files;
    struct Case {
        const char* system;
        std::optional<QString> stored;
        const char* expected;
    };
    // A stored choice outranks the system locale even when it is unusable: with system it and
    // stored de the answer is en, not it, and an empty stored text behaves the same. The system
    // locale counts only when nothing is stored. Codes are compared with case, so PT_br does not
    // match pt_BR, and fr_FR is not shortened to fr.
    const Case cases[] = {
        {"fr_FR", std::nullopt, "en"},  // only exact codes count
        {"it", std::nullopt, "it"},    {"C", std::nullopt, "en"},      {"fr_FR", QString("pt_BR"), "pt_BR"},
        {"it", QString("de"), "en"},  // its catalogue is gone
        {"it", QString(""), "en"},     {"ja", QString("PT_br"), "en"},
    };
    for (const Case& c : cases) {
        platform::TranslationServer server(c.system);
        EXPECT_EQ(util_locale::get_current_locale_checked(c.stored, server), QString(c.expected))
            << c.system << " / " << c.stored.value_or("(none)").toStdString();
    }
}

TEST(UtilLocale, PlayersCataloguesAddTheirLocalesAfterTheBuiltInOnes) {
    LocaleFiles files;
    EXPECT_EQ(util_locale::get_available_locales(), kBuiltIn);

    // Two files for de must yield one entry. The later ones probe what keeps a file out of the
    // list: a locale that is already built in, no Language header, a msgid without msgstr, an
    // ending in capitals, a leading dot and a subfolder.
    files.write_custom("german.po", catalogue_text("de", "Zurück"));
    files.write_custom("also_german.po", catalogue_text("de", "Zurück!"));
    files.write_custom("breton.po", catalogue_text("br", "Distreiñ"));
    files.write_custom("french_again.po", catalogue_text("fr", "Retour"));
    files.write_custom("no_header.po", catalogue_text("", "?"));
    files.write_custom("damaged.po", "msgid \"Back\"\n");
    files.write_custom("welsh.PO", catalogue_text("cy", "Yn ôl"));
    files.write_custom(".hidden.po", catalogue_text("eo", "Reen"));
    files.write_custom("nested/swedish.po", catalogue_text("sv", "Tillbaka"));
    // Of nine files two codes remain. de stands before br, so the added codes are not sorted by
    // code; also_german.po comes before breton.po, which fits the order of the file names.
    EXPECT_EQ(util_locale::get_available_locales(), kBuiltIn + QStringList({"de", "br"}));

    platform::TranslationServer server("de");
    EXPECT_EQ(util_locale::get_current_locale_checked(std::nullopt, server), "de");
    // The user's catalogue in a subfolder is not offered, so its code is not kept.
    EXPECT_EQ(util_locale::get_current_locale_checked(QString("sv"), server), "en");
}

TEST(UtilLocale, ABrokenPackagedCatalogueIsAnErrorInEveryBuild) {
    for (const bool dev : {false, true}) {
        test::DevBuild build(dev);
        LocaleFiles files;
        // The last msgstr is cut off inside its quotes. The Back entry before it is complete, yet
        // the whole catalogue is expected to be dropped, not loaded up to the damage.
        files.write_packaged("game_de.po", catalogue_text("de", "Zurück") + "\nmsgid \"Menu\"\nmsgstr \"Men");
        platform::TranslationServer server("en");
        platform::log::Capture log;
        util_locale::load_translation_files("de", server);
        const QStringList errors = log.texts(Stream::Err);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.first().startsWith("ERROR: translation file not loaded: "));
        EXPECT_TRUE(errors.first().contains("game_de.po: line ")) << errors.first().toStdString();
        EXPECT_TRUE(server.translations().isEmpty());
    }
}

// For de four files qualify: german.po and nested/deeper/german_more.po by their header,
// game_de.po and sub/extra_de.po by their ending. Subfolders are searched here, although
// catalogues in them add no code to the offered list. game_de.po.bak fails the ending test in
// spite of its German header.
TEST(UtilLocale, LoadingTakesPlayersCataloguesByContentAndPackagedOnesByName) {
    LocaleFiles files;
    files.write_custom("german.po", catalogue_text("de", "Zurück (Spieler)"));
    files.write_custom("nested/deeper/german_more.po",
                       catalogue_text("de", "tief") + "\nmsgid \"Next\"\nmsgstr \"Weiter (tief)\"\n");
    files.write_custom("misnamed_es.po", catalogue_text("fr", "Retour"));
    files.write_custom("damaged.po", "msgid \"Back\"\n");
    files.write_packaged("game_de.po", catalogue_text("de", "Zurück") + "\nmsgid \"Menu\"\nmsgstr \"Menü\"\n");
    files.write_packaged("sub/extra_de.po", catalogue_text("de", "Zurück (extra)"));
    files.write_packaged("game_fr.po", catalogue_text("fr", "Retour (jeu)"));
    files.write_packaged("game_de.po.bak", catalogue_text("de", "alt"));

    platform::TranslationServer server("en");
    platform::log::Capture log;
    util_locale::load_translation_files("de", server);
    server.set_locale("de");

    const QStringList out = log.texts(Stream::Out);
    ASSERT_GE(out.size(), 4);
    EXPECT_EQ(out.first(), "INFO: cleared loaded translations");
    EXPECT_TRUE(
        out.contains("INFO: language selector loaded file (internal locale match): " + files.custom("german.po")));
    EXPECT_TRUE(out.contains("INFO: language selector loaded file (internal locale match): " +
                             files.custom("nested/deeper/german_more.po")));
    EXPECT_TRUE(
        out.contains("INFO: language selector loaded file (filename match): "
                     "asset://assets/localization_export/game_de.po"));
    EXPECT_TRUE(
        out.contains("INFO: language selector loaded file (filename match): "
                     "asset://assets/localization_export/sub/extra_de.po"));
    EXPECT_EQ(out.filter("loaded file").size(), 4);
    // The players' folder is done before the packaged one.
    EXPECT_LT(out.indexOf("INFO: scanned custom translations directory"),
              out.indexOf(QRegularExpression("^INFO: language selector loaded file \\(filename match\\): .*")));
    EXPECT_TRUE(out.last().startsWith("INFO: loaded locale de in "));
    EXPECT_TRUE(out.last().endsWith("ms"));
    bool is_number = false;
    // The start of the line up to and including the space after "in" is 26 characters long, so
    // mid(26) begins at the time and chopped(2) takes off the unit. A line ending in 3.5ms leaves
    // 3.5.
    out.last().mid(26).chopped(2).toDouble(&is_number);
    EXPECT_TRUE(is_number) << out.last().toStdString();
    EXPECT_TRUE(log.texts(Stream::Err).isEmpty());

    EXPECT_EQ(server.translations().size(), 4);
    EXPECT_EQ(server.translate("Next"), "Weiter (tief)");
    EXPECT_EQ(server.translate("Menu"), "Menü");
    // A player's catalogue answers before the packaged one of the same locale.
    EXPECT_NE(server.translate("Back"), "Zurück");
    EXPECT_NE(server.translate("Back"), "Zurück (extra)");

    // A catalogue that says it is French is loaded for French whatever its name.
    util_locale::load_translation_files("fr", server);
    server.set_locale("fr");
    // The four German catalogues are gone and two French ones are in: misnamed_es.po by its header
    // and game_fr.po by its name. Retour without (jeu) shows again that the player's file answers
    // first.
    EXPECT_EQ(server.translations().size(), 2);
    EXPECT_EQ(server.translate("Back"), "Retour");
}

TEST(UtilLocale, PackagedMatchingIsAPlainEndingTest) {
    LocaleFiles files;
    // hires.po ends in es.po just as game_es.po does, so it is loaded for es though it has no
    // header and no separator before the code. game_ES.po differs in case and stays out, which
    // leaves two.
    files.write_packaged("hires.po", catalogue_text("", "hi-res"));
    files.write_packaged("game_es.po", catalogue_text("es", "Atrás"));
    files.write_packaged("game_ES.po", catalogue_text("es", "no"));
    platform::TranslationServer server("en");
    platform::log::Capture log;
    util_locale::load_translation_files("es", server);
    EXPECT_EQ(server.translations().size(), 2);
    EXPECT_EQ(log.texts(Stream::Out).filter("(filename match)").size(), 2);
}

TEST(UtilLocale, MissingFoldersAreHandled) {
    LocaleFiles files;
    files.write_packaged("game_it.po", catalogue_text("it", "Indietro"));
    platform::TranslationServer server("en");
    // Put in by hand so that the load has something foreign to clear; loaded_locales would still
    // hold ja otherwise.
    server.add_translation(platform::PoCatalogue::parse(catalogue_text("ja", "戻る")));
    {
        // No custom folder: silent.
        platform::log::Capture log;
        util_locale::load_translation_files("it", server);
        EXPECT_EQ(log.texts().size(), 3);
        EXPECT_FALSE(log.contains("scanned custom translations directory"));
        EXPECT_EQ(server.loaded_locales(), QStringList({"it"}));
    }
    files.write_custom("italiano.po", catalogue_text("it", "Indietro!"));
    // Losing the packaged folder is an error but does not undo what came before it: italiano.po
    // was read first and stays on the server, while the closing "loaded locale" line is not
    // written.
    files.remove_packaged_dir();
    platform::log::Capture log;
    util_locale::load_translation_files("it", server);
    EXPECT_EQ(log.texts(Stream::Err), QStringList({"ERROR: Failed to access localization directory"}));
    EXPECT_FALSE(log.contains("INFO: loaded locale"));
    ASSERT_EQ(server.translations().size(), 1);
    EXPECT_EQ(server.translations().first()->file_path(), files.custom("italiano.po"));
}

TEST(UtilLocale, CheckAndLoadSetsTheLocaleAndTellsTheScreens) {
    LocaleFiles files;
    files.write_packaged("game_ja.po", catalogue_text("ja", "戻る"));
    platform::TranslationServer server("fr_FR");
    QSignalSpy changed(&server, &platform::TranslationServer::locale_changed);
    util_locale::check_and_load_current_locale(QString("ja"), server);
    EXPECT_EQ(server.locale(), "ja");
    EXPECT_EQ(server.translate("Back"), "戻る");
    ASSERT_EQ(changed.size(), 1);

    util_locale::check_and_load_current_locale(std::nullopt, server);
    EXPECT_EQ(server.locale(), "ja");  // the current locale is offered, so it stays

    platform::TranslationServer fresh("fr_FR");
    util_locale::check_and_load_current_locale(std::nullopt, fresh);
    EXPECT_EQ(fresh.locale(), "en");
    EXPECT_TRUE(fresh.translations().isEmpty());
}

TEST(UtilLocale, PickingALanguageStoresItAndReloadsEvenWhenUnchanged) {
    LocaleFiles files;
    files.write_packaged("game_tr.po", catalogue_text("tr", "Geri"));
    platform::TranslationServer server("tr");
    QStringList stored;
    QSignalSpy changed(&server, &platform::TranslationServer::locale_changed);
    platform::log::Capture log;
    // The server starts on tr, so neither round changes the language. Both must still store the
    // choice, emit locale_changed and reload. Clearing before each load keeps the count at one
    // catalogue, not two.
    for (int i = 0; i < 2; ++i)
        util_locale::apply_picked_locale(
            "tr", [&](const QString& locale) { stored.append(locale); }, server);
    EXPECT_EQ(stored, QStringList({"tr", "tr"}));
    EXPECT_EQ(changed.size(), 2);
    EXPECT_EQ(log.texts(Stream::Out).filter("INFO: user set locale to tr").size(), 2);
    EXPECT_EQ(log.texts(Stream::Out).filter("INFO: cleared loaded translations").size(), 2);
    EXPECT_EQ(server.translations().size(), 1);
    EXPECT_EQ(server.translate("Back"), "Geri");
}

TEST(UtilLocale, NamesAndFonts) {
    struct Case {
        const char* code;
        const char* name;
    };
    const Case cases[] = {
        {"pt_BR", "Portuguese (Brazil)"}, {"zh_CN", "Chinese (Simplified)"}, {"tr", "Turkish"}, {"de", "German"},
        {"de_AT", "German (Austria)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(util_locale::get_locale_display_name(c.code), QString(c.name)) << c.code;
    // The picker joins the English name and the language's own name with a dash. English would
    // repeat itself and shows one name; a code unknown to Qt, such as qq, has no own name and gets
    // the display name alone.
    EXPECT_EQ(util_locale::get_locale_picker_text("en"), "English");
    EXPECT_EQ(util_locale::get_locale_picker_text("ja"), QString::fromUtf8("Japanese — 日本語"));
    EXPECT_EQ(util_locale::get_locale_picker_text("de"), QString::fromUtf8("German — Deutsch"));
    EXPECT_EQ(util_locale::get_locale_picker_text("qq"), util_locale::get_locale_display_name("qq"))
        << "no own name for a code Qt does not know";
    EXPECT_EQ(util_locale::get_locale_font("ja"), util_locale::LOCALE_TO_FONT.value("ja"));
    EXPECT_NE(util_locale::get_locale_font("zh_CN"), util_locale::DEFAULT_FONT);
    EXPECT_NE(util_locale::get_locale_font("ja"), util_locale::DEFAULT_FONT);
    EXPECT_EQ(util_locale::get_locale_font("en"), util_locale::DEFAULT_FONT);
    EXPECT_EQ(util_locale::get_locale_font("de"), util_locale::DEFAULT_FONT);
    EXPECT_EQ(util_locale::AVAILABLE_LOCALES, kBuiltIn);
}
