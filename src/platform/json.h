#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/log.h"

namespace platform::json {

// The game's JSON writer with its defaults: compact text, the keys of every
// object in sorted order. Works for any value, not only objects and arrays.
QByteArray stringify(const QJsonValue& value);

// Appends what stringify(value) gives to `out`, without building a document:
// save files of many thousands of entries are written piece by piece.
void append(QByteArray& out, const QJsonValue& value);
// Appends a string as stringify writes it, from UTF-16 or from valid UTF-8.
void append_string(QByteArray& out, QStringView text);
void append_string(QByteArray& out, std::string_view utf8);

// Parses `text`. On failure logs the parse_error_line on `stream` and returns
// nothing. Any JSON value is accepted at the top.
std::optional<QJsonValue> parse(const QByteArray& text, log::Stream stream);

// "JSON Parse Error: <message> in <text> at line <n>", where a text longer
// than QUOTED_BYTES is cut there and followed by how much was left out: a
// damaged 100 MB file must not flood the log.
QString parse_error_line(const QString& message, const QByteArray& text, qsizetype offset);
constexpr qsizetype QUOTED_BYTES = 2048;

// The 1-based line of a byte offset into `text`.
int line_of_offset(const QByteArray& text, qsizetype offset);

// Deeper texts are damage: converting and writing them recurses, and a damaged
// file must not be able to overflow the stack.
constexpr int MAX_DEPTH = 512;

class Cursor;

// One value inside a parsed Document, read in place without building Qt
// values: loaders that check and convert a large file in one pass read it
// through this. Valid while its Document lives.
class Value {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };

    Kind kind() const;
    bool is_string() const { return kind() == Kind::String; }
    bool is_number() const { return kind() == Kind::Number; }
    bool is_object() const { return kind() == Kind::Object; }
    bool is_array() const { return kind() == Kind::Array; }
    // UTF-8 text of a string, empty for anything else.
    std::string_view text() const;
    QString to_string() const;
    // Every number as a real, as the Qt reader gives them; 0 if not a number.
    double number() const;
    QJsonValue to_qt() const;
    // Members of an object or elements of an array in file order; an empty
    // walk for anything else.
    Cursor members() const;
    Cursor elements() const;

private:
    friend class Document;
    friend class Cursor;
    alignas(8) unsigned char _raw[16] = {};
};

class Cursor {
public:
    // Moves to the next member or element; false past the last.
    bool next();
    // Empty when walking an array.
    std::string_view key() const { return _key; }
    const Value& value() const { return _value; }

private:
    friend class Value;
    alignas(8) unsigned char _at[16] = {};
    alignas(8) unsigned char _end[16] = {};
    bool _object = false;
    bool _started = false;
    std::string_view _key;
    Value _value;
};

// A text parsed by the game's one JSON reader. What it refuses (bad syntax,
// invalid UTF-8, unescaped control characters, lone surrogate escapes,
// numbers beyond a double, nesting deeper than MAX_DEPTH) is what every save
// loader treats as damage.
class Document {
public:
    // Logs the parse_error_line on `stream` and returns nothing on failure.
    static std::optional<Document> parse(const QByteArray& text, log::Stream stream);
    // Logs nothing: gives the reader's complaint and where it lies instead.
    static std::optional<Document> parse(const QByteArray& text, QString* message, qsizetype* offset);

    // How to read a text whose root object holds one long array (a chat's
    // history) in runs of consecutive elements, so that the reader's working
    // memory stays the size of a run, not of the file.
    struct Runs {
        // The root object's member that holds the array.
        std::string_view key;
        // Gets each run, an array of the member's next elements, in file order.
        // A run is valid only during the call.
        std::function<void(const Value& run)> take;
        // The runs given so far are void: the text is read whole after all.
        std::function<void()> restart;
        // About how much text one run covers.
        qsizetype run_bytes = 64 * 1024;
        // When set, told the whole text's size before the first run, so that
        // what the runs fill can be sized once.
        std::function<void(qsizetype text_bytes)> begin;
        // A text longer than this (when it is not negative) is never read
        // whole: reading it whole takes several times its size in memory. One
        // that cannot be read in runs is refused instead, as damage.
        qsizetype whole_limit = -1;
    };
    // Accepts and refuses exactly the texts parse(text) does, and reports a
    // refusal the same way (but for the texts over runs.whole_limit). When it accepts, the elements not handed to
    // runs.take are those the returned document's member `key` holds: the
    // whole array when the text was read whole. `text` is changed while it is
    // read and left as it was.
    static std::optional<Document> parse(QByteArray& text, const Runs& runs, log::Stream stream);
    static std::optional<Document> parse(QByteArray& text, const Runs& runs, QString* message, qsizetype* offset);
    // The same over bytes that need no room past their end, such as a file
    // mapped copy-on-write: only the brackets lent to a run are ever written.
    static std::optional<Document> parse(char* data, qsizetype size, const Runs& runs, log::Stream stream);
    static std::optional<Document> parse(char* data, qsizetype size, const Runs& runs, QString* message,
                                         qsizetype* offset);
    Value root() const;

    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    ~Document();

private:
    struct Impl;
    explicit Document(std::unique_ptr<Impl> impl);
    // `padded`: the bytes have SIMDJSON_PADDING readable bytes past their end.
    static std::optional<Document> parse_whole(const QByteArray& text, bool padded, QString* message,
                                               qsizetype* offset);
    static std::optional<Document> parse_runs(char* data, qsizetype size, bool padded, const Runs& runs,
                                              QString* message, qsizetype* offset);
    std::unique_ptr<Impl> _impl;
};

}  // namespace platform::json
