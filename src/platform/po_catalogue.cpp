#include "platform/po_catalogue.h"

#include <QFile>
#include <QList>

#include <utility>

namespace platform {
namespace {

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
    if (text.isEmpty() || text[0] != '"') {
        error = QStringLiteral("expected a quoted string");
        return false;
    }
    qsizetype i = 1;
    const qsizetype n = text.size();
    while (i < n && text[i] != '"') {
        if (text[i] != '\\') {
            qsizetype run_end = i + 1;
            while (run_end < n && text[run_end] != '"' && text[run_end] != '\\')
                ++run_end;
            out.append(text.sliced(i, run_end - i));
            i = run_end;
            continue;
        }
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
    enum class Field { None, Context, Id, IdPlural, Str, OtherStr };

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

    bool fail(QString& error) {
        error = QStringLiteral("line %1: %2").arg(_line).arg(error);
        return false;
    }

    bool read_line(QByteArrayView line, QString& error) {
        if (line.isEmpty())
            return finish_entry(error);
        if (line.startsWith("#~")) {
            // Obsolete entries are kept by the tools only for translators; the
            // flags in front of one belong to it, not to the next entry.
            if (_entry.has_id || _entry.has_context)
                return finish_entry(error);
            _entry = Entry{};
            _field = Field::None;
            return true;
        }
        if (line.startsWith('#')) {
            if (_entry.has_str && !finish_entry(error))
                return false;
            if (line.startsWith("#,"))
                read_flags(line.sliced(2));
            return true;
        }
        if (line.startsWith('"')) {
            if (_field == Field::None) {
                error = QStringLiteral("a string outside of any entry");
                return false;
            }
            return read_quoted(line, target(), error);
        }
        qsizetype word_end = 0;
        while (word_end < line.size() && !is_blank(line[word_end]) && line[word_end] != '"')
            ++word_end;
        const QByteArrayView keyword = line.first(word_end);
        if (!start_field(keyword, error))
            return false;
        return read_quoted(trimmed(line.sliced(word_end)), target(), error);
    }

    void read_flags(QByteArrayView flags) {
        for (const QByteArray& flag : flags.toByteArray().split(',')) {
            if (trimmed(flag) == "fuzzy")
                _entry.fuzzy = true;
        }
    }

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
            return true;
        }
        if (keyword.startsWith("msgstr[") && keyword.endsWith("]")) {
            bool ok = false;
            const int index = keyword.sliced(7, keyword.size() - 8).toByteArray().toInt(&ok);
            if (!ok || index < 0 || !_entry.plural)
                return misplaced(keyword, error);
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

    bool finish_entry(QString& error) {
        const Entry entry = std::exchange(_entry, Entry{});
        _field = Field::None;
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
        if (!entry.has_context && id.isEmpty()) {
            // The header is read even when it is marked fuzzy, as the tools
            // mark a freshly made catalogue's header.
            if (!_header_seen)
                read_header(str);
            _header_seen = true;
            return true;
        }
        if (entry.fuzzy || str.isEmpty())
            return true;
        const QString key = PoCatalogue::message_key(id, QString::fromUtf8(entry.context));
        // Duplicates are a translator's slip; the first one stays, as in the
        // order the file is read.
        if (!_catalogue->_messages.contains(key))
            _catalogue->_messages.insert(key, str);
        return true;
    }

    void read_header(const QString& text) {
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            const qsizetype colon = line.indexOf(QLatin1Char(':'));
            if (colon <= 0)
                continue;
            _catalogue->_header.insert(line.first(colon).trimmed(), line.sliced(colon + 1).trimmed());
        }
        _catalogue->_locale = _catalogue->_header.value(QStringLiteral("Language"));
    }

    PoCatalogue* _catalogue = nullptr;
    Entry _entry;
    Field _field = Field::None;
    bool _header_seen = false;
    int _line = 0;
};

QString PoCatalogue::message_key(const QString& key, const QString& context) {
    // gettext's own separator between context and id; it cannot occur in either.
    return context.isEmpty() ? key : context + QChar(0x04) + key;
}

std::shared_ptr<const PoCatalogue> PoCatalogue::parse(const QByteArray& text, QString* error) {
    auto catalogue = std::make_shared<PoCatalogue>();
    QString why;
    PoReader reader;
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

QString PoCatalogue::lookup(const QString& key, const QString& context) const {
    const auto found = _messages.constFind(message_key(key, context));
    return found == _messages.constEnd() ? QString() : found.value();
}

QString PoCatalogue::header_field(const QString& name) const {
    return _header.value(name);
}

}  // namespace platform
