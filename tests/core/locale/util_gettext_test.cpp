/*
 * Pins down the PO tools at the level of raw text. POFile holds a file as a header and a list of
 * entry strings, loads and saves it through file_path, and the util_gettext functions edit or read
 * one such entry string, or work out a locale from a code, a file name or a header. Most tests run
 * a table of inputs and exact outputs, because even a changed line break would alter the saved
 * files. Tests that write files do so in temporary folders, and a log capture is set up before the
 * calls whose messages are compared.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "core/locale/po_file.h"
#include "core/locale/util_gettext.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/translation_server.h"
#include "support/test_support.h"

namespace {

using platform::log::Stream;

// Returns raw bytes, so that line endings and UTF-8 can be compared exactly. A fixture that does
// not open fails the test and yields an empty array.
QByteArray fixture_bytes(const QString& name) {
    QFile file(test::fixture(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

}  // namespace

TEST(POFile, LoadsBlocksDropsObsoleteAndSavesTheSameText) {
    test::TempUserData data;
    const QByteArray original = fixture_bytes("po/tools_ja.po");
    // Works on a copy, since save_file writes back to the path that was loaded.
    data.write("ja.po", original);

    POFile po;
    po.load_file(data.path("ja.po"));
    EXPECT_EQ(po.file_path, data.path("ja.po"));
    EXPECT_TRUE(po.header.startsWith("# Translation of the game into Japanese."));
    // The header is the text before the first blank line, without the line break that ends it.
    EXPECT_TRUE(po.header.endsWith("\"Language: ja\\n\""));
    ASSERT_EQ(po.entries.size(), 3);
    EXPECT_TRUE(po.entries[0].endsWith("msgstr \"やあ\""));
    // The header's own fuzzy flag is not an entry's.
    EXPECT_EQ(po.get_fuzzy_count(), 1);

    po.save_file();
    // Saving has to give back the loaded bytes, less the obsolete block and the blank line after
    // it.
    QByteArray expected = original;
    expected.replace("#~ msgid \"Old line\"\n#~ msgstr \"古い\"\n\n", "");
    EXPECT_EQ(data.read("ja.po"), expected);
    // Saving leaves the entries in memory as they were.
    EXPECT_EQ(po.entries.size(), 3);

    POFile reloaded;
    reloaded.load_file(data.path("ja.po"));
    EXPECT_EQ(reloaded.get_fuzzy_count(), 1);
    EXPECT_EQ(reloaded.header, po.header);

    // A second load appends its entries and takes the newer header.
    data.write("more.po", "header two\n\nmsgid \"x\"\nmsgstr \"\"\n\n\n\nlast");
    po.load_file(data.path("more.po"));
    EXPECT_EQ(po.header, "header two");
    // Four line breaks in a row are two separators with nothing between them, so the second file
    // yields three entries, the middle one empty: 3 + 3 = 6.
    EXPECT_EQ(po.entries.size(), 6);
    EXPECT_EQ(po.entries.mid(3), QStringList({"msgid \"x\"\nmsgstr \"\"", "", "last"}));
    // The path follows the latest load as the header does, although the entries come from both
    // files.
    EXPECT_EQ(po.file_path, data.path("more.po"));
}

TEST(POFile, CrlfOrUnreadableFilesHaveNoEntriesAndSaveNothing) {
    test::TempUserData data;
    QByteArray crlf = fixture_bytes("po/tools_ja.po");
    // With CRLF the blank line becomes "\r\n\r\n", which does not contain "\n\n". Nothing is
    // split, and the whole file ends up in the header, carriage returns included.
    crlf.replace("\n", "\r\n");
    data.write("crlf.po", crlf);
    POFile po;
    po.load_file(data.path("crlf.po"));
    EXPECT_EQ(po.header.toUtf8(), crlf);
    EXPECT_TRUE(po.entries.isEmpty());

    platform::log::Capture log;
    POFile missing;
    missing.load_file(data.path("missing.po"));
    EXPECT_EQ(missing.header, "");
    EXPECT_TRUE(missing.entries.isEmpty());
    // Saving after a load that found no file must not create one, and neither step logs anything.
    missing.save_file();
    EXPECT_FALSE(data.exists("missing.po"));
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(POFile, FailedSaveIsLoggedAndKeepsTheOldFile) {
    test::TempUserData data;
    // A regular file stands where the path needs a folder, so the save fails whatever rights the
    // user running the test has.
    data.write("blocker", "a file where a folder should be");
    POFile po;
    // The three fields are all that save_file needs; no load has to come first.
    po.header = "header";
    po.entries = {"msgid \"a\"\nmsgstr \"b\""};
    po.file_path = data.path("blocker/ja.po");
    platform::log::Capture log;
    po.save_file();
    // Compares the whole list, so exactly one error line may be written.
    EXPECT_EQ(log.texts(Stream::Err), QStringList({"Failed to save translations to: " + data.path("blocker/ja.po")}));
    EXPECT_EQ(data.read("blocker"), "a file where a folder should be");
}

TEST(UtilGettext, SetFuzzyAddsBeforeTheFirstNonReferenceLineOrRemovesFlagLines) {
    struct Case {
        const char* name;
        const char* entry;
        bool fuzzy;
        const char* expected;
    };
    // The flag goes before the first line that is not a "#:" reference. An entry that opens with
    // "#. Rachel" therefore gets it at the very top, even when a fuzzy line follows further down;
    // if the line at that place is already fuzzy, nothing is added. Clearing looks for lines that
    // begin with the fuzzy flag and removes them whole, with other flags they carry.
    const Case cases[] = {
        {"between references and msgid", "#: a.dlg\n#: b.dlg\nmsgid \"x\"\nmsgstr \"\"", true,
         "#: a.dlg\n#: b.dlg\n#, fuzzy\nmsgid \"x\"\nmsgstr \"\""},
        {"comment before references and a later fuzzy line", "#. Rachel\n#: a.dlg\n#, fuzzy\nmsgid \"x\"", true,
         "#, fuzzy\n#. Rachel\n#: a.dlg\n#, fuzzy\nmsgid \"x\""},
        {"already fuzzy after the references", "#: a.dlg\n#, fuzzy\nmsgid \"x\"", true,
         "#: a.dlg\n#, fuzzy\nmsgid \"x\""},
        {"other flags stay on their own line", "#, python-format\nmsgid \"x\"", true,
         "#, fuzzy\n#, python-format\nmsgid \"x\""},
        {"clearing takes the whole flag line", "#: a.dlg\n#, fuzzy, python-format\nmsgid \"x\"", false,
         "#: a.dlg\nmsgid \"x\""},
        {"clearing takes every fuzzy line", "#, fuzzy\n#: a.dlg\n#, fuzzy\nmsgid \"x\"", false,
         "#: a.dlg\nmsgid \"x\""},
        {"clearing a flag that is not first leaves it", "#, python-format, fuzzy\nmsgid \"x\"", false,
         "#, python-format, fuzzy\nmsgid \"x\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(util_gettext::entry_set_fuzzy(c.entry, c.fuzzy), QString::fromUtf8(c.expected)) << c.name;
    // Without a second argument the flag is set.
    EXPECT_EQ(util_gettext::entry_set_fuzzy("msgid \"x\""), "#, fuzzy\nmsgid \"x\"");
}

TEST(UtilGettext, FormatStringForPo) {
    struct Case {
        const char* input;
        const char* expected;
    };
    // Text with a line break opens with an empty string and continues with one quoted piece per
    // line, where "a\nb" gives the pieces "a\n" and "b". A break at the very end adds no empty
    // piece after it. Quotes that already carry a backslash come out with a single one, so
    // formatting an escaped text does not escape it again.
    const Case cases[] = {
        {"", "\"\""},
        {"Hello", "\"Hello\""},
        {"a\nb", "\"\"\n\"a\\n\"\n\"b\""},
        {"a\n", "\"\"\n\"a\\n\"\n"},
        {"a\\nb", "\"\"\n\"a\\n\"\n\"b\""},  // a written backslash-n breaks the same way
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"say \\\"hi\\\"", "\"say \\\"hi\\\"\""},  // already escaped: escaped once
        {"two \\\\\" slashes", "\"two \\\" slashes\""},
        {"ü → ☕", "\"ü → ☕\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(util_gettext::format_string_for_po(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected))
            << c.input;
}

TEST(UtilGettext, SetTranslationReplacesTheTranslationAndWhatFollows) {
    struct Case {
        const char* entry;
        const char* translation;
        const char* expected;
    };
    // The text from msgstr to the end of the entry is replaced: old continuation lines go, and so
    // does a trailing comment. The new text is quoted and split in the same form as in the
    // FormatStringForPo cases, and an empty one leaves an empty msgstr. The id before it is
    // untouched.
    const Case cases[] = {
        {"msgid \"Hi\"\nmsgstr \"\"", "Salut", "msgid \"Hi\"\nmsgstr \"Salut\""},
        {"msgid \"Hi\"\nmsgstr \"\"\n\"old\"\n\"lines\"", "a\nb", "msgid \"Hi\"\nmsgstr \"\"\n\"a\\n\"\n\"b\""},
        {"msgid \"Hi\"\nmsgstr \"Salut\"", "", "msgid \"Hi\"\nmsgstr \"\""},
        {"msgid \"Hi\"\nmsgstr \"x\"\n#| trailing", "\"quoted\"", "msgid \"Hi\"\nmsgstr \"\\\"quoted\\\"\""},
        // A plural entry has no single translation to replace.
        {"msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"\"", "x", "msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(util_gettext::entry_set_translation(c.entry, QString::fromUtf8(c.translation)),
                  QString::fromUtf8(c.expected))
            << c.entry;
}

TEST(UtilGettext, ExtractDataFromEntry) {
    const QVariantMap full = util_gettext::extract_data_from_entry(
        "#. Rachel\n#. at the cafe\n#: assets/dialogue/rachel.dlg\n#: assets/other.dlg\n#, fuzzy\n"
        "msgctxt \"chat\"\nmsgid \"\"\n\"Say \\\"hi\\\"\\n\"\n\"now\"\nmsgstr \"Dis \"\n\"bonjour\"");
    // Continuation lines are joined, but escapes stay as written: the value still holds a
    // backslash before each quote, and a backslash and an "n" instead of a line break.
    EXPECT_EQ(full.value("msgid").toString(), "Say \\\"hi\\\"\\nnow");
    EXPECT_EQ(full.value("msgstr").toString(), "Dis bonjour");
    // Comment lines lose their "#. " and are joined by line breaks.
    EXPECT_EQ(full.value("comment").toString(), "Rachel\nat the cafe");
    EXPECT_EQ(full.value("msgctxt").toString(), "chat");
    // Of several references only the first is returned.
    EXPECT_EQ(full.value("path").toString(), "assets/dialogue/rachel.dlg");
    EXPECT_EQ(full.value("is_fuzzy").toBool(), true);

    const QVariantMap bare = util_gettext::extract_data_from_entry("#:\nmsgctxt \"\"\nmsgid \"a\"\nmsgstr \"b\"");
    // Comment, path and context get a key only when they have content, so an empty msgctxt is the
    // same as none. QVariantMap sorts its keys, which fixes the order of this list.
    EXPECT_EQ(bare.keys(), QStringList({"is_fuzzy", "msgid", "msgstr"}));
    EXPECT_EQ(bare.value("is_fuzzy").toBool(), false);

    // Plural lines are not keywords of their own: their continuations join the id.
    const QVariantMap plural = util_gettext::extract_data_from_entry(
        "#,fuzzy\nmsgid \"apple\"\nmsgid_plural \"apples\"\n\"!\"\nmsgstr[0] \"pomme\"\n\"s\"\nmsgstr[1] \"pommes\"");
    // The id starts as "apple"; the plural and msgstr[0] lines are passed over, while the "!" and
    // "s" lines after them are still added to it. The flag is recognised here without a space
    // after the comma.
    EXPECT_EQ(plural.value("msgid").toString(), "apple!s");
    EXPECT_EQ(plural.value("msgstr").toString(), "");
    EXPECT_EQ(plural.value("is_fuzzy").toBool(), true);
}

TEST(UtilGettext, MsgidContainsString) {
    const QString entry = "#| msgid \"Old text\"\nmsgid \"Hello there\"\nmsgstr \"\"";
    struct Case {
        QStringList strings;
        bool found;
    };
    // Each string is tried as a regular expression right after the opening quote of an id, and one
    // hit is enough. "H.l+o" finds "Hello" because the dot takes the "e" and "l+" both letters
    // "l".
    const Case cases[] = {
        {{"Hel"}, true},
        {{"there"}, false},  // only the start of the id counts
        {{"Bye", "Hello"}, true},
        {{"Old"}, true},    // the previous id of a fuzzy entry
        {{"H.l+o"}, true},  // items are patterns
        {{}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(util_gettext::entry_msgid_contains_string(entry, c.strings), c.found)
            << c.strings.join(",").toStdString();
    // An empty list accepts an entry that has an id, as in the last case above, but not a text
    // without one.
    EXPECT_FALSE(util_gettext::entry_msgid_contains_string("#. no id here", {}));
}

TEST(UtilGettext, CleanHeaderPathsKeepsOnlyReferencedSourceFiles) {
    QStringList entries = {
        "# Header\n# asset://assets/dialogue/rachel.dlg\n  # asset://assets/indented.dlg\n"
        "# asset://assets/dialogue/removed.dlg\n#  asset://assets/dialogue/spaced.dlg\nmsgid \"\"\nmsgstr \"\"",
        "#: assets/dialogue/rachel.dlg\nmsgid \"a\"\nmsgstr \"\"",
        "#: assets/indented.dlg\nmsgid \"b\"\nmsgstr \"\"",
        "msgid \"c\"\nmsgstr \"\"",
    };
    // Takes the header out of the list and returns it cleaned, so the caller has to put it back or
    // store it apart. The line for removed.dlg goes because no entry refers to that file. The
    // spaced line stays although nothing refers to it either: with two spaces after the "#" it is
    // not treated as a path line.
    const QString header = util_gettext::clean_header_paths(entries);
    EXPECT_EQ(header,
              "# Header\n# asset://assets/dialogue/rachel.dlg\n  # asset://assets/indented.dlg\n"
              "#  asset://assets/dialogue/spaced.dlg\nmsgid \"\"\nmsgstr \"\"");
    EXPECT_EQ(entries.size(), 3);
    EXPECT_TRUE(entries.first().startsWith("#: assets/dialogue/rachel.dlg"));
}

TEST(UtilGettext, GettextCheckLogsTheOutcome) {
    platform::log::Capture log;
    QString asked;
    // The command runner is passed in, so the test starts no process. It receives the command,
    // appends what the command printed and returns the exit code, where 0 means installed.
    EXPECT_TRUE(util_gettext::is_gettext_installed([&](const QString& command, QStringList& output) {
        asked = command;
        output.append("msginit (GNU gettext-tools) 0.21");
        return 0;
    }));
    EXPECT_EQ(asked, "msginit --version");
    EXPECT_FALSE(util_gettext::is_gettext_installed([](const QString&, QStringList& output) {
        output.append("sh: 1: msginit: not found");
        return 127;
    }));
    // Success logs a fixed line; failure logs the exit code followed by the output. Both go to the
    // ordinary stream, not to the error stream.
    EXPECT_EQ(log.texts(Stream::Out), QStringList({"found gettext installation",
                                                   "gettext check returned exit code: 127 sh: 1: msginit: not found"}));
}

TEST(UtilGettext, LocaleCodesFromFileNames) {
    struct Case {
        const char* name;
        const char* code;
    };
    // The code follows an underscore, begins with a lower-case language and may go on with script,
    // region or variant. It must be followed by ".po" exactly, so a template (".pot") gives an
    // empty string, as do a name without an underscore and an upper-case language.
    const Case cases[] = {
        {"game_pt_BR.po", "pt_BR"},
        {"strings_zh_Hans_CN.po", "zh_Hans_CN"},
        {"game_fr.po", "fr"},
        {"game_ast.po", "ast"},
        {"game_ca_ES_VALENCIA.po", "ca_ES_VALENCIA"},
        {"notes.po", ""},
        {"game_fr.pot", ""},
        {"game_FR.po", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(util_gettext::get_locale_from_filename(c.name), QString(c.code)) << c.name;

    platform::log::Capture log;
    EXPECT_EQ(util_gettext::get_pofile_locale("game_fr.po"), "French");
    EXPECT_EQ(util_gettext::get_pofile_locale("dir/game_ja.po"), "Japanese");
    // Stricter than get_locale_from_filename: a code with a region is not accepted here, and the
    // answer falls back to "English" with an error in the log.
    EXPECT_EQ(util_gettext::get_pofile_locale("game_pt_BR.po"), "English");
    EXPECT_EQ(log.texts(Stream::Err),
              QStringList({"ERROR: Could not extract language code from PO file name: game_pt_BR.po"}));
}

TEST(UtilGettext, LocaleNames) {
    struct Case {
        const char* code;
        const char* compact;
        const char* full;
    };
    // The compact name keeps script and region as their codes, each in its own brackets; the full
    // name spells them out in one pair.
    const Case cases[] = {
        {"pt_BR", "Portuguese (BR)", "Portuguese (Brazil)"},
        {"zh_Hans_CN", "Chinese (Hans) (CN)", "Chinese (Simplified Han, China)"},
        {"fr", "French", "French"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(util_gettext::get_compact_locale_name(c.code), QString(c.compact)) << c.code;
        EXPECT_EQ(util_gettext::get_full_locale_name(c.code), QString(c.full)) << c.code;
    }
}

TEST(UtilGettext, LocaleFromTheLanguageHeader) {
    // Bare file names are looked up in assets/localization of this temporary root, as the logged
    // paths below show.
    test::TempAssetRoot assets;
    // Spaces around the language code are trimmed.
    assets.write("assets/localization/game_fr.po", "msgid \"\"\nmsgstr \"\"\n\"Language:  fr \\n\"\n");
    // CRLF is accepted here, unlike in POFile, where it prevents the split into entries.
    assets.write("assets/localization/crlf.po", "msgid \"\"\r\nmsgstr \"\"\r\n\"Language: pt_BR\\n\"\r\n");
    assets.write("assets/localization/no_language.po", "msgid \"\"\nmsgstr \"\"\n\"Project-Id-Version: x\\n\"\n");
    platform::log::Capture log;
    EXPECT_EQ(util_gettext::get_locale_from_po("game_fr.po"), "fr");
    EXPECT_EQ(util_gettext::get_locale_from_po("asset://assets/localization/crlf.po"), "pt_BR");
    EXPECT_EQ(util_gettext::get_locale_from_po("no_language.po"), "");
    EXPECT_EQ(util_gettext::get_locale_from_po("missing.po"), "");
    EXPECT_EQ(util_gettext::get_locale_from_po("../../../etc/passwd"), "");
    // This variant takes a file path instead of an asset name.
    EXPECT_EQ(util_gettext::get_locale_from_po_file(test::fixture("po/tools_ja.po")), "ja");
    // A file without a language line and a file that cannot be opened both give an empty string;
    // only the log tells them apart. The successful calls add nothing to it.
    EXPECT_EQ(log.texts(Stream::Err),
              QStringList({"ERROR: Could not get locale from po file: asset://assets/localization/no_language.po",
                           "ERROR: Could not open PO file: asset://assets/localization/missing.po",
                           "ERROR: Could not open PO file: asset://assets/localization/../../../etc/passwd"}));
}

TEST(UtilGettext, ProjectLocalesAreTheLoadedOnesAndEnglishSorted) {
    platform::TranslationServer server("en");
    // English is listed even before a catalogue has been added.
    EXPECT_EQ(util_gettext::get_project_locales(server), QStringList({"en"}));
    // Out of order, with "fr" twice and "en" given explicitly, to show that the result is sorted
    // and names each locale once.
    for (const char* locale : {"ja", "fr", "en", "fr"})
        server.add_translation(
            platform::PoCatalogue::parse(QByteArray("msgid \"\"\nmsgstr \"Language: ") + locale + "\\n\"\n"));
    // A catalogue without a header names no language and must not add an empty locale to the list.
    server.add_translation(platform::PoCatalogue::parse("msgid \"a\"\nmsgstr \"b\"\n"));
    EXPECT_EQ(util_gettext::get_project_locales(server), QStringList({"en", "fr", "ja"}));
}
