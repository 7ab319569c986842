/*
 * Checks that PO translation files are read into a catalogue that answers by text and context, and
 * that damaged ones are refused with a useful error. One tricky fixture is read twice, as stored
 * and with other line ends, and expect_tricky holds the answers for both. The remaining tests
 * write small catalogues inline. A failed parse or load gives an empty result and puts its reason
 * in the error string.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "platform/po_catalogue.h"
#include "support/test_support.h"

namespace {

QByteArray fixture_bytes(const QString& name) {
    QFile file(test::fixture(name));
    // A failed open is reported and the function returns an empty text; ASSERT_TRUE cannot be used
    // here because it returns without a value.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

struct Lookup {
    // Keys and results are in their unescaped form, with real line breaks, tabs and quotes.
    const char* key;
    const char* context;
    const char* expected;  // nullptr: the catalogue has no translation
};

// What the tricky catalogue must answer, with or without CRLF line ends.
const Lookup kTrickyLookups[] = {
    {"Hello \"world\"\n", "", "Bonjour \"monde\"\n"},
    {"multi line", "", "plusieurs lignes\t\\"},
    {"Open", "menu", "Ouvrir (menu)"},
    {"Open", "", "Ouvrir"},
    {"Open", "toolbar", nullptr},
    {"Fuzzy", "", nullptr},
    {"Fuzzy %d", "", nullptr},
    {"One apple", "", "Une pomme"},
    {"%d apples", "", nullptr},
    {"Untranslated", "", nullptr},
    {"Gone", "", nullptr},
    {"Gone too", "", nullptr},
    {"After obsolete", "", "Après"},
    {"Café", "", "Kaffee ☕"},
    {"AB", "", "octal and hex"},
    {"", "", nullptr},
};

void expect_tricky(const platform::PoCatalogue& catalogue) {
    EXPECT_EQ(catalogue.locale(), "fr");
    EXPECT_EQ(catalogue.header_field("Plural-Forms"), "nplurals=2; plural=(n > 1);");
    // A context is part of the key: "Open" under "toolbar" finds nothing and does not fall back to
    // the entry without context. A plural entry answers to its singular text only, with the first
    // form. The empty key finds nothing although the header is stored under it in the file.
    for (const Lookup& c : kTrickyLookups) {
        const QString found = catalogue.lookup(QString::fromUtf8(c.key), QString::fromUtf8(c.context));
        // A missing translation is a null string, which an empty string would not satisfy.
        if (c.expected)
            EXPECT_EQ(found, QString::fromUtf8(c.expected)) << c.key << " / " << c.context;
        else
            EXPECT_TRUE(found.isNull()) << c.key << " / " << c.context << " gave " << found.toStdString();
    }
    // Eight is the number of lookups above that have a translation, so fuzzy, untranslated and
    // obsolete entries and the header are not counted.
    EXPECT_EQ(catalogue.size(), 8);
}

}  // namespace

TEST(PoCatalogue, ReadsEscapesContextsPluralsAndSkipsFuzzyAndObsolete) {
    QString error;
    const auto catalogue = platform::PoCatalogue::load(test::fixture("po/tricky_fr.po"), &error);
    ASSERT_TRUE(catalogue) << error.toStdString();
    EXPECT_EQ(catalogue->file_path(), test::fixture("po/tricky_fr.po"));
    expect_tricky(*catalogue);
}

TEST(PoCatalogue, CrlfAndByteOrderMarkReadTheSame) {
    QByteArray text = fixture_bytes("po/tricky_fr.po");
    // Only real line ends change. An \n escape inside a PO string is a backslash and a letter, so
    // the translations stay the same.
    text.replace("\n", "\r\n");
    text.prepend("\xEF\xBB\xBF");
    QString error;
    const auto catalogue = platform::PoCatalogue::parse(text, &error);
    ASSERT_TRUE(catalogue) << error.toStdString();
    expect_tricky(*catalogue);
}

TEST(PoCatalogue, WithoutHeaderItHasNoLocaleButItsMessages) {
    // The text also has several blank lines in a row and no line end after its last string.
    const auto catalogue =
        platform::PoCatalogue::parse("msgid \"Yes\"\nmsgstr \"Ja\"\n\n\n\nmsgid \"No\"\nmsgstr \"Nein\"");
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(catalogue->locale(), "");
    EXPECT_EQ(catalogue->lookup("Yes"), "Ja");
    EXPECT_EQ(catalogue->lookup("No"), "Nein");

    // A header without a Language field leaves the locale empty, and it is not counted as a
    // message.
    const auto no_language = platform::PoCatalogue::parse("msgid \"\"\nmsgstr \"Project-Id-Version: x\\n\"\n");
    ASSERT_TRUE(no_language);
    EXPECT_EQ(no_language->locale(), "");
    EXPECT_EQ(no_language->size(), 0);
}

TEST(PoCatalogue, FuzzyHeaderStillGivesTheLocaleAndEntriesNeedNoBlankLines) {
    // A fuzzy mark drops only the entry that follows it: "b" is lost and "c" is kept. The header
    // is the exception and still gives its locale. Of two entries with the same msgid the first
    // stays, so "a" gives "A".
    const auto catalogue = platform::PoCatalogue::parse(
        "#, fuzzy\nmsgid \"\"\nmsgstr \"Language: pt_BR\\n\"\n"
        "msgid \"a\"\nmsgstr \"A\"\n#, fuzzy\nmsgid \"b\"\nmsgstr \"B\"\nmsgid \"c\"\nmsgstr \"C\"\n"
        "msgid \"a\"\nmsgstr \"second a\"\n");
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(catalogue->locale(), "pt_BR");
    EXPECT_EQ(catalogue->lookup("a"), "A");
    EXPECT_TRUE(catalogue->lookup("b").isNull());
    EXPECT_EQ(catalogue->lookup("c"), "C");
}

TEST(PoCatalogue, DamagedFilesAreRefusedWithTheLine) {
    struct Case {
        const char* name;
        QByteArray text;
        // Text that the error must contain; for invalid UTF-8 that is the encoding's name instead
        // of a line.
        const char* line;
    };
    const Case cases[] = {
        {"unterminated string", "msgid \"a\"\nmsgstr \"b\n", "line 2"},
        {"msgid without msgstr", "msgid \"a\"\n\nmsgid \"b\"\nmsgstr \"c\"\n", "line 2"},
        {"msgid without msgstr at the end", "msgid \"a\"\nmsgstr \"b\"\n\nmsgid \"c\"", "line 4"},
        {"context without msgid", "msgctxt \"a\"\nmsgstr \"b\"\n", "line 2"},
        {"unknown keyword", "msgid \"a\"\nmsgtxt \"b\"\n", "line 2"},
        {"string outside an entry", "\"loose\"\n", "line 1"},
        {"text after the string", "msgid \"a\" x\nmsgstr \"b\"\n", "line 1"},
        {"unknown escape", "msgid \"a\\q\"\nmsgstr \"b\"\n", "line 1"},
        {"plural form without msgid_plural", "msgid \"a\"\nmsgstr[0] \"b\"\n", "line 2"},
        {"second form before the first", "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[1] \"b\"\n", "line 3"},
        {"two msgids", "msgid \"a\"\nmsgid \"b\"\nmsgstr \"c\"\n", "line 2"},
        {"keyword without a string", "msgid \"a\"\nmsgstr\n", "line 2"},
        {"invalid UTF-8", "msgid \"a\"\nmsgstr \"\xC3\x28\"\n", "UTF-8"},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(platform::PoCatalogue::parse(c.text, &error)) << c.name;
        EXPECT_TRUE(error.contains(QLatin1String(c.line))) << c.name << ": " << error.toStdString();
    }
}

TEST(PoCatalogue, EmptyTextIsAnEmptyCatalogueAndAMissingFileIsNone) {
    const auto empty = platform::PoCatalogue::parse("");
    // An empty text is a success with no messages, unlike the missing file below.
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 0);

    test::TempUserData data;
    QString error;
    EXPECT_FALSE(platform::PoCatalogue::load(data.path("missing.po"), &error));
    EXPECT_TRUE(error.contains("missing.po"));

    data.write("broken.po", "msgid \"a\"\n");
    EXPECT_FALSE(platform::PoCatalogue::load(data.path("broken.po"), &error));
    // Errors found while parsing a loaded file begin with its path. The string still held the
    // previous error, so load must also replace the old text.
    EXPECT_TRUE(error.startsWith(data.path("broken.po"))) << error.toStdString();
}
