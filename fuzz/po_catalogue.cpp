// Players drop their own catalogues into the game, so any bytes at all must
// either load as a catalogue or be refused, without a crash, a hang or a
// sanitizer report, and a loaded catalogue must answer lookups.
// The translators' tools read the same bytes through the same reader, and
// zel-po set-translation must change one entry and nothing else: for every
// input the reader accepts (the stand-in for what msgfmt accepts), putting a
// translation into one entry, picked by the input's last byte, gives a file
// that loads again with that entry's new translation, every other entry's
// context, msgid, msgstr and fuzzy flag as before, and the lines outside that
// entry byte for byte as they were.
// Seeds: fuzz/corpus/po_catalogue; dictionary: fuzz/po_catalogue.dict.
#include <QByteArray>
#include <QList>
#include <QString>

#include "platform/po_catalogue.h"

namespace {

struct Content {
    QString context;
    QString id;
    QString str;
    bool fuzzy;
    bool operator==(const Content&) const = default;
};

QList<Content> contents(const platform::PoDocument& document) {
    QList<Content> result;
    for (const platform::PoEntry& e : document.entries)
        result.append({e.context, e.id, e.str, e.fuzzy});
    return result;
}

void check_one_translation(const QByteArray& text, const platform::PoDocument& document, qsizetype index) {
    // Quotes, a backslash, a line feed inside and at the end, and more than
    // a line's width, so that escaping and wrapping are both exercised.
    static const QString translation = QStringLiteral(
        "Une \"traduction\" \\ assez longue pour passer à la ligne, avec un saut ici\net encore du texte à la fin, "
        "qui se termine par un saut\n");
    const platform::PoEntry& entry = document.entries[index];
    const auto written = platform::po_with_translation(text, document, index, translation, /*clear_fuzzy=*/true);
    if (!written) {
        if (!entry.plural)
            __builtin_trap();  // only a plural entry is refused
        return;
    }
    const auto again = platform::PoDocument::parse(*written);
    if (!again)
        __builtin_trap();  // the tool wrote a file the game refuses
    QList<Content> expected = contents(document);
    expected[index].str = translation;
    expected[index].fuzzy = false;
    if (contents(*again) != expected)
        __builtin_trap();  // another entry changed, or this one did not
    if (again->obsolete != document.obsolete)
        __builtin_trap();
    const QList<QByteArray> before = text.split('\n');
    const QList<QByteArray> after = written->split('\n');
    const qsizetype tail = before.size() - entry.end_line;
    if (after.size() < entry.first_line + tail || after.mid(0, entry.first_line) != before.mid(0, entry.first_line) ||
        after.mid(after.size() - tail) != before.mid(entry.end_line))
        __builtin_trap();  // a byte outside the entry changed
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const auto catalogue = platform::PoCatalogue::parse(text, &error);
    const auto document = platform::PoDocument::parse(text);
    if (!catalogue) {
        if (error.isEmpty())
            __builtin_trap();  // a refusal always says why
        if (document)
            __builtin_trap();  // the tools and the game disagree
        return 0;
    }
    if (!document)
        __builtin_trap();
    (void)catalogue->lookup(QStringLiteral("Back"));
    (void)catalogue->lookup(QStringLiteral("Back"), QStringLiteral("button"));
    (void)catalogue->header_field(QStringLiteral("Language"));
    if (!document->entries.isEmpty() && size > 0)
        check_one_translation(text, *document, data[size - 1] % document->entries.size());
    return 0;
}
