#pragma once

// How a script stores what it holds: the characters of its ids and texts, the
// lists of its nodes and the table that finds a place by its id. These are
// shaped by how a long script is loaded and walked (allocations, cache lines,
// fresh pages); dialogue_script.h says what a script is.

#include <QString>
#include <QStringView>

#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace dialogue {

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

// Where an id leads.
struct ScriptPlace {
    enum class Kind { Line, AfterLine, Response, AfterResponse, Choice };
    static constexpr int END = -1;
    Kind kind = Kind::Line;
    int node = END;
    int response = -1;
};

// The places of a script's line, response and bare choice ids. Built in one
// go: inserting a long script's ids one by one into a table of entries, in
// the order of its lines, cost a cache miss or two per id; here only the
// index, a small array, is written out of order.
class PlaceTable {
public:
    struct Entry {
        QStringView id;
        ScriptPlace place;
        quint32 check = 0;  // high bits of the id's hash, compared before the text
    };
    // Every id in `entries` is different from the others; `hashes` holds
    // the low bits of hash() of each, and their `check` the high ones:
    // hashed as each id is made, while its characters are in the cache.
    void build(std::vector<Entry>&& entries, const std::vector<quint32>& hashes);
    static size_t hash(QStringView id);
    const ScriptPlace* find(QStringView id) const;

private:
    std::vector<Entry> _entries;
    std::vector<quint32> _slots;  // 1 + the index of an entry, 0 for a free slot
};

}  // namespace dialogue
