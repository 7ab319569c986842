#pragma once

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QVarLengthArray>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "dialogue/diagnostic.h"
#include "dialogue/records.h"

namespace dialogue {

// One node of an expression, stored flat in the script. What varies in size
// (a literal's value, a call's name, the operands) is held in the script's
// side arrays, read through DialogueScript::literal, name and children: a
// long script has about one expression per line, and a node with its own
// value, name and list was four times this size.
struct Expr {
    enum class Kind : quint8 { Literal, List, Call, Not, Negate, And, Or, Binary };
    enum class Op : quint8 { Add, Sub, Mul, Div, Eq, Ne, Lt, Le, Gt, Ge };
    Kind kind = Kind::Literal;
    Op op = Op::Add;
    // Operands, list elements or call arguments: `count` of them from
    // `first` in the script's expression children.
    quint16 count = 0;
    int line = 0;
    int column = 0;
    int value = -1;  // Literal: index into the script's literals; Call: into its command names
    int first = 0;
};

// An id as the script holds it: a view of characters in the script's TextStore.
// Turned into a QString it copies them, so an id handed out of the script (in
// a record, a save, a tool's table) owns its text and outlives the script;
// view() is for lookups while the script is alive.
class ScriptId {
public:
    ScriptId() = default;
    explicit ScriptId(QStringView text) : _text(text) {}

    QStringView view() const { return _text; }
    QString toString() const { return _text.toString(); }
    operator QString() const { return _text.toString(); }
    bool isEmpty() const { return _text.isEmpty(); }
    qsizetype size() const { return _text.size(); }
    // The id with one character appended, such as the place after a line.
    QString with(QChar c) const {
        QString out;
        out.reserve(_text.size() + 1);
        out.append(_text);
        out.append(c);
        return out;
    }

    friend bool operator==(const ScriptId& a, const ScriptId& b) { return a._text == b._text; }
    friend bool operator==(const ScriptId& a, const QString& b) { return a._text == b; }
    friend bool operator==(const ScriptId& a, QStringView b) { return a._text == b; }
    friend bool operator==(const ScriptId& a, const char16_t* b) { return a._text == QStringView(b); }
    friend bool operator==(const ScriptId& a, const char* b) { return a._text == QString::fromUtf8(b); }

private:
    QStringView _text;
};

// The characters of a script's ids, of its texts or of its literals' tokens
// (each in a store of its own), in blocks that never move once written. A
// string of its own per id or text cost a long script an allocation per line
// on loading, and a cache miss and a free per line when it was dropped.
class TextStore {
public:
    // Room for `size` characters after the last id; keep() makes an id of
    // what was written there, and the next room() may reuse what was not kept.
    char16_t* room(qsizetype size) {
        if (_blocks.empty() || _capacity - _used < size) {
            _capacity = std::max(BLOCK, size);
            // Left uninitialised: every character is written before it is kept.
            _blocks.emplace_back(new char16_t[static_cast<size_t>(_capacity)]);
            _used = 0;
        }
        return _blocks.back().get() + _used;
    }
    // The first `size` characters of the last room().
    ScriptId keep(qsizetype size) {
        const ScriptId id(QStringView(_blocks.back().get() + _used, size));
        _used += size;
        return id;
    }
    ScriptId add(QStringView text) {
        std::copy(text.utf16(), text.utf16() + text.size(), room(text.size()));
        return keep(text.size());
    }
    ScriptId add(QStringView text, char16_t last) {
        char16_t* out = std::copy(text.utf16(), text.utf16() + text.size(), room(text.size() + 1));
        *out = last;
        return keep(text.size() + 1);
    }

private:
    static constexpr qsizetype BLOCK = 16384;
    std::vector<std::unique_ptr<char16_t[]>> _blocks;
    qsizetype _used = 0;
    qsizetype _capacity = 0;
};

// A text the script holds once for all its uses, such as a speaker's name or
// a jump's section: a pointer, where a string of its own made every node and
// response larger. Reads as the QString it points to, and a copy of that owns
// its characters as any QString does, so nothing handed out dangles.
class SharedText {
public:
    SharedText() = default;
    explicit SharedText(const QString* text) : _text(text) {}

    const QString& get() const { return _text ? *_text : none(); }
    operator const QString&() const { return get(); }
    bool isEmpty() const { return get().isEmpty(); }
    bool has_value() const { return _text != nullptr; }
    const QString* pointer() const { return _text; }
    explicit operator bool() const { return has_value(); }

    friend bool operator==(const SharedText& a, const SharedText& b) { return a.get() == b.get(); }
    friend bool operator==(const SharedText& a, const QString& b) { return a.get() == b; }
    friend bool operator==(const SharedText& a, QStringView b) { return a.get() == b; }
    friend bool operator==(const SharedText& a, const char16_t* b) { return a.get() == QStringView(b); }

private:
    static const QString& none() {
        static const QString empty;
        return empty;
    }
    const QString* _text = nullptr;
};

// What a line and a response have to say. The text is a view of the
// script's own characters, as an id is (see ScriptId). The translation key is
// the text itself but for the few with a [key=...] of their own, so only
// those hold one.
struct Said {
    SharedText speaker;
    ScriptId text;

    bool explicit_key() const { return _key.has_value(); }
    QStringView translation_key() const { return _key ? QStringView(_key.get()) : text.view(); }
    // The key as a string of its own, sharing the text's characters when it
    // is the text.
    QString translation_key(const QString& text_string) const { return _key ? _key.get() : text_string; }
    void set_key(SharedText key) { _key = key; }

private:
    SharedText _key;
};

struct Response : Said {
    ScriptId id;
    int condition = -1;  // Expr index, -1 when always offered
    int body = -1;       // first node of the indented body, -1 when it has none
    int line = 0;
    int column = 0;
    // The hash its generated id is made of, taken while its text was still
    // in the cache (see line_ids.h).
    quint64 id_hash = 0;
};

// Where a script keeps the lists of its nodes: side by side in blocks, made
// and dropped in order. A block of its own for each list cost a long script,
// once for every choice and if, a read of memory long out of the caches,
// both to find room (in what the last script dropped) and to free it again.
template <typename List>
class ListStore {
public:
    // A new empty list, which stays where it is until the store is dropped.
    List* make() {
        if (_chunks.empty() || _chunks.back().used == _chunks.back().capacity)
            _chunks.emplace_back(std::min<size_t>(MAX_CHUNK, size_t(4) << std::min<size_t>(_chunks.size(), 6)));
        Chunk& c = _chunks.back();
        return new (c.items + c.used++) List();
    }

private:
    static constexpr size_t MAX_CHUNK = 256;
    struct Chunk {
        explicit Chunk(size_t size) : items(static_cast<List*>(::operator new(size * sizeof(List)))), capacity(size) {}
        Chunk(Chunk&& other) noexcept
            : items(std::exchange(other.items, nullptr)),
              used(std::exchange(other.used, 0)),
              capacity(other.capacity) {}
        Chunk& operator=(Chunk&&) = delete;
        ~Chunk() {
            if (!items)
                return;
            std::destroy_n(items, used);
            ::operator delete(items);
        }
        List* items;
        size_t used = 0;
        size_t capacity;
    };
    std::vector<Chunk> _chunks;
};

// A list most nodes leave empty, held behind one pointer: a script of
// 100,000 lines holds about as many nodes, and three empty lists inline made
// each node a third larger, which a long script paid for in cache misses and
// fresh pages on every walk over its nodes. The script owns the lists (see
// DialogueScript::Lists), so a node needs no destructor: dropping a long
// script does not read every node again to find the few lists to free. Read
// like the list it holds.
template <typename List>
class OutOfLine {
public:
    const List& list() const { return _list ? *_list : empty_list(); }
    operator const List&() const { return list(); }
    // The list to change, created in `owner` on first use.
    List& edit(ListStore<List>& owner) {
        if (!_list)
            _list = owner.make();
        return *_list;
    }
    // The list to change, which has to exist.
    List& existing() { return *_list; }

    auto begin() const { return list().begin(); }
    auto end() const { return list().end(); }
    auto crbegin() const { return list().crbegin(); }
    auto crend() const { return list().crend(); }
    size_t size() const { return static_cast<size_t>(list().size()); }
    bool empty() const { return !_list || _list->empty(); }
    const auto& operator[](size_t i) const { return list()[static_cast<typename List::size_type>(i)]; }
    const auto& front() const { return list().front(); }
    const auto& back() const { return list().back(); }

private:
    static const List& empty_list() {
        static const List none;
        return none;
    }
    List* _list = nullptr;
};

// A choice's responses and an if's branches, the first two in the block of
// the list itself: one block to read on a walk over the nodes, and not a list
// and then its elements.
using ResponseList = QVarLengthArray<Response, 2>;
using BranchList = QVarLengthArray<QPair<int, int>, 2>;

// What the walks over every node read (linking, the flow checks, id
// assignment, the runtime's stepping): the first 64 bytes of a node, so that
// they touch one cache line of it and not two: a long script's nodes are far
// larger than the caches.
struct NodeHead {
    enum class Kind : quint8 { Line, Choice, Do, If, Goto, End };
    static constexpr int END = -1;

    Kind kind = Kind::Line;
    bool target_found = false;  // Goto
    int line = 0;
    int column = 0;
    int next = END;         // what follows once this node is done
    int section = 0;        // index into the script's sections
    int choice = -1;        // Line: the choice node that belongs to this line
    int owner = -1;         // Choice: the line this choice follows, -1 for a bare group
    int expr = -1;          // Do: its call
    int target_node = END;  // Goto
    // Choice
    OutOfLine<ResponseList> responses;
    // Line (and the id of a choice)
    ScriptId id;
};

struct Node : NodeHead, Said {
    // If: conditions (-1 for else) and where each branch starts
    OutOfLine<BranchList> branches;
    // Line
    OutOfLine<QList<QPair<QString, QString>>> tags;

    // Goto
    SharedText target;
};
// Freed with the script's node list in one go; see OutOfLine.
static_assert(std::is_trivially_destructible_v<Node>);

struct Section {
    // The one copy the script holds of its name, empty for the lines before
    // the first header: a string of its own cost a long script an
    // allocation per section, and a read of each again to drop it.
    SharedText name;
    int line = 0;
    int start = Node::END;  // first node, or whatever follows an empty section
};

// One loaded dialogue file. It never changes after loading, so one script can
// serve any number of conversations at the same time.
class DialogueScript {
public:
    // Where an id leads.
    struct Place {
        enum class Kind { Line, AfterLine, Response, AfterResponse, Choice };
        Kind kind = Kind::Line;
        int node = Node::END;
        int response = -1;
    };

    DialogueScript() = default;
    // The id table and the nodes' ids point into the script's own storage.
    DialogueScript(const DialogueScript&) = delete;
    DialogueScript& operator=(const DialogueScript&) = delete;

    const QString& file() const { return _file; }
    const Diagnostics& diagnostics() const { return _diagnostics; }
    bool has_errors() const { return dialogue::has_errors(_diagnostics); }

    // True for every line and response id, and for the ids the runtime hands
    // out as a line's or response's next_id.
    bool has_line(const QString& id) const;
    std::optional<Place> place(const QString& id) const;

    const std::vector<Node>& nodes() const { return _nodes; }
    const std::vector<Expr>& exprs() const { return _exprs; }
    const QJsonValue& literal(const Expr& e) const { return _literals[static_cast<size_t>(e.value)]; }
    const QString& name(const Expr& e) const { return _names[static_cast<size_t>(e.value)]; }
    std::span<const int> children(const Expr& e) const {
        return std::span<const int>(_expr_children).subspan(static_cast<size_t>(e.first), e.count);
    }
    const std::vector<Section>& sections() const { return _sections; }
    int start() const { return _start; }
    // The first line in the file, -1 when the script has none.
    int first_line() const;

    // Where a node leads once it is passed: a choice's position for a line
    // with one, else the next node.
    int after_line(int line_node) const;
    int after_response(int choice_node, int response) const;
    QString next_id_of_line(int line_node) const;
    QString next_id_of_response(int choice_node, int response) const;
    QString tag_value(int line_node, const QString& name) const;

private:
    friend class ScriptBuilder;
    QString _file;
    Diagnostics _diagnostics;
    std::vector<Node> _nodes;
    std::vector<Expr> _exprs;
    std::vector<int> _expr_children;
    std::vector<QJsonValue> _literals;
    std::vector<QString> _names;
    std::vector<Section> _sections;
    // Line, response and bare choice ids; an id with '>' appended (the place
    // after a line or response) is found through the id it extends. The ids
    // are views of _ids. Built in one go: inserting a long script's ids one
    // by one into a table of entries, in the order of its lines, cost a cache
    // miss or two per id; here only the index, a small array, is written out
    // of order.
    class PlaceTable {
    public:
        struct Entry {
            QStringView id;
            Place place;
            quint32 check = 0;  // high bits of the id's hash, compared before the text
        };
        // Every id in `entries` is different from the others; `hashes` holds
        // the low bits of hash() of each, and their `check` the high ones:
        // hashed as each id is made, while its characters are in the cache.
        void build(std::vector<Entry>&& entries, const std::vector<quint32>& hashes);
        static size_t hash(QStringView id);
        const Place* find(QStringView id) const;

    private:
        std::vector<Entry> _entries;
        std::vector<quint32> _slots;  // 1 + the index of an entry, 0 for a free slot
    };
    PlaceTable _places;
    // The characters of the ids in _nodes.
    TextStore _ids;
    // The characters of the texts of the lines and responses.
    TextStore _texts;
    // What the nodes' and responses' shared texts point to; a deque, so that
    // they never move.
    std::deque<QString> _shared;
    // The lists of the nodes.
    struct Lists {
        ListStore<ResponseList> responses;
        ListStore<BranchList> branches;
        ListStore<QList<QPair<QString, QString>>> tags;
    };
    Lists _lists;
    int _start = Node::END;
};

using ScriptPtr = std::shared_ptr<const DialogueScript>;

}  // namespace dialogue
