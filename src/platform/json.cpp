#include "platform/json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <simdjson.h>

#include "platform/atomic_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

namespace platform::json {

namespace {

using simdjson::dom::element;

// Files are read with this much room past their end so that they are parsed in place.
static_assert(platform::READ_SLACK >= static_cast<qsizetype>(simdjson::SIMDJSON_PADDING));

// Whether the reader may look past the text's end, as it does, inside the
// text's own buffer; a text without that room is copied first.
bool has_padding(const QByteArray& text) {
    return text.capacity() - text.size() >= static_cast<qsizetype>(simdjson::SIMDJSON_PADDING);
}

static_assert(sizeof(element) <= 16 && std::is_trivially_copyable_v<element>);
static_assert(sizeof(simdjson::dom::array::iterator) <= 16 &&
              std::is_trivially_copyable_v<simdjson::dom::array::iterator>);
static_assert(sizeof(simdjson::dom::object::iterator) <= 16 &&
              std::is_trivially_copyable_v<simdjson::dom::object::iterator>);

template <typename T>
T load_raw(const unsigned char* raw) {
    T value;
    std::memcpy(static_cast<void*>(&value), raw, sizeof(T));
    return value;
}

template <typename T>
void store_raw(unsigned char* raw, const T& value) {
    std::memcpy(raw, static_cast<const void*>(&value), sizeof(T));
}

QString from_utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QJsonValue to_qt(element value) {
    switch (value.type()) {
        case simdjson::dom::element_type::OBJECT: {
            QJsonObject object;
            for (const simdjson::dom::key_value_pair member : simdjson::dom::object(value))
                object.insert(from_utf8(member.key), to_qt(member.value));
            return object;
        }
        case simdjson::dom::element_type::ARRAY: {
            QJsonArray array;
            for (const element item : simdjson::dom::array(value))
                array.append(to_qt(item));
            return array;
        }
        case simdjson::dom::element_type::STRING:
            return from_utf8(std::string_view(value));
        // Integers keep Qt's own integer form, so that they are written back
        // as they were read.
        case simdjson::dom::element_type::INT64:
            return QJsonValue(static_cast<qint64>(int64_t(value)));
        case simdjson::dom::element_type::UINT64:
            return QJsonValue(static_cast<double>(uint64_t(value)));
        case simdjson::dom::element_type::DOUBLE: {
            // Qt's reader holds a whole real that fits as an integer, and
            // its writer then spells it out in full ("1e16" comes back as
            // 10000000000000000); files keep reading and writing the same.
            const double number = double(value);
            if (std::trunc(number) == number && number >= -9223372036854775808.0 && number < 9223372036854775808.0)
                return QJsonValue(static_cast<qint64>(number));
            return QJsonValue(number);
        }
        case simdjson::dom::element_type::BOOL:
            return QJsonValue(bool(value));
        case simdjson::dom::element_type::NULL_VALUE:
            break;
    }
    return QJsonValue(QJsonValue::Null);
}

// Where the reader's complaint lies, for the log line only: the reader itself
// does not say, so Qt's parser is asked where it stops. Texts that only the
// game's reader refuses (a lone surrogate escape, say) are placed at their end.
qsizetype error_offset(const QByteArray& text) {
    QJsonParseError error;
    QJsonDocument::fromJson(text, &error);
    return error.error == QJsonParseError::NoError ? text.size() : error.offset;
}

}  // namespace

QByteArray stringify(const QJsonValue& value) {
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // QJsonDocument holds only containers: write the scalar inside an array and
    // take the brackets off again.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

namespace {

constexpr char HEX[] = "0123456789abcdef";

// The short escapes Qt's writer uses; other control characters become \u00xx.
char short_escape(unsigned c) {
    switch (c) {
        case '\b':
            return 'b';
        case '\t':
            return 't';
        case '\n':
            return 'n';
        case '\f':
            return 'f';
        case '\r':
            return 'r';
        case '"':
            return '"';
        case '\\':
            return '\\';
        default:
            return 0;
    }
}

void append_escaped_unit(QByteArray& out, unsigned c) {
    if (const char e = short_escape(c)) {
        out.append('\\');
        out.append(e);
        return;
    }
    const char code[6] = {'\\', 'u', HEX[(c >> 12) & 15], HEX[(c >> 8) & 15], HEX[(c >> 4) & 15], HEX[c & 15]};
    out.append(code, 6);
}

bool needs_escape(unsigned char c) {
    return c < 0x20 || c == '"' || c == '\\';
}

// Integral reals below this are written as plain integers by Qt whether they
// are held as integers or as reals; beyond it the two differ, so Qt decides.
constexpr double PLAIN_INTEGER_LIMIT = 1e15;

}  // namespace

void append_string(QByteArray& out, std::string_view utf8) {
    out.append('"');
    size_t run = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (!needs_escape(c))
            continue;
        out.append(utf8.data() + run, static_cast<qsizetype>(i - run));
        append_escaped_unit(out, c);
        run = i + 1;
    }
    out.append(utf8.data() + run, static_cast<qsizetype>(utf8.size() - run));
    out.append('"');
}

void append_string(QByteArray& out, QStringView text) {
    out.append('"');
    const char16_t* units = text.utf16();
    const qsizetype size = text.size();
    qsizetype run = 0;
    auto flush = [&](qsizetype end) {
        if (end > run)
            out.append(QStringView(units + run, end - run).toUtf8());
    };
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = units[i];
        if (c < 0x80) {
            if (!needs_escape(static_cast<unsigned char>(c)))
                continue;
        } else if (QChar::isHighSurrogate(c)) {
            if (i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
                ++i;
                continue;
            }
        } else if (!QChar::isLowSurrogate(c)) {
            continue;
        }
        // A control character, a quote, a backslash or a lone surrogate.
        flush(i);
        append_escaped_unit(out, c);
        run = i + 1;
    }
    flush(size);
    out.append('"');
}

void append(QByteArray& out, const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Bool:
            out.append(value.toBool() ? "true" : "false");
            return;
        case QJsonValue::Double: {
            const double number = value.toDouble();
            if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < PLAIN_INTEGER_LIMIT) {
                out.append(QByteArray::number(static_cast<qint64>(number)));
                return;
            }
            out.append(stringify(value));
            return;
        }
        case QJsonValue::String:
            append_string(out, value.toString());
            return;
        case QJsonValue::Array: {
            out.append('[');
            bool first = true;
            for (const QJsonValue& item : value.toArray()) {
                if (!first)
                    out.append(',');
                first = false;
                append(out, item);
            }
            out.append(']');
            return;
        }
        case QJsonValue::Object: {
            // QJsonObject keeps its keys in the order Qt's writer uses.
            const QJsonObject object = value.toObject();
            out.append('{');
            for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
                if (it != object.constBegin())
                    out.append(',');
                append_string(out, it.key());
                out.append(':');
                append(out, it.value());
            }
            out.append('}');
            return;
        }
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            break;
    }
    out.append("null");
}

int line_of_offset(const QByteArray& text, qsizetype offset) {
    offset = std::clamp<qsizetype>(offset, 0, text.size());
    return 1 + static_cast<int>(std::count(text.constBegin(), text.constBegin() + offset, '\n'));
}

std::optional<QJsonValue> parse(const QByteArray& text, log::Stream stream) {
    const std::optional<Document> document = Document::parse(text, stream);
    if (!document)
        return std::nullopt;
    return document->root().to_qt();
}

QString parse_error_line(const QString& message, const QByteArray& text, qsizetype offset) {
    QString quoted;
    if (text.size() <= QUOTED_BYTES) {
        quoted = QString::fromUtf8(text);
    } else {
        // Cut on a character boundary: a UTF-8 continuation byte never starts one.
        qsizetype cut = QUOTED_BYTES;
        while (cut > 0 && (static_cast<unsigned char>(text.at(cut)) & 0xC0) == 0x80)
            --cut;
        quoted =
            QString::fromUtf8(text.constData(), cut) + QStringLiteral("... (%1 more bytes)").arg(text.size() - cut);
    }
    return QStringLiteral("JSON Parse Error: ") + message + QStringLiteral(" in ") + quoted +
           QStringLiteral(" at line ") + QString::number(line_of_offset(text, offset));
}

Value::Kind Value::kind() const {
    switch (load_raw<element>(_raw).type()) {
        case simdjson::dom::element_type::OBJECT:
            return Kind::Object;
        case simdjson::dom::element_type::ARRAY:
            return Kind::Array;
        case simdjson::dom::element_type::STRING:
            return Kind::String;
        case simdjson::dom::element_type::INT64:
        case simdjson::dom::element_type::UINT64:
        case simdjson::dom::element_type::DOUBLE:
            return Kind::Number;
        case simdjson::dom::element_type::BOOL:
            return Kind::Bool;
        case simdjson::dom::element_type::NULL_VALUE:
            break;
    }
    return Kind::Null;
}

std::string_view Value::text() const {
    std::string_view text;
    if (load_raw<element>(_raw).get_string().get(text))
        return {};
    return text;
}

QString Value::to_string() const {
    return from_utf8(text());
}

double Value::number() const {
    const element value = load_raw<element>(_raw);
    switch (value.type()) {
        case simdjson::dom::element_type::INT64:
            return static_cast<double>(int64_t(value));
        case simdjson::dom::element_type::UINT64:
            return static_cast<double>(uint64_t(value));
        case simdjson::dom::element_type::DOUBLE:
            return double(value);
        default:
            return 0;
    }
}

QJsonValue Value::to_qt() const {
    return json::to_qt(load_raw<element>(_raw));
}

Cursor Value::members() const {
    Cursor cursor;
    simdjson::dom::object object;
    if (!load_raw<element>(_raw).get_object().get(object)) {
        store_raw(cursor._at, object.begin());
        store_raw(cursor._end, object.end());
        cursor._object = true;
    } else {
        // Any equal pair of iterators walks nothing.
        store_raw(cursor._at, simdjson::dom::array::iterator());
        store_raw(cursor._end, simdjson::dom::array::iterator());
    }
    return cursor;
}

Cursor Value::elements() const {
    Cursor cursor;
    simdjson::dom::array array;
    if (!load_raw<element>(_raw).get_array().get(array)) {
        store_raw(cursor._at, array.begin());
        store_raw(cursor._end, array.end());
    } else {
        store_raw(cursor._at, simdjson::dom::array::iterator());
        store_raw(cursor._end, simdjson::dom::array::iterator());
    }
    return cursor;
}

namespace {

// Moves a walk kept in raw storage one step on, the first call staying on the
// first item; false past the last.
template <typename Iterator>
bool step(unsigned char* at_raw, const unsigned char* end_raw, bool& started, Iterator& at) {
    at = load_raw<Iterator>(at_raw);
    const auto end = load_raw<Iterator>(end_raw);
    if (started && at != end)
        ++at;
    started = true;
    store_raw(at_raw, at);
    return at != end;
}

}  // namespace

bool Cursor::next() {
    if (_object) {
        simdjson::dom::object::iterator at;
        if (!step(_at, _end, _started, at))
            return false;
        _key = at.key();
        store_raw(_value._raw, at.value());
        return true;
    }
    simdjson::dom::array::iterator at;
    if (!step(_at, _end, _started, at))
        return false;
    store_raw(_value._raw, *at);
    return true;
}

struct Document::Impl {
    simdjson::dom::parser parser;
    element root;
};

Document::Document(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

namespace {

// Runs `parse`, which gives the reader's complaint and where it lies in `text`,
// and logs that on `stream` when it refuses.
template <typename Parse>
std::optional<Document> parse_logged(const QByteArray& text, log::Stream stream, Parse parse) {
    QString message;
    qsizetype offset = 0;
    std::optional<Document> document = parse(&message, &offset);
    if (!document)
        log::write(stream, parse_error_line(message, text, offset));
    return document;
}

}  // namespace

std::optional<Document> Document::parse(const QByteArray& text, log::Stream stream) {
    return parse_logged(text, stream,
                        [&](QString* message, qsizetype* offset) { return parse(text, message, offset); });
}

std::optional<Document> Document::parse(const QByteArray& text, QString* message, qsizetype* offset) {
    return parse_whole(text, has_padding(text), message, offset);
}

std::optional<Document> Document::parse_whole(const QByteArray& text, bool padded, QString* message,
                                              qsizetype* offset) {
    auto impl = std::make_unique<Impl>();
    // A fresh parser for every text: its buffers grow to the largest text it
    // has read, and a long chat's would stay behind for the rest of the run.
    simdjson::error_code error = impl->parser.allocate(static_cast<size_t>(text.size()), MAX_DEPTH);
    if (!error) {
        // The reader looks past the end of the text; a buffer with room to
        // spare is read in place, any other is copied first.
        error = impl->parser.parse(text.constData(), static_cast<size_t>(text.size()), !padded).get(impl->root);
    }
    if (error) {
        if (message)
            *message = QString::fromUtf8(simdjson::error_message(error));
        if (offset)
            *offset = error_offset(text);
        return std::nullopt;
    }
    return Document(std::move(impl));
}

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

qsizetype skip_space(const char* data, qsizetype size, qsizetype i) {
    while (i < size && is_space(data[i]))
        ++i;
    return i;
}

// Past the closing quote of the string opening at `i`; -1 if it has none.
qsizetype skip_string(const char* data, qsizetype size, qsizetype i) {
    for (++i; i < size; ++i) {
        if (data[i] == '\\')
            ++i;
        else if (data[i] == '"')
            return i + 1;
    }
    return -1;
}

// Past the value starting at `i`, trusting the text to be sound: whatever it
// finds is checked again by the reader.
qsizetype skip_value(const char* data, qsizetype size, qsizetype i) {
    if (i >= size)
        return -1;
    if (data[i] == '"')
        return skip_string(data, size, i);
    if (data[i] != '{' && data[i] != '[') {
        while (i < size && !is_space(data[i]) && data[i] != ',' && data[i] != '}' && data[i] != ']')
            ++i;
        return i;
    }
    int depth = 0;
    while (i < size) {
        const char c = data[i];
        if (c == '"') {
            i = skip_string(data, size, i);
            if (i < 0)
                return -1;
            continue;
        }
        if (c == '{' || c == '[')
            ++depth;
        else if ((c == '}' || c == ']') && --depth == 0)
            return i + 1;
        ++i;
    }
    return -1;
}

// Where the array of the root object's first member spelled `key` opens; -1
// if the text does not plainly have one.
qsizetype find_member_array(const char* data, qsizetype size, std::string_view key) {
    qsizetype i = skip_space(data, size, 0);
    if (i >= size || data[i] != '{')
        return -1;
    ++i;
    while (true) {
        i = skip_space(data, size, i);
        if (i >= size || data[i] != '"')
            return -1;
        const qsizetype name = i + 1;
        i = skip_string(data, size, i);
        if (i < 0)
            return -1;
        const std::string_view spelled(data + name, static_cast<size_t>(i - 1 - name));
        i = skip_space(data, size, i);
        if (i >= size || data[i] != ':')
            return -1;
        i = skip_space(data, size, i + 1);
        if (spelled == key)
            return i < size && data[i] == '[' ? i : -1;
        i = skip_value(data, size, i);
        if (i < 0)
            return -1;
        i = skip_space(data, size, i);
        if (i >= size || data[i] != ',')
            return -1;
        ++i;
    }
}

// The comma after an element that closes at or after `from`, as the game
// writes them ("},{"); -1 if there is none before `to`. It may lie inside a
// value: a run cut there is refused by the reader, and the rest is read with
// the root.
qsizetype find_run_end(const char* data, qsizetype from, qsizetype to) {
    for (qsizetype i = from; i + 2 < to; ++i) {
        const void* found = std::memchr(data + i, '}', static_cast<size_t>(to - 2 - i));
        if (!found)
            return -1;
        i = static_cast<const char*>(found) - data;
        if (data[i + 1] == ',' && data[i + 2] == '{')
            return i + 1;
    }
    return -1;
}

}  // namespace

std::optional<Document> Document::parse(QByteArray& text, const Runs& runs, log::Stream stream) {
    return parse_logged(text, stream,
                        [&](QString* message, qsizetype* offset) { return parse(text, runs, message, offset); });
}

std::optional<Document> Document::parse(QByteArray& text, const Runs& runs, QString* message, qsizetype* offset) {
    return parse_runs(text.data(), text.size(), has_padding(text), runs, message, offset);
}

std::optional<Document> Document::parse(char* data, qsizetype size, const Runs& runs, log::Stream stream) {
    return parse_logged(QByteArray::fromRawData(data, size), stream,
                        [&](QString* message, qsizetype* offset) { return parse(data, size, runs, message, offset); });
}

std::optional<Document> Document::parse(char* data, qsizetype size, const Runs& runs, QString* message,
                                        qsizetype* offset) {
    return parse_runs(data, size, false, runs, message, offset);
}

// Why a text read in runs is the text read whole: the root with the runs'
// elements cut out is a sound text, and so is every run once it is put in
// brackets. A sound array holds any sound runs one after the other, so the
// whole text is sound and its array holds exactly the runs' elements and then
// the root's. A run is one level less deep than its elements are in the root,
// so it may nest one level less. Anything the reader refuses on the way is
// read whole again, where the reader decides and explains.
//
// A run ends more than SIMDJSON_PADDING bytes before the end of the text, so
// the reader, which looks that far past what it reads, never looks past the
// text's end; the rest is copied into its own padded text.
std::optional<Document> Document::parse_runs(char* data, qsizetype size, bool padded, const Runs& runs,
                                             QString* message, qsizetype* offset) {
    const qsizetype padding = static_cast<qsizetype>(simdjson::SIMDJSON_PADDING);
    const qsizetype run_bytes = std::max<qsizetype>(runs.run_bytes, 1);
    const qsizetype tail = std::max(run_bytes, padding + 1);
    const auto whole = [&]() -> std::optional<Document> {
        if (runs.whole_limit >= 0 && size > runs.whole_limit) {
            if (message)
                *message = QStringLiteral(
                               "the text of %1 bytes cannot be read in runs, and more than %2 are not read "
                               "whole")
                               .arg(size)
                               .arg(runs.whole_limit);
            if (offset)
                *offset = 0;
            return std::nullopt;
        }
        return parse_whole(QByteArray::fromRawData(data, size), padded, message, offset);
    };
    if (size < run_bytes + tail)
        return whole();
    const qsizetype open = find_member_array(data, size, runs.key);
    if (open < 0)
        return whole();

    simdjson::dom::parser run_parser;
    qsizetype start = open + 1;
    int given = 0;
    // The last run and the rest of the root are read with the root.
    while (start + run_bytes < size - tail) {
        if (!given && run_parser.allocate(static_cast<size_t>(2 * run_bytes), MAX_DEPTH - 1))
            break;
        const qsizetype limit = std::min(size - tail, start + 4 * run_bytes);
        bool taken = false;
        // A cut that falls inside a value is tried a little further on.
        qsizetype from = start + run_bytes;
        for (int attempt = 0; attempt < 4 && !taken; ++attempt) {
            const qsizetype end = find_run_end(data, from, limit);
            if (end < 0)
                break;
            from = end + 1;
            // The run is read in place, its neighbours lent as its brackets.
            const char before = data[start - 1];
            const char after = data[end];
            data[start - 1] = '[';
            data[end] = ']';
            element run;
            const simdjson::error_code error =
                run_parser.parse(data + start - 1, static_cast<size_t>(end - start + 2), false).get(run);
            data[start - 1] = before;
            data[end] = after;
            if (error || !run.is_array())
                continue;
            if (!given && runs.begin)
                runs.begin(size);
            Value value;
            store_raw(value._raw, run);
            runs.take(value);
            ++given;
            start = end + 1;
            taken = true;
        }
        if (!taken)
            break;
    }
    if (!given)
        return whole();

    QByteArray root_text;
    root_text.reserve(open + 1 + (size - start) + padding);
    root_text.append(data, open + 1);
    root_text.append(data + start, size - start);
    auto impl = std::make_unique<Impl>();
    bool sound =
        !impl->parser.allocate(static_cast<size_t>(root_text.size()), MAX_DEPTH) &&
        !impl->parser.parse(root_text.constData(), static_cast<size_t>(root_text.size()), false).get(impl->root) &&
        impl->root.is_object();
    if (sound) {
        // Only one member of that name, so it is the one the runs came from.
        int named = 0;
        for (const simdjson::dom::key_value_pair member : simdjson::dom::object(impl->root))
            if (member.key == runs.key)
                sound = ++named == 1 && member.value.is_array();
        sound = sound && named == 1;
    }
    if (sound)
        return Document(std::move(impl));
    runs.restart();
    return whole();
}

Value Document::root() const {
    Value value;
    store_raw(value._raw, _impl->root);
    return value;
}

}  // namespace platform::json
