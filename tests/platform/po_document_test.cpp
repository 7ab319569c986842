/*
 * Tests the reading and rewriting of gettext catalogues held in memory. PoDocument::parse turns a
 * text into entries with line ranges and flags; po_with_translation and po_marked_fuzzy take that
 * text, its document and an entry index and return a whole new text, which is parsed again or
 * compared byte for byte. The hand-made tricky files feed several tests, some of which pick a file
 * by position. The line wrapping of po_field is held against msgcat and the entry counts against
 * msgfmt, and checks that need one of these tools are left out where it is not installed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include "platform/po_catalogue.h"
#include "support/test_support.h"

namespace {

// Ends with a blank line and is entry 0 of each text that begins with it, so the first entry a
// test adds has index 1.
const QByteArray kHeader =
    "msgid \"\"\nmsgstr \"\"\n\"Language: fr\\n\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";

// Catalogues whose entries are easy to lose to a reader that splits the file
// at blank lines, with the msgids a reader must find in each.
struct TrickyFile {
    const char* name;
    QByteArray text;
    // In file order and without the header. A msgid used under two contexts is listed twice, as
    // "a" is in the third file.
    QStringList ids;
};

// Tests index into this list, [2] for the flags and [4] for the obsolete count, so a new file
// belongs at the end. The list is static, which keeps the returned reference valid between calls.
const QList<TrickyFile>& tricky_files() {
    static const QList<TrickyFile> files = {
        {"an obsolete entry right before a live one",
         kHeader +
             "msgid \"Next\"\nmsgstr \"Suivant\"\n\n#~ msgid \"Old\"\n#~ msgstr \"Vieux\"\nmsgid \"Back\"\nmsgstr "
             "\"Retour\"\n",
         {"Next", "Back"}},
        {"a live entry right before an obsolete one",
         kHeader + "msgid \"Back\"\nmsgstr \"Retour\"\n#~ msgid \"Old\"\n#~ msgstr \"Vieux\"\n\nmsgid \"Next\"\nmsgstr "
                   "\"Suivant\"\n",
         {"Back", "Next"}},
        {"entries without blank lines, one fuzzy with flags",
         kHeader + "msgid \"a\"\nmsgstr \"A\"\n#, fuzzy, c-format\n#| msgid \"old a %d\"\nmsgid \"b %d\"\nmsgstr \"B "
                   "%d\"\nmsgctxt \"menu\"\nmsgid \"a\"\nmsgstr \"\"\n",
         {"a", "b %d", "a"}},
        {"CRLF line ends, a byte-order mark and a plural",
         QByteArray("\xEF\xBB\xBF#, fuzzy\r\nmsgid \"\"\r\nmsgstr \"Language: fr\\n\"\r\n\r\nmsgid \"x\"\r\nmsgstr "
                    "\"\"\r\n\"X\"\r\n\r\nmsgid \"one\"\r\nmsgid_plural \"many\"\r\nmsgstr[0] \"un\"\r\nmsgstr[1] "
                    "\"plusieurs\"\r\n\r\n#. note\r\nmsgid \"y\"\r\nmsgstr \"Y\""),
         {"x", "one", "y"}},
        {"comments of an obsolete entry and many blank lines",
         kHeader + "\n\n# gone\n#, fuzzy\n#~ msgid \"\"\n#~ \"Old\"\n#~ msgstr \"Vieux\"\n\n\n#: a.dlg:1\nmsgid "
                   "\"\"\n\"Two\\n\"\n\"lines\"\nmsgstr \"\"\n\"Deux\\n\"\n\"lignes\"\n\n\n",
         {"Two\nlines"}},
    };
    return files;
}

// Positions in the result are not entry indexes, as the header is left out: "Next" of the first
// file is 0 here and 1 in document.entries.
QStringList ids_of(const platform::PoDocument& document) {
    QStringList ids;
    for (const platform::PoEntry& entry : document.entries) {
        if (!entry.header)
            ids.append(entry.id);
    }
    return ids;
}

// The text of each entry as the game and the tools read it.
QStringList contents_of(const platform::PoDocument& document) {
    // The header stays in, so item i belongs to document.entries[i] and a test can replace one
    // expected item by its index. The fuzzy "b %d" gives "|b %d|B %d|fuzzy", with nothing before
    // the first bar because it has no context.
    QStringList contents;
    for (const platform::PoEntry& entry : document.entries)
        contents.append(entry.context + u'|' + entry.id + u'|' + entry.str +
                        (entry.fuzzy ? QStringLiteral("|fuzzy") : QString()));
    return contents;
}

// The shell exits with 0 only when it finds the tool. If sh itself cannot be started, execute
// returns a negative number, which also counts as not having the tool.
bool have(const char* tool) {
    return QProcess::execute("sh", {"-c", QStringLiteral("command -v %1 >/dev/null").arg(tool)}) == 0;
}

// Runs a gettext tool on `input`; its standard output, or nothing if it failed.
std::optional<QByteArray> gettext_tool(const QString& program, QStringList arguments, const QByteArray& input,
                                       QByteArray* err = nullptr) {
    // Declared before the process, so on an early return the process is destroyed, and thereby
    // killed, before the folder with its input goes.
    QTemporaryDir dir;
    const QString path = dir.filePath("in.po");
    test::write_file(path, input);
    QProcess process;
    process.start(program, arguments << path);
    // Also false when the program could not be started at all; `err` is then left as it was.
    if (!process.waitForFinished(60000))
        return std::nullopt;
    // Filled before the exit code is looked at, so that a caller can show why a tool failed.
    if (err)
        *err = process.readAllStandardError();
    if (process.exitCode() != 0)
        return std::nullopt;
    // Empty output is still a success and not the same as std::nullopt: msgfmt writing to
    // /dev/null has nothing to print here.
    return process.readAllStandardOutput();
}

QStringList packaged_catalogues() {
    // A folder that does not exist lists as empty and raises no error, so a caller that depends on
    // the catalogues has to check for an empty list.
    const QDir dir(QStringLiteral(ZEL_TEST_FIXTURES_DIR "/../../content/assets/localization_export"));
    QStringList paths;
    for (const QString& name : dir.entryList({"*.po"}, QDir::Files, QDir::Name))
        paths.append(dir.filePath(name));
    return paths;
}

QByteArray read(const QString& path) {
    QFile file(path);
    // EXPECT, because ASSERT works only in functions that return void. After a failed open the
    // result is empty.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

}  // namespace

TEST(PoDocument, SeesEveryEntryTheGameReads) {
    for (const TrickyFile& file : tricky_files()) {
        SCOPED_TRACE(file.name);
        QString error;
        const auto document = platform::PoDocument::parse(file.text, &error);
        ASSERT_TRUE(document) << error.toStdString();
        EXPECT_EQ(ids_of(*document), file.ids);
        const auto catalogue = platform::PoCatalogue::parse(file.text);
        ASSERT_TRUE(catalogue);
        // What the catalogue should hold. In the third file "a" counts, "b %d" is fuzzy and the
        // "a" under "menu" has no translation, so the size must be 1.
        qsizetype shown = 0;
        for (const platform::PoEntry& entry : document->entries) {
            if (entry.header || entry.fuzzy || !entry.translated)
                continue;
            ++shown;
            EXPECT_EQ(catalogue->lookup(entry.id, entry.context), entry.str) << entry.id.toStdString();
        }
        EXPECT_EQ(catalogue->size(), shown);
    }
    // The loop above has already asserted that this file parses, so the result is used unchecked.
    // Entry 0 is the header and entry 1 is "a", which makes entry 2 the fuzzy "b %d".
    const auto document = platform::PoDocument::parse(tricky_files()[2].text);
    const platform::PoEntry& fuzzy = document->entries[2];
    EXPECT_TRUE(fuzzy.fuzzy);
    EXPECT_EQ(fuzzy.flags, QStringList({"fuzzy", "c-format"}));
    EXPECT_TRUE(fuzzy.has_previous_id);
    EXPECT_EQ(fuzzy.previous_id, "old a %d");
    // The obsolete entry has a comment, a flag line and a msgid over two lines, and must still
    // count as one.
    EXPECT_EQ(platform::PoDocument::parse(tricky_files()[4].text)->obsolete, 1);
}

// Putting a translation into one entry of any of these files changes that
// entry's translation (and fuzzy flag) and nothing else, byte for byte.
TEST(PoDocument, ATranslationChangesOneEntryAndNoOtherByte) {
    // Has quotes, a line feed and non-ASCII letters and is longer than a catalogue line, so
    // escaping, wrapping and encoding must all survive the way out and back.
    const QString translation = QStringLiteral(
        "Une « longue » traduction \"entre guillemets\", sur deux lignes\navec une fin qui dépasse largement la "
        "largeur d'une ligne de catalogue.");
    for (const TrickyFile& file : tricky_files()) {
        SCOPED_TRACE(file.name);
        const auto document = platform::PoDocument::parse(file.text);
        ASSERT_TRUE(document);
        // Starts at 0, so the header's msgstr is replaced too. Each round begins again from
        // file.text, because the line numbers in `document` fit only that text.
        for (qsizetype i = 0; i < document->entries.size(); ++i) {
            SCOPED_TRACE(i);
            const platform::PoEntry& entry = document->entries[i];
            const auto written = platform::po_with_translation(file.text, *document, i, translation, true);
            // One string cannot fill the several msgstr[n] of a plural, so the call must give
            // nothing.
            if (entry.plural) {
                EXPECT_FALSE(written);
                continue;
            }
            ASSERT_TRUE(written);
            const auto after = platform::PoDocument::parse(*written);
            ASSERT_TRUE(after) << written->toStdString();
            QStringList expected = contents_of(*document);
            // Without "|fuzzy" even if the entry had it, since setting the translation this way
            // clears the flag.
            expected[i] = entry.context + u'|' + entry.id + u'|' + translation;
            EXPECT_EQ(contents_of(*after), expected);
            const QList<QByteArray> before_lines = file.text.split('\n');
            const QList<QByteArray> after_lines = written->split('\n');
            // end_line is one past the entry, so this counts the lines after it: of 13 lines with
            // end_line 7, 6 remain. They are matched from the end of the file because the new
            // msgstr may take more or fewer lines than the old one. Splitting at the line feed
            // leaves a carriage return on its line, so the CRLF file has its line ends compared as
            // well.
            const qsizetype tail = before_lines.size() - entry.end_line;
            EXPECT_EQ(after_lines.mid(0, entry.first_line), before_lines.mid(0, entry.first_line));
            EXPECT_EQ(after_lines.mid(after_lines.size() - tail), before_lines.mid(entry.end_line));
            // The previous text must go together with the flag. Only "b %d" in the third file
            // starts out with one.
            EXPECT_EQ(after->entries[i].previous_id, QString());
        }
    }
}

TEST(PoDocument, MarkingFuzzyKeepsTheOtherFlagsAndRecordsThePreviousText) {
    const QByteArray text = kHeader +
                            "#. Alice: Old words\n#: a.dialogue:3\n#, c-format\nmsgid \"a._.1\"\nmsgstr \"Vieux\"\n\n"
                            "#. Alice: Other\nmsgctxt \"x\"\nmsgid \"a._.2\"\nmsgstr \"Autre\"\n";
    const auto document = platform::PoDocument::parse(text);
    ASSERT_TRUE(document);
    // Entry 1 has a flag line already, so fuzzy goes in front of c-format and the previous text is
    // put between that line and the msgid.
    const QByteArray first = platform::po_marked_fuzzy(text, *document, 1, "Alice: Old words");
    EXPECT_EQ(first, kHeader +
                         "#. Alice: Old words\n#: a.dialogue:3\n#, fuzzy, c-format\n#| msgid \"Alice: Old words\"\n"
                         "msgid \"a._.1\"\nmsgstr \"Vieux\"\n\n#. Alice: Other\nmsgctxt \"x\"\nmsgid \"a._.2\"\nmsgstr "
                         "\"Autre\"\n");
    // Made from the untouched text, which is the one `document` describes. Entry 2 has no flag
    // line, so one is added below its comment, and the previous text goes above msgctxt.
    const QByteArray second = platform::po_marked_fuzzy(text, *document, 2, "Alice: Another");
    EXPECT_TRUE(
        second.endsWith("#. Alice: Other\n#, fuzzy\n#| msgid \"Alice: Another\"\nmsgctxt \"x\"\nmsgid "
                        "\"a._.2\"\nmsgstr \"Autre\"\n"))
        << second.toStdString();
    // And setting the translation takes both back out.
    const auto marked = platform::PoDocument::parse(first);
    ASSERT_TRUE(marked);
    // Needs the document parsed from `first`, as the marking added a line. Writing the same
    // "Vieux" again turns "#, fuzzy, c-format" back into "#, c-format" and drops the previous
    // text.
    EXPECT_EQ(*platform::po_with_translation(first, *marked, 1, "Vieux", true), text);
}

// Texts that msgcat wraps in every way there is: long lines at spaces,
// line feeds inside and at the end, escapes next to a break, words longer
// than a line, Japanese and Chinese without spaces, wide punctuation, a
// previous text behind "#| ".
TEST(PoField, WrapsLikeMsgcat) {
    if (!have("msgcat"))
        GTEST_SKIP() << "gettext is not installed";
    const QStringList texts = {
        "",
        "Short",
        "A line that is exactly as long as the room left on the first line of it..",
        "A line that is exactly as long as the room left on the first line of it...",
        "Salut, désolée de te déranger ! Mabel, du numéro 12, m'a donné ton numéro.",
        "Tu m'as demandé « un bon livre, pas trop long ». J'ai pris ça très au sérieux, vraiment très au sérieux.",
        "Two\nlines",
        "Ends with a line feed\n",
        "\n\nleading line feeds and \"quotes\" \\ and a tab\there",
        "Quote at the break point: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa \"quoted words\" and more text "
        "after it",
        "Şimdi tezgâha bir isim lazım. İsim bulmakta berbatım. Geçen yıl sadece \"Pastalar\"dı.",
        "Averyveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryveryverylongword and then some",
        "こんにちは、突然ごめんなさい！12番地のメイベルさんに番号を教えてもらいました。ありがとうございます。",
        "今メイベルさんから電話が！ビスケット、メイベルさんの温室でトマトの隣で寝てたって！「本当に？」と聞きました。",
        "谢谢你帮忙。饼干也向你道谢。好吧，它只是打了个哈欠。不过我们都很感激你，真的非常感激你的帮助和耐心。",
        "Привет! Извини, что беспокою. Мейбл из дома номер 12 дала мне твой номер, надеюсь, ты не против.",
        "Hyphenated-words-that-go-on-and-on-across-the-line-so-that-the-line-must-break-somewhere-inside",
        "Numbers 1,000,000 and 3.14159 and paths like content/assets/dialogue/alice_chapter_1.dialogue:18 to break",
        "%1 of %2 chats: {character_name} sent 12 messages (50 %) at 10:30 — see https://example.org/a/b/c?d=e",
        "Emoji ☕ and ✨ in a long line that has to wrap somewhere near the end of the line 🙂🙂",
    };
    // Each text goes in twice: as the msgstr of k0, k1 and so on, and as the previous msgid of the
    // fuzzy entries k0p, k1p and so on. The numbered keys keep the msgids distinct, since msgcat
    // rejects a message defined twice.
    QByteArray po = kHeader;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString key = QStringLiteral("k%1").arg(i);
        po +=
            (platform::po_field("msgid", key) + u'\n' + platform::po_field("msgstr", texts[i]) + QStringLiteral("\n\n"))
                .toUtf8();
        // The prefix takes up room on each line, so a text can break at other places here than in
        // its msgstr.
        po += ("#, fuzzy\n" + platform::po_field("msgid", texts[i], "#| ") + u'\n' +
               platform::po_field("msgid", key + u'p') + QStringLiteral("\nmsgstr \"x\"\n\n"))
                  .toUtf8();
    }
    // The last entry leaves a blank line at the end, where msgcat closes its output with a single
    // line feed.
    po.chop(1);
    QByteArray err;
    const auto formatted = gettext_tool("msgcat", {"-o", "-"}, po, &err);
    ASSERT_TRUE(formatted) << err.toStdString();
    const QList<QByteArray> ours = po.split('\n');
    const QList<QByteArray> theirs = formatted->split('\n');
    // Stops at the first line that differs, since one extra break shifts the lines after it. The
    // sizes are compared afterwards, for the case that one text is only the beginning of the
    // other.
    for (qsizetype i = 0; i < std::min(ours.size(), theirs.size()); ++i)
        ASSERT_EQ(ours[i].toStdString(), theirs[i].toStdString()) << "line " << i + 1;
    EXPECT_EQ(ours.size(), theirs.size());
}

// The packaged catalogues are written as msgmerge writes them, so neither
// update-pot.sh nor zel-po rewraps the other's lines; every translation in
// them comes out of po_field line for line.
TEST(PoField, PackagedCataloguesAreAsMsgcatWritesThemAndAsZelPoWritesThem) {
    const QStringList paths = packaged_catalogues();
    ASSERT_FALSE(paths.isEmpty());
    // Without msgcat the comparison with po_field below still runs, as it needs no tool.
    const bool msgcat = have("msgcat");
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray text = read(path);
        if (msgcat) {
            const auto formatted = gettext_tool("msgcat", {"-o", "-"}, text);
            ASSERT_TRUE(formatted);
            // Compared inside EXPECT_TRUE, so that a failure does not print two whole catalogues.
            EXPECT_TRUE(*formatted == text) << "run msgcat -o FILE FILE on it";
        }
        const auto document = platform::PoDocument::parse(text);
        ASSERT_TRUE(document);
        const QList<QByteArray> lines = text.split('\n');
        for (const platform::PoEntry& entry : document->entries) {
            // A negative str_first gives no line range to cut out of the file.
            if (entry.str_first < 0)
                continue;
            // str_end is one past the last line. The join puts no line feed at the end, just as
            // po_field leaves that to its caller.
            const QByteArray written = lines.mid(entry.str_first, entry.str_end - entry.str_first).join('\n');
            ASSERT_EQ(platform::po_field("msgstr", entry.str).toUtf8().toStdString(), written.toStdString());
        }
    }
}

// What msgfmt counts in a file is what the reader counts: translated, fuzzy
// and untranslated entries alike. The tricky files and the packaged
// catalogues are both held to it.
TEST(PoDocument, CountsWhatMsgfmtCounts) {
    if (!have("msgfmt"))
        GTEST_SKIP() << "gettext is not installed";
    QList<QByteArray> texts;
    for (const TrickyFile& file : tricky_files()) {
        if (!file.text.contains('\r'))  // msgfmt takes LF files only
            texts.append(file.text);
    }
    // Both fuzzy and empty: it has to count as untranslated, not as fuzzy.
    texts.append(kHeader + "#, fuzzy\nmsgid \"empty and fuzzy\"\nmsgstr \"\"\n");
    // A header with an empty msgstr must still be taken for the header, which leaves one
    // translated message.
    texts.append("#, fuzzy\nmsgid \"\"\nmsgstr \"\"\n\nmsgid \"after an empty header\"\nmsgstr \"x\"\n");
    for (const QString& path : packaged_catalogues())
        texts.append(read(path));
    // msgfmt leaves out fuzzy and untranslated counts that are zero, so those groups are optional,
    // and toInt makes 0 of a group that did not match. "1 translated message, 2 untranslated
    // messages." gives 1, 0 and 2.
    static const QRegularExpression numbers(
        R"((\d+) translated messages?(?:, (\d+) fuzzy translations?)?(?:, (\d+) untranslated messages?)?)");
    for (const QByteArray& text : texts) {
        // The texts carry no names, so their first 300 bytes identify them; the shared header
        // takes up 81 of those.
        SCOPED_TRACE(text.left(300).toStdString());
        QByteArray err;
        // The statistics arrive on standard error, while the compiled catalogue is thrown away.
        ASSERT_TRUE(gettext_tool("msgfmt", {"--statistics", "-o", "/dev/null"}, text, &err)) << err.toStdString();
        const auto match = numbers.match(QString::fromUtf8(err));
        ASSERT_TRUE(match.hasMatch()) << err.toStdString();
        const auto document = platform::PoDocument::parse(text);
        ASSERT_TRUE(document);
        int translated = 0, fuzzy = 0, untranslated = 0;
        for (const platform::PoEntry& entry : document->entries) {
            if (entry.header)
                continue;
            // Asks for a missing translation first, so a fuzzy entry without one lands in
            // `untranslated`. The third tricky file gives one of each kind.
            ++(!entry.translated ? untranslated : entry.fuzzy ? fuzzy : translated);
        }
        EXPECT_EQ(translated, match.captured(1).toInt());
        EXPECT_EQ(fuzzy, match.captured(2).toInt());
        EXPECT_EQ(untranslated, match.captured(3).toInt());
    }
}
