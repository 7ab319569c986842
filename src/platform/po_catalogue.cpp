/*
 * Reads gettext PO text and writes edits back into it. PoReader cuts the text into lines, gathers
 * each entry's fields and hands them over in finish_entry(), which fills the lookup table of a
 * PoCatalogue and, when a PoDocument is given, also records the entry with its line numbers.
 * po_marked_fuzzy() and po_with_translation() use those numbers to rewrite only the affected
 * lines, with po_field() escaping and wrapping the new strings. The numbers fit only the text they
 * were parsed from, so an edited text must be parsed again before the next edit.
 */
#include "platform/po_catalogue.h"

#include <QFile>
#include <QList>
#include <QTextBoundaryFinder>

#include <utility>

namespace platform {
namespace {

// Line feed is absent because lines are cut at it beforehand. Carriage return counts as blank,
// which is how CRLF files read the same as LF ones.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

QByteArrayView trimmed(QByteArrayView line) {
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && is_blank(line[begin]))
        ++begin;
    while (end > begin && is_blank(line[end - 1]))
        --end;
    return line.sliced(begin, end - begin);
}

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads one quoted PO string starting at the opening quote and appends its
// unescaped bytes to `out`. Anything but blanks after the closing quote is a
// fault in the file.
bool read_quoted(QByteArrayView text, QByteArray& out, QString& error) {
    // On failure `out` keeps what was read before the fault; read_comment() relies on this.
    if (text.isEmpty() || text[0] != '"') {
        error = QStringLiteral("expected a quoted string");
        return false;
    }
    qsizetype i = 1;
    const qsizetype n = text.size();
    while (i < n && text[i] != '"') {
        if (text[i] != '\\') {
            // Copies everything up to the next quote or backslash in one append. No byte of a
            // multi-byte UTF-8 character equals either of them, so a run cannot stop inside a
            // character.
            qsizetype run_end = i + 1;
            while (run_end < n && text[run_end] != '"' && text[run_end] != '\\')
                ++run_end;
            out.append(text.sliced(i, run_end - i));
            i = run_end;
            continue;
        }
        // A backslash as the last byte has nothing to escape; the test also keeps the read of
        // text[i + 1] in range.
        if (i + 1 >= n) {
            error = QStringLiteral("unterminated string");
            return false;
        }
        const char e = text[i + 1];
        i += 2;
        switch (e) {
            case 'n':
                out.append('\n');
                break;
            case 't':
                out.append('\t');
                break;
            case 'r':
                out.append('\r');
                break;
            case 'a':
                out.append('\a');
                break;
            case 'b':
                out.append('\b');
                break;
            case 'f':
                out.append('\f');
                break;
            case 'v':
                out.append('\v');
                break;
            case '\\':
                out.append('\\');
                break;
            case '"':
                out.append('"');
                break;
            case '\'':
                out.append('\'');
                break;
            case '?':
                out.append('?');
                break;
            // Takes at most two digits: \x41 gives 4 * 16 + 1 = 65, the letter A, and in \x414 the
            // last 4 is plain text.
            case 'x': {
                int value = 0;
                int digits = 0;
                while (i < n && digits < 2 && hex_value(text[i]) >= 0) {
                    value = value * 16 + hex_value(text[i]);
                    ++i;
                    ++digits;
                }
                if (digits == 0) {
                    error = QStringLiteral("\\x without hex digits");
                    return false;
                }
                out.append(static_cast<char>(value));
                break;
            }
            default:
                // Up to three octal digits, the first already in `e`: \101 goes 1, 8, 65, the
                // letter A. Three digits can reach 511, so the mask keeps the low byte.
                if (e >= '0' && e <= '7') {
                    int value = e - '0';
                    int digits = 1;
                    while (i < n && digits < 3 && text[i] >= '0' && text[i] <= '7') {
                        value = value * 8 + (text[i] - '0');
                        ++i;
                        ++digits;
                    }
                    out.append(static_cast<char>(value & 0xff));
                    break;
                }
                error = QStringLiteral("unknown escape sequence \\%1").arg(QLatin1Char(e));
                return false;
        }
    }
    // The loop stops at the closing quote or at the end of the line, and only the first makes a
    // complete string.
    if (i >= n) {
        error = QStringLiteral("unterminated string");
        return false;
    }
    if (!trimmed(text.sliced(i + 1)).isEmpty()) {
        error = QStringLiteral("unexpected text after the closing quote");
        return false;
    }
    return true;
}

}  // namespace

// A line-by-line reader for the subset of PO that gettext's tools write. It is
// strict about structure (a damaged file is refused rather than half loaded) and
// lenient about whitespace and line endings.
class PoReader {
public:
    // With `document`, every entry is also noted there with its lines.
    explicit PoReader(PoDocument* document = nullptr) : _document(document) {}

    // A reader serves one run: _line, _header_seen and _obsolete are not reset here. On failure
    // `catalogue` may already hold entries from before the fault, so the callers discard it.
    bool run(const QByteArray& raw, PoCatalogue& catalogue, QString& error) {
        QByteArrayView text(raw);
        if (text.startsWith("\xEF\xBB\xBF"))
            text = text.sliced(3);
        if (!text.isValidUtf8()) {
            error = QStringLiteral("the file is not valid UTF-8");
            return false;
        }
        _catalogue = &catalogue;
        // Roughly one entry per hundred bytes in exported catalogues; saves
        // the table from growing step by step.
        _catalogue->_messages.reserve(text.size() / 100);
        qsizetype start = 0;
        // With `<=`, text ending in a line feed yields one last empty line, which closes the last
        // entry. Without a final line feed the loop ends right after the last line, and the
        // finish_entry() below does the closing.
        while (start <= text.size()) {
            qsizetype end = text.indexOf('\n', start);
            if (end < 0)
                end = text.size();
            ++_line;
            if (!read_line(trimmed(text.sliced(start, end - start)), error))
                return fail(error);
            start = end + 1;
        }
        if (!finish_entry(error))
            return fail(error);
        return true;
    }

private:
    // Which string a following line that starts with a quote continues. None means there is
    // nothing to continue; IdPlural and OtherStr are read for their syntax, but their text is not
    // kept.
    enum class Field { None, Context, Id, IdPlural, Str, OtherStr };

    // What has been read of the current entry. The has_ flags are separate from the strings
    // because an empty msgid or msgstr still counts as given. Strings stay bytes until
    // finish_entry(), so a character written as \xC3\xA9 or split over two quoted lines is decoded
    // whole.
    struct Entry {
        bool fuzzy = false;
        bool has_context = false;
        bool has_id = false;
        bool has_str = false;
        bool plural = false;
        QByteArray context;
        QByteArray id;
        QByteArray str;
        QByteArray ignored;
    };

    // The keyword the last #| line belonged to, needed because a long previous text goes on in #|
    // lines that have none.
    enum class Previous { None, Id, Other };

    // The message is inserted last, so a % sign inside it is not taken for a place marker. A fault
    // found by finish_entry() is reported at the line that ended the entry, not where the entry
    // began.
    bool fail(QString& error) {
        error = QStringLiteral("line %1: %2").arg(_line).arg(error);
        return false;
    }

    // The line being read, counted from 0.
    qsizetype index() const { return _line - 1; }

    // The line being read belongs to the entry being read.
    void take_line() {
        // first_line is -1 until the entry has a line, and end_line is one past its last: lines
        // with indexes 4 to 6 give 4 and 7.
        if (_detail.first_line < 0)
            _detail.first_line = index();
        _detail.end_line = index() + 1;
    }

    // A blank line ends the entry, and comments or flags with no msgid after them are dropped
    // there. The #~ test has to come before the general # one, which would take obsolete lines for
    // comments of the next entry.
    bool read_line(QByteArrayView line, QString& error) {
        if (line.isEmpty())
            return finish_entry(error);
        if (line.startsWith("#~")) {
            const QByteArrayView rest = trimmed(line.sliced(2));
            // An obsolete entry is counted by its msgid line. The character after the word is
            // tested so that msgid_plural does not count as a second entry.
            if (rest.startsWith("msgid") && rest.size() > 5 && (is_blank(rest[5]) || rest[5] == '"'))
                ++_obsolete;
            // Obsolete entries are kept by the tools only for translators; the
            // flags in front of one belong to it, not to the next entry.
            if (_entry.has_id || _entry.has_context)
                return finish_entry(error);
            _entry = Entry{};
            _field = Field::None;
            _detail = first_entry();
            return true;
        }
        if (line.startsWith('#')) {
            // A comment after msgstr belongs to the next entry even with no blank line between, so
            // the finished entry is closed before take_line() notes this line.
            if (_entry.has_str && !finish_entry(error))
                return false;
            take_line();
            if (line.startsWith("#,"))
                read_flags(line.sliced(2));
            else if (_document)
                read_comment(line);
            return true;
        }
        if (line.startsWith('"')) {
            if (_field == Field::None) {
                error = QStringLiteral("a string outside of any entry");
                return false;
            }
            take_line();
            if (_field == Field::Str && !_entry.plural)
                _detail.str_end = index() + 1;
            return read_quoted(line, target(), error);
        }
        // The keyword ends at a blank or a quote, so a missing space before the string is
        // accepted.
        qsizetype word_end = 0;
        while (word_end < line.size() && !is_blank(line[word_end]) && line[word_end] != '"')
            ++word_end;
        const QByteArrayView keyword = line.first(word_end);
        if (!start_field(keyword, error))
            return false;
        // Must follow start_field(), which may close the previous entry; called earlier, it would
        // count this line to that one.
        take_line();
        return read_quoted(trimmed(line.sliced(word_end)), target(), error);
    }

    void read_flags(QByteArrayView flags) {
        if (_detail.flags_line < 0)
            _detail.flags_line = index();
        for (const QByteArray& flag : flags.toByteArray().split(',')) {
            const QByteArrayView name = trimmed(flag);
            if (name == "fuzzy")
                _entry.fuzzy = true;
            if (_document && !name.isEmpty())
                _detail.flags.append(QString::fromUtf8(name));
        }
    }

    // Extracted comments and the previous text that msgmerge keeps for a
    // fuzzy entry; the tools show and count them, the game has no use for them.
    void read_comment(QByteArrayView line) {
        if (line.startsWith("#.")) {
            QByteArrayView text = line.sliced(2);
            if (text.startsWith(' '))
                text = text.sliced(1);
            _detail.comments.append(QString::fromUtf8(text));
            return;
        }
        if (!line.startsWith("#|"))
            return;
        if (_detail.previous_first < 0)
            _detail.previous_first = index();
        _detail.previous_end = index() + 1;
        const QByteArrayView rest = trimmed(line.sliced(2));
        QByteArrayView quoted = rest;
        // A line such as #| msgid "old" sets _previous anew, while a bare #| "text" goes on with
        // the keyword before it. msgctxt and msgid_plural become Other, and their text is skipped.
        if (!rest.startsWith('"')) {
            qsizetype word_end = 0;
            while (word_end < rest.size() && !is_blank(rest[word_end]) && rest[word_end] != '"')
                ++word_end;
            _previous = rest.first(word_end) == "msgid" ? Previous::Id : Previous::Other;
            quoted = trimmed(rest.sliced(word_end));
            _detail.has_previous_id = _detail.has_previous_id || _previous == Previous::Id;
        }
        if (_previous != Previous::Id)
            return;
        // A comment, so a damaged one is read as far as it goes, not refused.
        QByteArray text;
        QString ignored;
        read_quoted(quoted, text, ignored);
        _detail.previous_id += QString::fromUtf8(text);
    }

    // Enforces the order msgctxt (optional), msgid, msgid_plural (optional), then msgstr, or
    // msgstr[0] and further forms for a plural. msgctxt and msgid also close the current entry if
    // it has its msgstr, so blank lines between entries are not required. On success _field tells
    // target() where the quoted text goes.
    bool start_field(QByteArrayView keyword, QString& error) {
        if (keyword == "msgctxt") {
            if (_entry.has_str && !finish_entry(error))
                return false;
            if (_entry.has_context || _entry.has_id)
                return misplaced(keyword, error);
            _entry.has_context = true;
            _field = Field::Context;
            return true;
        }
        if (keyword == "msgid") {
            if (_entry.has_str && !finish_entry(error))
                return false;
            if (_entry.has_id)
                return misplaced(keyword, error);
            _entry.has_id = true;
            _field = Field::Id;
            return true;
        }
        if (keyword == "msgid_plural") {
            if (!_entry.has_id || _entry.has_str || _entry.plural)
                return misplaced(keyword, error);
            _entry.plural = true;
            _field = Field::IdPlural;
            return true;
        }
        if (keyword == "msgstr") {
            if (!_entry.has_id || _entry.has_str || _entry.plural)
                return misplaced(keyword, error);
            _entry.has_str = true;
            _field = Field::Str;
            _detail.str_first = index();
            _detail.str_end = index() + 1;
            return true;
        }
        if (keyword.startsWith("msgstr[") && keyword.endsWith("]")) {
            bool ok = false;
            // The 8 is the seven characters of msgstr[ plus the closing bracket: msgstr[12] is 10
            // long, which leaves the 2 characters 12. Empty brackets fail in toInt(). The local
            // `index` hides the method index() in this block.
            const int index = keyword.sliced(7, keyword.size() - 8).toByteArray().toInt(&ok);
            if (!ok || index < 0 || !_entry.plural)
                return misplaced(keyword, error);
            // Form 0 has to come first, and once, as it sets has_str. The other forms depend on
            // it.
            if (index == 0) {
                if (_entry.has_str)
                    return misplaced(keyword, error);
                _entry.has_str = true;
                _field = Field::Str;
            } else {
                if (!_entry.has_str)
                    return misplaced(keyword, error);
                _field = Field::OtherStr;
            }
            return true;
        }
        error = QStringLiteral("unknown keyword '%1'").arg(QString::fromUtf8(keyword));
        return false;
    }

    bool misplaced(QByteArrayView keyword, QString& error) {
        error = QStringLiteral("'%1' out of place").arg(QString::fromUtf8(keyword));
        return false;
    }

    // Gives the string that quoted text is appended to. Of a plural entry's translations only
    // msgstr[0] reaches `str`; the plural id and the other forms land in `ignored`, which goes
    // away with the entry.
    QByteArray& target() {
        switch (_field) {
            case Field::Context:
                return _entry.context;
            case Field::Id:
                return _entry.id;
            case Field::Str:
                return _entry.str;
            default:
                return _entry.ignored;
        }
    }

    // Closes the current entry at a blank line, at the start of another entry or at the end of the
    // text. The state is swapped out first, so each way out leaves the reader ready for a new
    // entry. A call with nothing pending is harmless: without msgid and msgctxt it just drops
    // stray comments and flags.
    bool finish_entry(QString& error) {
        const Entry entry = std::exchange(_entry, Entry{});
        PoEntry detail = std::exchange(_detail, first_entry());
        _field = Field::None;
        _previous = Previous::None;
        if (!entry.has_id && !entry.has_context)
            return true;
        if (!entry.has_id) {
            error = QStringLiteral("msgctxt without msgid");
            return false;
        }
        if (!entry.has_str) {
            error = QStringLiteral("msgid without msgstr");
            return false;
        }
        const QString id = QString::fromUtf8(entry.id);
        const QString str = QString::fromUtf8(entry.str);
        if (_document) {
            // An empty header is one more untranslated entry, as msgfmt counts it.
            detail.header = !entry.has_context && id.isEmpty() && !_header_seen && !str.isEmpty();
            detail.fuzzy = entry.fuzzy;
            detail.plural = entry.plural;
            detail.has_context = entry.has_context;
            detail.translated = !str.isEmpty();
            detail.context = QString::fromUtf8(entry.context);
            detail.id = id;
            detail.str = str;
            // A negative str_first tells po_with_translation() that there is no single msgstr to
            // replace.
            if (entry.plural)
                detail.str_first = detail.str_end = -1;
            // The document gets each complete entry, including fuzzy, untranslated and duplicate
            // ones; the catalogue below gets only usable messages.
            _document->entries.append(std::move(detail));
        }
        // An empty msgid without msgctxt is the header. Returning here keeps its text out of the
        // message table, and a second such entry is not read at all.
        if (!entry.has_context && id.isEmpty()) {
            // The header is read even when it is marked fuzzy, as the tools
            // mark a freshly made catalogue's header.
            if (!_header_seen)
                read_header(str);
            _header_seen = true;
            return true;
        }
        // Left out of the table so that lookup() gives an empty string, as it does for an unknown
        // key.
        if (entry.fuzzy || str.isEmpty())
            return true;
        const QString key = PoCatalogue::message_key(id, QString::fromUtf8(entry.context));
        // Duplicates are a translator's slip; the first one stays, as in the
        // order the file is read.
        if (!_catalogue->_messages.contains(key))
            _catalogue->_messages.insert(key, str);
        return true;
    }

    // Splits a line such as Language: de at its first colon, so the value may hold colons of its
    // own. Lines with no colon, or with nothing before it, are passed over. Without a Language
    // line the locale is empty.
    void read_header(const QString& text) {
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            const qsizetype colon = line.indexOf(QLatin1Char(':'));
            if (colon <= 0)
                continue;
            _catalogue->_header.insert(line.first(colon).trimmed(), line.sliced(colon + 1).trimmed());
        }
        _catalogue->_locale = _catalogue->_header.value(QStringLiteral("Language"));
    }

public:
    qsizetype obsolete() const { return _obsolete; }

private:
    PoDocument* _document = nullptr;
    PoCatalogue* _catalogue = nullptr;
    Entry _entry;
    PoEntry _detail = first_entry();
    Field _field = Field::None;
    Previous _previous = Previous::None;
    bool _header_seen = false;
    qsizetype _obsolete = 0;
    qsizetype _line = 0;

    // Sets first_line to -1, the mark take_line() looks for, so a new _detail has to come from
    // here and not from a plain PoEntry.
    static PoEntry first_entry() {
        PoEntry entry;
        entry.first_line = -1;
        return entry;
    }
};

// finish_entry() and lookup() both build their keys here, so that stored and requested keys match.
// An empty context gives the same key as none at all.
QString PoCatalogue::message_key(const QString& key, const QString& context) {
    // gettext's own separator between context and id; it cannot occur in either.
    return context.isEmpty() ? key : context + QChar(0x04) + key;
}

std::shared_ptr<const PoCatalogue> PoCatalogue::parse(const QByteArray& text, QString* error) {
    auto catalogue = std::make_shared<PoCatalogue>();
    QString why;
    PoReader reader;
    // The half-filled catalogue is dropped on a fault: the caller gets a complete one or null.
    // `error` may be null and is written only on failure.
    if (!reader.run(text, *catalogue, why)) {
        if (error)
            *error = why;
        return nullptr;
    }
    return catalogue;
}

std::shared_ptr<const PoCatalogue> PoCatalogue::load(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = path + QStringLiteral(": ") + file.errorString();
        return nullptr;
    }
    auto catalogue = std::make_shared<PoCatalogue>();
    QString why;
    PoReader reader;
    if (!reader.run(file.readAll(), *catalogue, why)) {
        if (error)
            *error = path + QStringLiteral(": ") + why;
        return nullptr;
    }
    catalogue->_file_path = path;
    return catalogue;
}

// An empty result stands for unknown, fuzzy and untranslated messages alike, since finish_entry()
// stores no message with an empty text.
QString PoCatalogue::lookup(const QString& key, const QString& context) const {
    const auto found = _messages.constFind(message_key(key, context));
    return found == _messages.constEnd() ? QString() : found.value();
}

QString PoCatalogue::header_field(const QString& name) const {
    return _header.value(name);
}

}  // namespace platform

namespace platform {

std::optional<PoDocument> PoDocument::parse(const QByteArray& text, QString* error) {
    PoDocument document;
    // The reader needs a catalogue to fill, but this one is thrown away; the entries reach
    // `document` through the pointer given to the reader.
    PoCatalogue catalogue;
    PoReader reader(&document);
    QString why;
    if (!reader.run(text, catalogue, why)) {
        if (error)
            *error = why;
        return std::nullopt;
    }
    document.obsolete = reader.obsolete();
    return document;
}

namespace {

// How many columns a character takes in a terminal, as gettext counts them
// to wrap: two for the East Asian wide and full-width ones, none for
// combining marks and controls.
int column_width(char32_t c) {
    struct Range {
        char32_t first;
        char32_t last;
    };
    // Must stay sorted, because the loop stops at the first range that begins after `c`. U+4E2D
    // lies in 4E00 to 9FFF and takes two columns; U+0301 lies before the first range and goes on
    // to the category test, which gives 0.
    static constexpr Range wide[] = {
        {0x1100, 0x115F},   {0x231A, 0x231B}, {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},
        {0x23F3, 0x23F3},   {0x25FD, 0x25FE}, {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},
        {0x2693, 0x2693},   {0x26A1, 0x26A1}, {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},
        {0x26CE, 0x26CE},   {0x26D4, 0x26D4}, {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
        {0x26FA, 0x26FA},   {0x26FD, 0x26FD}, {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},
        {0x274C, 0x274C},   {0x274E, 0x274E}, {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},
        {0x27B0, 0x27B0},   {0x27BF, 0x27BF}, {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},
        {0x2E80, 0x303E},   {0x3041, 0x33FF}, {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
        {0xA960, 0xA97F},   {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
        {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD},
        {0x30000, 0x3FFFD},
    };
    for (const Range& r : wide) {
        if (c < r.first)
            break;
        if (c <= r.last)
            return 2;
    }
    switch (QChar::category(c)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_Enclosing:
        case QChar::Other_Control:
            return 0;
        case QChar::Other_Format:
            return c == 0xAD ? 1 : 0;
        default:
            return 1;
    }
}

// One line-feed-delimited piece of a text, escaped as PO writes it, with the
// places (in UTF-16 units) where a line may not break although the Unicode
// rules would allow it: inside an escape.
struct Portion {
    QString text;
    QList<bool> no_break_before;
};

// The two members grow together, one flag per UTF-16 unit of the escaped text. A quote becomes a
// backslash with false and a quote with true. The letter a and a line feed give three units with
// the flags false, true, true, so the escaped line feed stays on the line it ends.
Portion escaped_portion(QStringView piece) {
    Portion portion;
    for (const QChar c : piece) {
        char escape = 0;
        switch (c.unicode()) {
            case '\a':
                escape = 'a';
                break;
            case '\b':
                escape = 'b';
                break;
            case '\f':
                escape = 'f';
                break;
            case '\n':
                escape = 'n';
                break;
            case '\r':
                escape = 'r';
                break;
            case '\t':
                escape = 't';
                break;
            case '\v':
                escape = 'v';
                break;
            case '\\':
            case '"':
                escape = static_cast<char>(c.unicode());
                break;
            default:
                break;
        }
        if (escape) {
            portion.text += QLatin1Char('\\');
            portion.no_break_before.append(false);
            portion.text += QLatin1Char(escape);
            portion.no_break_before.append(true);
        } else {
            portion.text += c;
            portion.no_break_before.append(false);
        }
    }
    // Nor right before the line feed that ends a piece.
    if (piece.endsWith(QLatin1Char('\n')))
        portion.no_break_before[portion.text.size() - 2] = true;
    return portion;
}

// Where the lines of one portion break (UTF-16 offsets), by gettext's rule:
// a break goes at the last opportunity before the text passes `width`
// columns, the first line starting at `start_column` and every further one
// at column 0.
QList<qsizetype> break_positions(const Portion& portion, int width, int start_column) {
    // possible[i] says whether a line may start at offset i. Both ends of the text are left out,
    // as a break there would make an empty line.
    QList<bool> possible(portion.text.size() + 1, false);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, portion.text);
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < portion.text.size(); at = finder.toNextBoundary()) {
        if (!portion.no_break_before[at])
            possible[at] = true;
    }
    QList<qsizetype> breaks;
    qsizetype last = -1;
    int last_column = start_column;
    int piece_width = 0;
    for (qsizetype i = 0; i < portion.text.size();) {
        char32_t c = portion.text[i].unicode();
        qsizetype units = 1;
        // A surrogate pair is measured as one character and stepped over as two units.
        if (QChar::isHighSurrogate(c) && i + 1 < portion.text.size() && portion.text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(portion.text[i], portion.text[i + 1]);
            units = 2;
        }
        if (possible[i]) {
            // piece_width is the text since the last opportunity. With width 9, start column 0 and
            // "aaaa bbbb cccc", the check at offset 10 finds 5 + 5 > 9 and breaks at 5; the rest
            // takes 5 + 4 = 9 and fits. A word wider than the line has no opportunity inside it
            // and stays whole.
            if (last >= 0 && last_column + piece_width > width) {
                breaks.append(last);
                last_column = 0;
            }
            last = i;
            last_column += piece_width;
            piece_width = 0;
        }
        piece_width += column_width(c);
        i += units;
    }
    // The text after the last opportunity has not been checked by the loop.
    if (last >= 0 && last_column + piece_width > width)
        breaks.append(last);
    return breaks;
}

}  // namespace

// Short text goes beside the keyword. Otherwise the keyword gets an empty string and the text
// follows on lines of its own, with a new one after each line feed: Hi, line feed, you gives
// msgstr "", then "Hi\n", then "you". The result has no line feed at its end, so callers add one
// where they need it.
QString po_field(const QString& keyword, const QString& text, const QString& line_prefix) {
    constexpr int page_width = 79;
    const int prefix = static_cast<int>(line_prefix.size());
    // Room for the text on a line: the page less the prefix and the quotes.
    const int width = page_width - 1 - (prefix + 1);
    QStringList pieces;
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        end = end < 0 ? text.size() : end + 1;
        pieces.append(text.sliced(start, end - start));
        start = end;
    }
    QStringList lines;
    bool first = true;
    // Empty text still needs one piece, or not even the keyword would be written.
    if (pieces.isEmpty())
        pieces.append(QString());
    for (qsizetype p = 0; p < pieces.size(); ++p) {
        const Portion portion = escaped_portion(pieces[p]);
        const int first_column = static_cast<int>(keyword.size()) + 1;
        QList<qsizetype> breaks = break_positions(portion, width, first ? first_column : 0);
        // For msgstr first_column is 7, which leaves 70 of the 77 columns beside the keyword. Text
        // that needs a break there moves down whole and is measured again from column 0, where it
        // may fit on one line.
        if (first && !portion.text.isEmpty() && (p + 1 < pieces.size() || first_column > width || !breaks.isEmpty())) {
            lines.append(line_prefix + keyword + QStringLiteral(" \"\""));
            first = false;
            breaks = break_positions(portion, width, 0);
        }
        QString line = line_prefix + (first ? keyword + QLatin1Char(' ') : QString()) + QLatin1Char('"');
        qsizetype from = 0;
        for (const qsizetype at : breaks) {
            lines.append(line + portion.text.sliced(from, at - from) + QLatin1Char('"'));
            line = line_prefix + QLatin1Char('"');
            from = at;
        }
        lines.append(line + portion.text.sliced(from) + QLatin1Char('"'));
        first = false;
    }
    return lines.join(QLatin1Char('\n'));
}

namespace {

// The views point into `text`, which must outlive them. Put together again they give the text byte
// for byte, and their indexes match the line numbers in PoEntry.
QList<QByteArrayView> split_lines(const QByteArray& text) {
    QList<QByteArrayView> lines;  // each with its line feed, if it has one
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = text.indexOf('\n', start);
        end = end < 0 ? text.size() : end + 1;
        lines.append(QByteArrayView(text).sliced(start, end - start));
        start = end;
    }
    return lines;
}

// Empty only for a last line that has no line feed.
QByteArrayView line_end(QByteArrayView line) {
    return line.endsWith("\r\n") ? QByteArrayView("\r\n")
           : line.endsWith('\n') ? QByteArrayView("\n")
                                 : QByteArrayView();
}

// A byte-order mark in front of the file's first line, to keep when that
// line is rewritten.
QByteArrayView byte_order_mark(const QByteArray& text, qsizetype line) {
    return line == 0 && text.startsWith("\xEF\xBB\xBF") ? QByteArrayView("\xEF\xBB\xBF") : QByteArrayView();
}

// What line `i` says, without its byte-order mark, blanks and line end.
QByteArrayView line_content(const QByteArray& text, QByteArrayView line, qsizetype i) {
    line = line.sliced(byte_order_mark(text, i).size());
    if (line.endsWith('\n'))
        line.chop(1);
    return trimmed(line);
}

QList<QByteArray> flags_of(QByteArrayView content) {
    QList<QByteArray> flags;
    // `content` must begin with the two characters of a flag line; both callers test this first.
    for (const QByteArray& flag : content.sliced(2).toByteArray().split(',')) {
        const QByteArray name = trimmed(flag).toByteArray();
        if (!name.isEmpty())
            flags.append(name);
    }
    return flags;
}

}  // namespace

// Sets the fuzzy flag on entry `index` and writes `previous` as its #| msgid, leaving msgstr as it
// is. `text` has to be the one `document` was parsed from, and `index` must be in range for at().
QByteArray po_marked_fuzzy(const QByteArray& text, const PoDocument& document, qsizetype index,
                           const QString& previous) {
    const PoEntry& entry = document.entries.at(index);
    const QList<QByteArrayView> lines = split_lines(text);
    QByteArray eol = line_end(lines.value(entry.first_line)).toByteArray();
    if (eol.isEmpty())
        eol = "\n";
    QByteArray previous_lines = po_field(QStringLiteral("msgid"), previous, QStringLiteral("#| ")).toUtf8() + '\n';
    // po_field() escapes line feeds within the text, so the raw ones found here are all line ends.
    if (eol.size() == 2)
        previous_lines.replace("\n", "\r\n");
    QByteArray result;
    result.reserve(text.size() + previous_lines.size() + 16);
    bool flagged = false;
    bool keyword_seen = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArrayView line = lines[i];
        if (i < entry.first_line || i >= entry.end_line) {
            result += line;
            continue;
        }
        const QByteArrayView content = line_content(text, line, i);
        if (content.startsWith("#|"))
            continue;  // replaced by the new previous text
        if (content.startsWith("#,") && !flagged) {
            QList<QByteArray> flags = flags_of(content);
            // Removed before it is put in front, so an entry that is already fuzzy does not get
            // the flag twice: a line with c-format becomes fuzzy, c-format.
            flags.removeAll("fuzzy");
            flags.prepend("fuzzy");
            result += byte_order_mark(text, i).toByteArray() + "#, " + flags.join(", ") + line_end(line).toByteArray();
            flagged = true;
            continue;
        }
        // Blank lines cannot occur inside an entry, so its first line that is not a comment is
        // msgctxt or msgid. The comments in front have passed by then, and if no flag line was
        // among them one is added here, ahead of the new #| lines.
        if (!content.startsWith('#') && !keyword_seen) {
            keyword_seen = true;
            if (!flagged)
                result += "#, fuzzy" + eol;
            flagged = true;
            result += previous_lines;
        }
        result += line;
    }
    return result;
}

// Replaces the msgstr of entry `index` and, if `clear_fuzzy` is set on a fuzzy entry, also takes
// away the flag and the #| lines. Plural entries give nullopt. Lines outside the entry are copied
// unchanged.
std::optional<QByteArray> po_with_translation(const QByteArray& text, const PoDocument& document, qsizetype index,
                                              const QString& translation, bool clear_fuzzy) {
    const PoEntry& entry = document.entries.at(index);
    if (entry.str_first < 0)
        return std::nullopt;
    const QList<QByteArrayView> lines = split_lines(text);
    const auto bom = [&](qsizetype i) { return byte_order_mark(text, i); };
    QByteArray result;
    result.reserve(text.size() + translation.size() * 2 + 64);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArrayView line = lines[i];
        const bool in_entry = i >= entry.first_line && i < entry.end_line;
        if (in_entry && i == entry.str_first) {
            // The ending of the last replaced line is kept, so a file without a final line feed
            // stays that way. Line ends within a wrapped field then follow the first msgstr line
            // instead.
            const QByteArrayView last_end = line_end(lines[entry.str_end - 1]);
            const QByteArrayView eol = last_end.isEmpty() ? line_end(line) : last_end;
            QByteArray field = po_field(QStringLiteral("msgstr"), translation).toUtf8();
            if (eol.size() == 2)
                field.replace("\n", "\r\n");
            result += field;
            result += last_end;
            // Jumps to the last replaced line; the loop's ++i then moves past it.
            i = entry.str_end - 1;
            continue;
        }
        if (in_entry && clear_fuzzy && entry.fuzzy) {
            const QByteArrayView content = line_content(text, line, i);
            if (content.startsWith("#|") && i >= entry.previous_first && i < entry.previous_end)
                continue;
            if (content.startsWith("#,")) {
                QList<QByteArray> kept = flags_of(content);
                // A line with fuzzy, c-format shrinks to c-format, and one with fuzzy alone goes
                // away, except for a byte-order mark in front of it. A flag line without fuzzy
                // falls through and is copied as it is.
                if (kept.removeAll("fuzzy") > 0) {
                    if (!kept.isEmpty())
                        result += bom(i).toByteArray() + "#, " + kept.join(", ") + line_end(line).toByteArray();
                    else
                        result += bom(i);
                    continue;
                }
            }
        }
        result += line;
    }
    return result;
}

}  // namespace platform
