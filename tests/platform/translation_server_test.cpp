/*
 * Builds small PO catalogues in memory, gives them to a translation server and checks which text
 * comes back for a key, context and locale. The exact locale answers first, then catalogues of the
 * same language in the order they were added; a catalogue without a language can answer too, and
 * the key itself is the last resort. Further tests follow a locale change out to widgets, the
 * signal and Qt's own lookups. One test works on the process-wide server, so it undoes its changes
 * at the end.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/translation_server.h"
#include "support/test_support.h"

namespace {

std::shared_ptr<const platform::PoCatalogue> catalogue(const QByteArray& locale, const QByteArray& body) {
    QByteArray text;
    // A null locale leaves out the header entry, which gives a catalogue without a language. The
    // doubled backslash puts a literal \n escape into the PO text for the parser to decode.
    if (!locale.isNull())
        text = "msgid \"\"\nmsgstr \"Language: " + locale + "\\n\"\n\n";
    auto result = platform::PoCatalogue::parse(text + body);
    // EXPECT records a failure and carries on, so after a failed parse the caller receives a null
    // pointer.
    EXPECT_TRUE(result);
    return result;
}

// Counts the language-change notices a widget gets and rebuilds its text on
// each, the way screens do.
class Caption : public QLabel {
public:
    // Asks the server during construction and keeps a reference, so the server must be created
    // first and outlive the label.
    explicit Caption(platform::TranslationServer& server, QWidget* parent = nullptr) : QLabel(parent), _server(server) {
        setText(_server.translate("Back"));
    }
    int notices = 0;

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::LanguageChange) {
            ++notices;
            // The label holds finished text that does not follow the locale, so it has to be
            // looked up again.
            setText(_server.translate("Back"));
        }
        QLabel::changeEvent(event);
    }

private:
    platform::TranslationServer& _server;
};

}  // namespace

TEST(TranslationServer, AnswersFromTheCatalogueOfTheCurrentLocaleElseTheKey) {
    // A fixed starting locale keeps the result independent of the machine's settings.
    platform::TranslationServer server("C");
    server.add_translation(catalogue("es", "msgid \"Back\"\nmsgstr \"Atrás\"\n"));
    server.add_translation(catalogue("pt_BR", "msgid \"Back\"\nmsgstr \"Voltar\"\n"));
    server.add_translation(catalogue("pt", "msgid \"Back\"\nmsgstr \"Recuar\"\n\nmsgid \"Menu\"\nmsgstr \"Ementa\"\n"));
    server.add_translation(catalogue(QByteArray(), "msgid \"Credits\"\nmsgstr \"(sin idioma)\"\n"));
    // A locale written with a hyphen is the same locale.
    server.add_translation(catalogue("fr-FR", "msgctxt \"button\"\nmsgid \"Back\"\nmsgstr \"Retour\"\n"));

    struct Case {
        const char* locale;
        const char* key;
        const char* context;
        const char* shown;
    };
    // "pt" gives "Recuar" although pt_BR was added earlier, because an exact match beats the
    // order. pt_PT has no catalogue of its own, so there the order decides and pt_BR answers
    // "Voltar". The French entry carries a context, so "Back" without one misses it and comes back
    // as the key.
    const Case cases[] = {
        {"C", "Back", "", "Back"},
        {"es", "Back", "", "Atrás"},
        {"pt_BR", "Back", "", "Voltar"},  // exact locale before the language
        {"pt_BR", "Menu", "", "Ementa"},  // same language fills the gaps
        {"pt", "Back", "", "Recuar"},
        {"pt_PT", "Back", "", "Voltar"},  // same language, in the order added
        {"es", "Credits", "", "(sin idioma)"},
        {"es", "Missing", "", "Missing"},
        {"fr_FR", "Back", "button", "Retour"},
        {"fr_FR", "Back", "", "Back"},
        {"ja", "Back", "", "Back"},
    };
    for (const Case& c : cases) {
        server.set_locale(c.locale);
        EXPECT_EQ(server.translate(QString::fromUtf8(c.key), QString::fromUtf8(c.context)), QString::fromUtf8(c.shown))
            << c.locale << " " << c.key;
    }
    // The catalogue without a language is not listed, and the hyphen stays as it was written even
    // though fr_FR finds that catalogue.
    EXPECT_EQ(server.loaded_locales(), QStringList({"es", "pt_BR", "pt", "fr-FR"}));
}

TEST(TranslationServer, FirstAddedCatalogueWinsAndClearForgetsAll) {
    platform::TranslationServer server("de");
    const auto user = catalogue("de", "msgid \"Back\"\nmsgstr \"Zurück (Spieler)\"\n");
    const auto packaged = catalogue("de", "msgid \"Back\"\nmsgstr \"Zurück\"\n\nmsgid \"Next\"\nmsgstr \"Weiter\"\n");
    // Added first, so its "Back" hides the packaged one, while "Next", which it lacks, still comes
    // from the packaged catalogue.
    server.add_translation(user);
    server.add_translation(packaged);
    server.add_translation(user);  // once is enough
    EXPECT_EQ(server.translations().size(), 2);
    EXPECT_EQ(server.translate("Back"), "Zurück (Spieler)");
    EXPECT_EQ(server.translate("Next"), "Weiter");

    // One removal is enough even after the repeated add, and the packaged text shows through
    // again.
    server.remove_translation(user);
    EXPECT_EQ(server.translate("Back"), "Zurück");

    server.clear();
    EXPECT_TRUE(server.translations().isEmpty());
    EXPECT_EQ(server.translate("Next"), "Next");
    // Clearing drops the catalogues but keeps the chosen locale.
    EXPECT_EQ(server.locale(), "de");

    // Taken while the server is empty, yet it finds a catalogue added afterwards: the function
    // looks things up at call time and holds no snapshot.
    const auto translate = server.translate_function();
    server.add_translation(packaged);
    EXPECT_EQ(translate("Next", QString()), "Weiter");
}

TEST(TranslationServer, StartsWithTheSystemLocale) {
    platform::TranslationServer server("fr_FR");
    // The name passed in is kept as it is, with no catalogue needed for it.
    EXPECT_EQ(server.locale(), "fr_FR");
    EXPECT_EQ(platform::TranslationServer(QLocale::system().name()).locale(), QLocale::system().name());
}

TEST(TranslationServer, LocaleChangeReachesEveryWidgetAndTheSignal) {
    platform::TranslationServer server("en");
    server.add_translation(catalogue("it", "msgid \"Back\"\nmsgstr \"Indietro\"\n"));

    QWidget shown_window;
    auto* layout = new QVBoxLayout(&shown_window);
    auto* child = new Caption(server);
    // The layout makes the label a child of the window, which then owns it; the second label
    // stands alone as its own top-level widget.
    layout->addWidget(child);
    shown_window.show();
    Caption hidden_window(server);  // never shown: no native window behind it

    QSignalSpy spy(&server, &platform::TranslationServer::locale_changed);
    server.set_locale("it");
    // The signal has been emitted by the time set_locale returns, whereas the widget notices below
    // are given time to arrive through the event loop.
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "it");
    EXPECT_TRUE(QTest::qWaitFor([&] { return child->notices == 1; }, 2000)) << child->notices;
    EXPECT_TRUE(QTest::qWaitFor([&] { return hidden_window.notices == 1; }, 2000)) << hidden_window.notices;
    EXPECT_EQ(child->text(), "Indietro");
    EXPECT_EQ(hidden_window.text(), "Indietro");

    // The same locale again still tells everyone: the catalogues may have been
    // reloaded in between.
    server.set_locale("it");
    EXPECT_EQ(spy.size(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return child->notices == 2; }, 2000)) << child->notices;
    EXPECT_TRUE(QTest::qWaitFor([&] { return hidden_window.notices == 2; }, 2000)) << hidden_window.notices;
    // One notice per change, not one per catalogue or per window.
    QTest::qWait(20);
    EXPECT_EQ(child->notices, 2);
    EXPECT_EQ(hidden_window.notices, 2);

    // Qt's own lookups reach the catalogues too.
    EXPECT_EQ(QCoreApplication::translate("QPushButton", "Back"), "Indietro");
    EXPECT_EQ(QCoreApplication::translate("QPushButton", "Other"), "Other");
}

TEST(TranslationServer, DisplayNamesComeFromQtsLocaleData) {
    struct Case {
        const char* code;
        const char* locale_name;
        const char* language_name;
    };
    // The language name leaves out script and territory, a hyphen is accepted as separator, and an
    // unknown code such as "qqq" is returned as it stands.
    const Case cases[] = {
        {"pt_BR", "Portuguese (Brazil)", "Portuguese"},
        {"de", "German", "German"},
        {"fr", "French", "French"},
        {"zh_CN", "Chinese (China)", "Chinese"},
        {"es-MX", "Spanish (Mexico)", "Spanish"},
        {"zh_Hans_CN", "Chinese (Simplified Han, China)", "Chinese"},
        {"qqq", "qqq", "qqq"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::TranslationServer::locale_name(c.code), QString::fromUtf8(c.locale_name)) << c.code;
        EXPECT_EQ(platform::TranslationServer::language_name(c.code), QString::fromUtf8(c.language_name)) << c.code;
    }
}

TEST(TranslationServer, ProcessWideInstanceServesTheShortForm) {
    auto& server = platform::TranslationServer::instance();
    EXPECT_EQ(&server, &platform::TranslationServer::instance());
    // This server is shared by the whole process, so its locale is saved here and restored below.
    const QString previous = server.locale();
    const auto added = catalogue("tr", "msgctxt \"chat\"\nmsgid \"Reply\"\nmsgstr \"Yanıtla\"\n");
    server.add_translation(added);
    server.set_locale("tr");
    EXPECT_EQ(platform::tr_ctx("Reply", "chat"), "Yanıtla");
    // The entry exists only under the "chat" context, so without one the key comes back.
    EXPECT_EQ(platform::tr_ctx("Reply"), "Reply");
    server.remove_translation(added);
    server.set_locale(previous);
    // With the catalogue removed the short form falls back to the key, which shows that nothing of
    // this test is left behind.
    EXPECT_EQ(platform::tr_ctx("Reply", "chat"), "Reply");
}
