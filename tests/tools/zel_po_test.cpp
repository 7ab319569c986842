/*
 * Runs the zel-po command line in-process on small catalogues and pins its exit codes, its
 * messages and the exact bytes it leaves on disk. Most tests write a catalogue to a temporary
 * folder, call the tool through one helper that captures its output, and read the file back. The
 * expected bytes are made from the input by replacing just the part a command may touch, so a
 * stray change anywhere else fails the test. Across the tests, code 0 is success, 1 a file or
 * entry the tool cannot accept, and 2 a mistake on the command line.
 */
#include <gtest/gtest.h>

#include <QFile>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "platform/log.h"
#include "platform/paths.h"
#include "support/test_support.h"
#include "zel_po.h"

namespace {

using platform::log::Stream;

// The outcome of one call: the exit code and the captured texts of the two streams, kept apart so
// that a test can demand silence on one of them.
struct Result {
    int code;
    QStringList out;
    QStringList err;
};

// The capture has to stand before the tool runs and until its texts are read; both happen inside
// this function, so each call starts with a log of its own.
Result zel_po_run(const QStringList& arguments) {
    platform::log::Capture log;
    // The tool points the asset root at the tree it works on.
    const test::TempAssetRoot keep(platform::paths::asset_root());
    const int code = zel_po::run(arguments);
    return {code, log.texts(Stream::Out), log.texts(Stream::Err)};
}

// A helper that returns a value cannot use ASSERT, so a fixture that does not open marks the test
// as failed and the caller goes on with empty bytes.
QByteArray fixture_bytes(const QString& name) {
    QFile file(test::fixture(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// "Open" is here twice, told apart only by its msgctxt, and the one under "menu" is fuzzy. "apple"
// has plural forms, so a single text cannot translate it.
const QByteArray kContexts =
    "msgid \"\"\nmsgstr \"Language: fr\\n\"\n\n"
    "msgctxt \"button\"\nmsgid \"Open\"\nmsgstr \"\"\n\n"
    "#, fuzzy\nmsgctxt \"menu\"\nmsgid \"Open\"\nmsgstr \"Ouvrir?\"\n\n"
    "msgid \"apple\"\nmsgid_plural \"apples\"\nmsgstr[0] \"\"\nmsgstr[1] \"\"\n";

}  // namespace

TEST(ZelPo, HelpAndCommandLineMistakes) {
    const Result help = zel_po_run({"--help"});
    EXPECT_EQ(help.code, 0);
    ASSERT_FALSE(help.out.isEmpty());
    EXPECT_TRUE(help.out.first().startsWith("Usage: zel-po"));
    // Help wins over the missing file: "fuzzy" on its own is one of the mistakes below.
    EXPECT_EQ(zel_po_run({"fuzzy", "--help"}).code, 0);

    // In order: no command, an unknown one, an option before the command that does not exist, no
    // file, no translation, an option without its value, an unknown option, no catalogue, and a
    // root without its path.
    const QList<QStringList> mistakes = {
        {},
        {"frobnicate"},
        {"--verbose", "fuzzy", "x.po"},
        {"fuzzy"},
        {"set-translation", "x.po", "only an id"},
        {"set-translation", "x.po", "id", "text", "--context"},
        {"set-translation", "x.po", "id", "text", "--colour=red"},
        {"locale"},
        {"--asset-root"},
    };
    for (const QStringList& arguments : mistakes) {
        const Result result = zel_po_run(arguments);
        EXPECT_EQ(result.code, 2) << arguments.join(' ').toStdString();
        // The size is asserted before first() is called, which must not be used on an empty list.
        ASSERT_EQ(result.err.size(), 1) << arguments.join(' ').toStdString();
        EXPECT_TRUE(result.err.first().startsWith("zel-po: ")) << result.err.first().toStdString();
        EXPECT_TRUE(result.out.isEmpty());
    }
}

TEST(ZelPo, FuzzyCountsAndUnreadableFiles) {
    test::TempUserData data;
    data.write("ja.po", fixture_bytes("po/tools_ja.po"));
    // replace() changes the array in place, so the CRLF variant is made from its own copy of the
    // fixture. Only real line ends change; an escaped \n inside a string is two other characters.
    QByteArray crlf = fixture_bytes("po/tools_ja.po");
    data.write("crlf.po", crlf.replace("\n", "\r\n"));

    // Both files must give the same count, so the line ends make no difference to how entries are
    // split.
    const Result counted = zel_po_run({"fuzzy", data.path("ja.po"), data.path("crlf.po")});
    EXPECT_EQ(counted.code, 0);
    EXPECT_EQ(counted.out, QStringList({data.path("ja.po") + ": 1 fuzzy of 3 entries",
                                        data.path("crlf.po") + ": 1 fuzzy of 3 entries"}));

    // One unreadable file is enough for code 1, even when the file before it can be read.
    const Result missing = zel_po_run({"fuzzy", data.path("ja.po"), data.path("missing.po")});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.err, QStringList({"zel-po: cannot read " + data.path("missing.po")}));
}

// An obsolete entry right before a live one, with no blank line between:
// the tools used to read the two as one obsolete block, count one entry and
// write the file back without "Back".
TEST(ZelPo, AnEntryRightAfterAnObsoleteOneIsCountedAndKept) {
    // Four entries: the header, the fuzzy "Next", the obsolete "Old" and the live "Back" that
    // follows it directly.
    const QByteArray text =
        "msgid \"\"\nmsgstr \"\"\n\"Language: fr\\n\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
        "#, fuzzy\nmsgid \"Next\"\nmsgstr \"Suivant\"\n\n"
        "#~ msgid \"Old\"\n#~ msgstr \"Vieux\"\nmsgid \"Back\"\nmsgstr \"Retour\"\n";
    test::TempUserData data;
    data.write("fr.po", text);
    // The header and the obsolete entry are not counted, which leaves "Next" and "Back": 1 fuzzy
    // of 2.
    EXPECT_EQ(zel_po_run({"fuzzy", data.path("fr.po")}).out,
              QStringList({data.path("fr.po") + ": 1 fuzzy of 2 entries"}));

    const Result set = zel_po_run({"set-translation", data.path("fr.po"), "Next", "X"});
    EXPECT_EQ(set.code, 0) << set.err.join('\n').toStdString();
    QByteArray expected = text;
    // "fuzzy" was the only flag, so its whole comment line goes with it.
    expected.replace("#, fuzzy\nmsgid \"Next\"\nmsgstr \"Suivant\"", "msgid \"Next\"\nmsgstr \"X\"");
    EXPECT_EQ(data.read("fr.po"), expected);

    const Result back = zel_po_run({"set-translation", data.path("fr.po"), "Back", "Précédent"});
    EXPECT_EQ(back.code, 0);
    // The replacement works on a copy and builds on the first edit, so this also shows that the
    // second run kept what the first one wrote.
    EXPECT_EQ(data.read("fr.po"), QByteArray(expected).replace("\"Retour\"", "\"Précédent\""));
    // Where gettext is installed, its own parser has the last word on the written file.
    if (QProcess::execute("sh", {"-c", "command -v msgunfmt >/dev/null"}) == 0) {
        QProcess msgfmt;
        // The path travels as $1, with "sh" filling $0, so the shell does not split or expand it.
        // msgfmt leaves fuzzy entries out by default, so finding "Next" in the output also shows
        // that its flag is gone.
        msgfmt.start("sh", {"-c", "msgfmt -o - \"$1\" | msgunfmt", "sh", data.path("fr.po")});
        ASSERT_TRUE(msgfmt.waitForFinished(30000));
        const QByteArray shown = msgfmt.readAllStandardOutput();
        EXPECT_TRUE(shown.contains("msgid \"Back\"\nmsgstr \"Précédent\"")) << shown.toStdString();
        EXPECT_TRUE(shown.contains("msgid \"Next\"\nmsgstr \"X\"")) << shown.toStdString();
    }
}

TEST(ZelPo, ACatalogueTheGameRefusesFailsEveryCommandWithItsLine) {
    // The last string has no closing quote and no line end, so the text breaks off inside a token.
    test::TempUserData data;
    // A catalogue cut off in the middle of a translation.
    const QByteArray cut = fixture_bytes("po/tools_ja.po") + "\nmsgid \"Tail\"\nmsgstr \"Sh";
    data.write("cut.po", cut);
    // One command that only reads and two that write a good file back; all three must stop at the
    // parse error.
    for (const QStringList& command :
         {QStringList{"fuzzy", data.path("cut.po")}, QStringList{"clean-header", data.path("cut.po")},
          QStringList{"set-translation", data.path("cut.po"), "Open", "x"}}) {
        SCOPED_TRACE(command.first().toStdString());
        const Result result = zel_po_run(command);
        EXPECT_EQ(result.code, 1);
        ASSERT_EQ(result.err.size(), 1);
        EXPECT_TRUE(result.err.first().startsWith("zel-po: " + data.path("cut.po") + ": line "))
            << result.err.first().toStdString();
    }
    // The two writing commands failed before they touched the file.
    EXPECT_EQ(data.read("cut.po"), cut);
}

TEST(ZelPo, SetTranslationFindsOneEntryAndClearsItsFuzzyFlag) {
    test::TempUserData data;
    const QByteArray original = fixture_bytes("po/tools_ja.po");
    data.write("ja.po", original);
    const Result set = zel_po_run({"set-translation", data.path("ja.po"), "See you at %s", "また%sで"});
    EXPECT_EQ(set.code, 0) << set.err.join('\n').toStdString();
    // The id is given with a real line break, while the catalogue spreads it over several quoted
    // strings; the match is on the decoded text.
    const Result multi_line = zel_po_run({"set-translation", data.path("ja.po"), "Two\nlines", "二\n行"});
    EXPECT_EQ(multi_line.code, 0) << multi_line.err.join('\n').toStdString();

    // The fuzzy flag goes, python-format stays; the obsolete entry stays too.
    QByteArray expected = original;
    // The flag is taken out of a list here, so the comment line itself remains with the other
    // flag.
    expected.replace("#, fuzzy, python-format\nmsgid \"See you at %s\"\nmsgstr \"%sで会おう\"",
                     "#, python-format\nmsgid \"See you at %s\"\nmsgstr \"また%sで\"");
    // A text with a line break is written the gettext way: an empty first string, then one string
    // for each line.
    expected.replace("\"lines\"\nmsgstr \"\"\n", "\"lines\"\nmsgstr \"\"\n\"二\\n\"\n\"行\"\n");
    // Both edits are checked at once, so the second call must have kept the first.
    EXPECT_EQ(data.read("ja.po"), expected);
    EXPECT_EQ(zel_po_run({"fuzzy", data.path("ja.po")}).out,
              QStringList({data.path("ja.po") + ": 0 fuzzy of 3 entries"}));
}

TEST(ZelPo, SetTranslationByContextAndRefusals) {
    test::TempUserData data;
    data.write("fr.po", kContexts);

    // The error is a part of the message, not all of it, so the path in it need not be spelled
    // out.
    struct Case {
        QStringList arguments;
        const char* error;
    };
    // In order: an id that fits two entries, one that fits none, a context that no "Open" has, and
    // an entry with plural forms.
    const Case refusals[] = {
        {{"Open", "Ouvrir"}, "zel-po: 2 entries with msgid \"Open\""},
        {{"Close", "Fermer"}, "zel-po: no entry with msgid \"Close\" in "},
        {{"Open", "Ouvrir", "--context", "toolbar"}, "zel-po: no entry with msgid \"Open\" and msgctxt \"toolbar\""},
        {{"apple", "pomme"}, "has plural forms"},
    };
    for (const Case& c : refusals) {
        const Result result = zel_po_run(QStringList{"set-translation", data.path("fr.po")} + c.arguments);
        EXPECT_EQ(result.code, 1) << c.error;
        ASSERT_EQ(result.err.size(), 1) << c.error;
        EXPECT_TRUE(result.err.first().contains(c.error)) << result.err.first().toStdString();
    }
    // Checked once after the loop: a write by any one of the four refusals would show here.
    EXPECT_EQ(data.read("fr.po"), kContexts);

    // The context picks the second "Open". It is joined with "=" here and given as a separate
    // argument in the refusals, so both spellings are covered.
    const Result kept =
        zel_po_run({"set-translation", data.path("fr.po"), "Open", "Ouvrir", "--context=menu", "--keep-fuzzy"});
    EXPECT_EQ(kept.code, 0);
    // Only the text differs; with --keep-fuzzy the "#, fuzzy" line stays above the entry.
    EXPECT_EQ(data.read("fr.po"), QByteArray(kContexts).replace("\"Ouvrir?\"", "\"Ouvrir\""));
}

TEST(ZelPo, CleanHeaderDropsUnusedSourceFiles) {
    test::TempUserData data;
    const QByteArray original = fixture_bytes("po/tools_ja.po");
    data.write("ja.po", original);
    const Result cleaned = zel_po_run({"clean-header", data.path("ja.po")});
    EXPECT_EQ(cleaned.code, 0);
    EXPECT_EQ(cleaned.out, QStringList({data.path("ja.po") + ": 1 unused source-file lines removed"}));
    // The line for removed.dlg is gone, while the title, the line for rachel.dlg and the header's
    // flag still follow one another.
    const QByteArray after = data.read("ja.po");
    EXPECT_FALSE(after.contains("removed.dlg"));
    EXPECT_TRUE(
        after.startsWith("# Translation of the game into Japanese.\n# asset://assets/dialogue/rachel.dlg\n#, fuzzy\n"));

    // A second run finds nothing to remove and leaves the same bytes, so the command can be
    // repeated.
    const Result again = zel_po_run({"clean-header", data.path("ja.po")});
    EXPECT_EQ(again.out, QStringList({data.path("ja.po") + ": 0 unused source-file lines removed"}));
    EXPECT_EQ(data.read("ja.po"), after);
}

TEST(ZelPo, LocaleFromHeaderOrFileName) {
    test::TempUserData data;
    data.write("content/assets/localization/game_pt_BR.po", "msgid \"\"\nmsgstr \"\"\n\"Language: pt_BR\\n\"\n");
    // Neither source of a locale is here: the catalogue has no header, and its name has no
    // language part.
    data.write("plain.po", "msgid \"a\"\nmsgstr \"b\"\n");

    struct Case {
        QStringList arguments;
        int code;
        const char* out;
    };
    const Case cases[] = {
        {{"locale", test::fixture("po/tools_ja.po")}, 0, "ja"},
        {{"--asset-root", data.path("content"), "locale", "game_pt_BR.po"}, 0, "pt_BR"},
        {{"--asset-root", data.path("content"), "locale", "asset://assets/localization/game_pt_BR.po"}, 0, "pt_BR"},
        {{"locale", "--from-name", "some/dir/strings_zh_Hans_CN.po"}, 0, "zh_Hans_CN"},
        {{"locale", data.path("plain.po")}, 1, nullptr},
        {{"locale", "--from-name", data.path("plain.po")}, 1, nullptr},
        {{"--asset-root", data.path("content"), "locale", "missing.po"}, 1, nullptr},
    };
    for (const Case& c : cases) {
        const Result result = zel_po_run(c.arguments);
        EXPECT_EQ(result.code, c.code) << c.arguments.join(' ').toStdString();
        // A null text stands for a failing case, which prints no locale and exactly one error.
        if (c.out) {
            EXPECT_EQ(result.out, QStringList({c.out}));
        } else {
            EXPECT_TRUE(result.out.isEmpty());
            EXPECT_EQ(result.err.size(), 1) << result.err.join('\n').toStdString();
        }
    }
}

namespace {

// A catalogue with one entry of each state a translator meets.
const QByteArray kStates =
    "msgid \"\"\nmsgstr \"\"\n\"Language: fr\\n\"\n\n"
    "msgid \"Done\"\nmsgstr \"Fait\"\n\n"
    "#. Alice: Hello\nmsgid \"alice._.1\"\nmsgstr \"Salut\"\n\n"
    "msgid \"Open\"\nmsgstr \"\"\n\n"
    "#, fuzzy\nmsgid \"Guess\"\nmsgstr \"Devine\"\n\n"
    "#. Alice: New words\n#, fuzzy\n#| msgid \"Alice: Old words\"\nmsgid \"alice._.2\"\nmsgstr \"Vieux mots\"\n\n"
    "#~ msgid \"Gone\"\n#~ msgstr \"Parti\"\n";

}  // namespace

// The French file has two translated entries, one untranslated, two fuzzy and one obsolete. Only
// one of the fuzzy ones carries its old English in a "#|" line, and that is what counts as
// changed.
TEST(ZelPo, StatsPerLanguageAsATableAndAsJson) {
    test::TempAssetRoot assets;
    assets.write("assets/localization_export/zel-phone_fr.po", kStates);
    // A second French file adds to the same row.
    assets.write("assets/localization_export/more/extra_fr.po",
                 "msgid \"\"\nmsgstr \"Language: fr\\n\"\n\nmsgid \"More\"\nmsgstr \"\"\n");
    assets.write("assets/localization_export/zel-phone_ja.po",
                 "msgid \"\"\nmsgstr \"Language: ja\\n\"\n\nmsgid \"Done\"\nmsgstr \"完了\"\n");

    // No file is named, so the catalogues are looked up under the root, the one in the subfolder
    // included.
    const Result table = zel_po_run({"--asset-root", assets.root(), "stats"});
    EXPECT_EQ(table.code, 0) << table.err.join('\n').toStdString();
    // The French total is 2 translated + 2 untranslated + 2 fuzzy = 6. Changed entries are already
    // among the fuzzy ones, and obsolete ones stay outside the total. The column widths are part
    // of the comparison.
    EXPECT_EQ(table.out,
              QStringList({
                  "language    translated  untranslated         fuzzy       changed      obsolete         total",
                  "fr                   2             2             2             1             1             6",
                  "ja                   1             0             0             0             0             1",
              }));

    const QString french = assets.path("assets/localization_export/zel-phone_fr.po");
    // With one file named, the second French file no longer counts: untranslated falls from 2 to 1
    // and the total from 6 to 5.
    const Result json = zel_po_run({"stats", "--format=json", french});
    ASSERT_EQ(json.code, 0);
    const QJsonObject row =
        QJsonDocument::fromJson(json.out.join('\n').toUtf8()).object().value("languages").toArray().at(0).toObject();
    // Objects compare by keys and values, so the order of the printed keys is free, but a key too
    // many fails.
    EXPECT_EQ(row, (QJsonObject{{"language", "fr"},
                                {"files", QJsonArray{french}},
                                {"translated", 2},
                                {"untranslated", 1},
                                {"fuzzy", 2},
                                {"changed", 1},
                                {"obsolete", 1},
                                {"total", 5}}));
    EXPECT_EQ(zel_po_run({"stats", "--format=yaml", french}).code, 2);
}

// What the game fills in must survive translation: a placeholder lost or
// renamed shows the player a raw "%1" or nothing at all.
TEST(ZelPo, CheckHoldsPlaceholdersToTheEnglish) {
    struct Case {
        const char* english;
        const char* translation;
        const char* error;  // nullptr: passes
    };
    // Order is free, as "%2 sur %1" shows, but the set must match. "%%" is a plain percent sign
    // and may have a space before it. "50 % de" holds "% d", which printf could read as a number,
    // and still has to pass as text.
    const Case cases[] = {
        {"%1 of %2", "%2 sur %1", nullptr},
        {"%1 of %2", "%1 sur", "lacks %2"},
        {"Hello {character_name}!", "Salut {nom_du_personnage} !",
         "lacks {character_name} and has {nom_du_personnage}"},
        {"Hello {character_name}!", "Salut {character_name} !", nullptr},
        {"%d new messages", "%d nouveaux messages", nullptr},
        {"%d new messages", "nouveaux messages", "lacks %d"},
        {"Saved %s at %.1f%%", "%s enregistré à %.1f %%", nullptr},
        {"Half done", "À 50 % de la fin", nullptr},
        {"Plain", "Avec %1 en trop", "has %1, which the English has not"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.translation);
        test::TempUserData data;
        // Both texts go into one arg() call, which fills the two places in a single pass. Chained
        // calls would take the "%1" or "%2" inside the English for a place to fill.
        data.write("fr.po", QStringLiteral("msgid \"\"\nmsgstr \"Language: fr\\n\"\n\nmsgid \"%1\"\nmsgstr \"%2\"\n")
                                .arg(QString::fromUtf8(c.english), QString::fromUtf8(c.translation))
                                .toUtf8());
        const Result result = zel_po_run({"check", data.path("fr.po")});
        EXPECT_EQ(result.code, c.error ? 1 : 0);
        if (c.error) {
            // One finding and the closing summary.
            ASSERT_EQ(result.out.size(), 2);
            EXPECT_TRUE(result.out[0].startsWith(data.path("fr.po") + ":5: error: ")) << result.out[0].toStdString();
            EXPECT_TRUE(result.out[0].contains(c.error)) << result.out[0].toStdString();
        }
        EXPECT_EQ(result.out.last(),
                  QStringLiteral("1 catalogues checked: %1 errors, 0 warnings").arg(c.error ? 1 : 0));
    }

    // A script line's English is its comment; a fuzzy or untranslated entry
    // shows the English, so it is not held to anything.
    test::TempUserData data;
    data.write("fr.po",
               "msgid \"\"\nmsgstr \"Language: fr\\n\"\n\n#. Alice: Hi {character_name}\nmsgid \"alice._.1\"\nmsgstr "
               "\"Salut\"\n\n#, fuzzy\nmsgid \"%1 left\"\nmsgstr \"parti\"\n\nmsgid \"%1 more\"\nmsgstr \"\"\n");
    const Result keyed = zel_po_run({"check", data.path("fr.po")});
    EXPECT_EQ(keyed.code, 1);
    EXPECT_EQ(keyed.out.first(),
              data.path("fr.po") + ":6: error: the translation of \"alice._.1\" lacks {character_name}");
    // One finding and the summary: "parti" lacks %1 but is fuzzy, and "%1 more" has no
    // translation, so neither is reported.
    EXPECT_EQ(keyed.out.size(), 2);
}

TEST(ZelPo, CheckWarnsWhereAGlossaryTermIsTranslatedOtherwise) {
    test::TempUserData data;
    // The glossary folder has a file for the language, with the English term as msgid and its
    // required wording as msgstr.
    data.write("glossary/fr.po",
               "msgid \"\"\nmsgstr \"Language: fr\\n\"\n\nmsgid \"Mill Street\"\nmsgstr \"rue du Moulin\"\n\n"
               "msgid \"Corner Cup\"\nmsgstr \"Corner Cup|Coin Tasse\"\n");
    // The first entry uses the required wording and the second does not. In the last one "Mill
    // Street" is only the speaker before the colon, not part of the words, so "Bonjour." passes.
    data.write("fr.po",
               "msgid \"\"\nmsgstr \"Language: fr\\n\"\n\n"
               "#. Amber: Books on Mill Street.\nmsgid \"a._.1\"\nmsgstr \"Des livres rue du Moulin.\"\n\n"
               "#. Amber: The Mill Street fair.\nmsgid \"a._.2\"\nmsgstr \"La fête de la rue Mill.\"\n\n"
               "#. Amber: At the coin tasse.\nmsgid \"a._.3\"\nmsgstr \"Au Coin Tasse.\"\n\n"
               "#. Mill Street: Hello from the street's account.\nmsgid \"a._.4\"\nmsgstr \"Bonjour.\"\n");
    const Result result = zel_po_run({"check", "--glossary", data.path("glossary"), data.path("fr.po")});
    EXPECT_EQ(result.code, 0) << "a glossary finding is a warning";
    EXPECT_EQ(result.out,
              QStringList(
                  {data.path("fr.po") +
                       ":10: warning: the translation of \"a._.2\" does not say \"rue du Moulin\" for \"Mill Street\"",
                   "1 catalogues checked: 0 errors, 1 warnings"}));
    // A glossary folder that does not exist is an error, not an empty glossary.
    EXPECT_EQ(zel_po_run({"check", "--glossary", data.path("none"), data.path("fr.po")}).code, 1);
}

// update-pot.sh --merge runs flag-changed after msgmerge: msgmerge keeps a
// keyed line's translation when only its English (the comment) changed.
TEST(ZelPo, FlagChangedMarksTheEntriesWhoseEnglishChanged) {
    test::TempUserData data;
    const QByteArray before =
        "msgid \"\"\nmsgstr \"Language: fr\\n\"\n\n"
        "#. Alice: Old words\nmsgid \"alice._.1\"\nmsgstr \"Vieux mots\"\n\n"
        "#. Alice: Same words\nmsgid \"alice._.2\"\nmsgstr \"Mêmes mots\"\n\n"
        "msgid \"Back\"\nmsgstr \"Retour\"\n";
    // Stands for the catalogue after msgmerge: the English in the comment is new, while the key
    // and the translation are as before.
    const QByteArray merged = QByteArray(before).replace("#. Alice: Old words", "#. Alice: New words");
    data.write("before.po", before);
    data.write("fr.po", merged);
    // The older catalogue comes first and is only compared with; the second one is marked.
    const Result result = zel_po_run({"flag-changed", data.path("before.po"), data.path("fr.po")});
    EXPECT_EQ(result.code, 0) << result.err.join('\n').toStdString();
    EXPECT_EQ(result.out, QStringList({data.path("fr.po") + ": 1 entries whose English changed marked fuzzy"}));
    // The old English is kept in a "#|" line, which makes the entry count as changed in the stats.
    // The line with the same words and "Back", whose id is its English, get no mark.
    EXPECT_EQ(data.read("fr.po"), QByteArray(merged).replace("#. Alice: New words\n",
                                                             "#. Alice: New words\n#, fuzzy\n#| msgid \"Alice: Old "
                                                             "words\"\n"));
    // value(1) is the row below the heading; without such a row it gives an empty string, and the
    // comparison fails instead of reading past the list.
    EXPECT_EQ(zel_po_run({"stats", data.path("fr.po")}).out.value(1),
              "fr                   2             0             1             1             0             3");
    // Once translated again, the entry is plain again.
    EXPECT_EQ(zel_po_run({"set-translation", data.path("fr.po"), "alice._.1", "Mots nouveaux"}).code, 0);
    // The "#|" line has to go together with the flag, or the file would differ from the merged one
    // in more than the new words.
    EXPECT_EQ(data.read("fr.po"), QByteArray(merged).replace("Vieux mots", "Mots nouveaux"));
}

// The packaged catalogues keep every placeholder and the story's names as
// their glossaries give them.
TEST(PackagedCatalogues, PassTheCheckWithTheirGlossaries) {
    const QString root = QStringLiteral(ZEL_TEST_FIXTURES_DIR "/../..");
    // No catalogue is named, so the check covers those it finds under the content root.
    const Result result =
        zel_po_run({"--asset-root", root + "/content", "check", "--glossary", root + "/docs/glossary"});
    EXPECT_EQ(result.code, 0) << result.out.join('\n').toStdString();
    ASSERT_EQ(result.out.size(), 1) << result.out.join('\n').toStdString();
    // The code alone is not enough, since glossary warnings leave it at 0; the summary has to show
    // none. The number of catalogues is left open, so adding a language does not break the test.
    EXPECT_TRUE(result.out.first().endsWith(" catalogues checked: 0 errors, 0 warnings"))
        << result.out.first().toStdString();
}
