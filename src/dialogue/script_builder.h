#pragma once

// The parser's inside, shared by its files: parser.cpp drives the build,
// parser_lines.cpp cuts the source into lines, parser_statements.cpp and
// parser_expressions.cpp read them, parser_checks.cpp links and checks the
// result, and line_ids.cpp gives every line and response its stable id.
// Nothing outside src/dialogue includes this; the interface is parser.h.

#include <QHash>
#include <QJsonValue>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <deque>
#include <initializer_list>
#include <span>
#include <vector>

#include "dialogue/line_ids.h"
#include "dialogue/parser.h"

namespace dialogue {

namespace parsing {

constexpr int TAB_WIDTH = 4;
constexpr int MAX_EXPR_DEPTH = 64;
// Long chains such as 1 + 1 + ... nest to the left; evaluating them recurses.
constexpr size_t MAX_EXPR_NODES = 1000;
constexpr int MAX_NESTING = 100;

struct SrcLine {
    int number = 0;    // 1-based
    int indent = 0;    // in columns, a tab reaching the next multiple of four
    int offset = 0;    // characters before the text
    QStringView text;  // into the source; without indentation and trailing blanks
};

// The statements of a source: blank and comment lines are left out. The lines
// point into `source`, which has to outlive them.
std::vector<SrcLine> split_lines(const QString& source);

// `text` starts with `prefix`, exactly. QStringView::startsWith takes the
// general path for any case sensitivity, which showed in profiles as the
// costliest part of telling statements apart.
inline bool begins_with(QStringView text, QStringView prefix) {
    return text.size() >= prefix.size() && text.first(prefix.size()) == prefix;
}

// `keyword` at the start of `text`, followed by a blank, a colon or nothing.
bool starts_keyword(QStringView text, QStringView keyword);

// "Speaker: " at the start of `t`: the length of that prefix (the colon and
// one blank after it), or -1.
int match_speaker(QStringView t, QStringView* name);

// "backlog" or "backlog:", the header of a script's past.
inline bool is_backlog_header(QStringView text) {
    return text == u"backlog" || text == u"backlog:";
}

// A section name: ASCII letters, digits, '_' and '-', not starting with a digit.
bool is_name(QStringView t);

// The value of an [id=...] tag: ASCII letters, digits, '_', '.', '-' and '~'.
bool is_explicit_id(QStringView t);

// "name" or "name=value" inside a tag's brackets, name as [a-z][a-z0-9_-]*.
bool match_tag(QStringView inner, QString* name, QString* value);

// A table of texts met again and again while parsing, each with a value.
// Every key is a view of a copy the table's user keeps (not of the source: a
// long script's first "Rachel:" is far out of the caches when the last one is
// looked up), and is held with its hash, so that growing the table never
// reads the keys' characters again. The slots are small and hold only part
// of the hash and where the entry is: a script has a name or two for each of
// its sections, and a table of whole entries grew past the caches, which
// every new name then missed.
template <typename Value>
class TextTable {
public:
    // The value of `key`; the first time, `make` gives the key to keep (a
    // view of characters that outlive the table) and its value.
    template <typename Make>
    Value get(QStringView key, Make make) {
        if (_slots.empty())
            _slots.resize(64);
        const size_t hash = qHash(key, size_t(0));
        const auto check = static_cast<quint32>(hash >> 32);
        size_t i = hash & (_slots.size() - 1);
        for (; _slots[i].entry; i = (i + 1) & (_slots.size() - 1)) {
            const Entry& e = _entries[_slots[i].entry - 1];
            if (_slots[i].check == check && e.key == key)
                return e.value;
        }
        const std::pair<QStringView, Value> made = make();
        _entries.push_back(Entry{hash, made.first, made.second});
        if (2 * _entries.size() > _slots.size()) {
            grow();
        } else {
            _slots[i] = Slot{check, static_cast<quint32>(_entries.size())};
        }
        return made.second;
    }

private:
    struct Slot {
        quint32 check = 0;  // the high bits of the hash
        quint32 entry = 0;  // 1 + its index in _entries, 0 for a free slot
    };
    struct Entry {
        size_t hash;
        QStringView key;
        Value value;
    };
    void grow() {
        _slots.assign(_slots.size() * 2, Slot{});
        for (size_t e = 0; e < _entries.size(); ++e) {
            size_t i = _entries[e].hash & (_slots.size() - 1);
            while (_slots[i].entry)
                i = (i + 1) & (_slots.size() - 1);
            _slots[i] = Slot{static_cast<quint32>(_entries[e].hash >> 32), static_cast<quint32>(e + 1)};
        }
    }
    std::vector<Slot> _slots;  // a power of two of them, at most half used
    std::vector<Entry> _entries;
};

// Speakers, section names, command names and string literals recur on
// thousands of lines of a chapter: the script holds one shared copy of each
// instead of one per use, which keeps it small and its allocations few.
class Interned {
public:
    // The one copy of `text`, kept in `store` the first time it is met.
    SharedText string(QStringView text, std::deque<QString>& store);
    // The index in `literals` of the literal written `token` in the source
    // (with its quotes, for a text), which `make` gives the first time.
    template <typename Make>
    int literal(QStringView token, std::vector<QJsonValue>& literals, Make make) {
        return _literals.get(token, [&] {
            literals.push_back(make());
            return std::pair<QStringView, int>(_tokens.add(token).view(), static_cast<int>(literals.size()) - 1);
        });
    }
    // The index in `names` of a command's name.
    int name(QStringView text, std::vector<QString>& names);

private:
    TextTable<const QString*> _strings;
    TextTable<int> _literals;
    TextTable<int> _names;
    // The literals' keys, side by side: a string for each cost a long
    // script, nearly every one of whose literals is a new text, an
    // allocation per literal and a read of far memory to free it.
    TextStore _tokens;
};

}  // namespace parsing

class ScriptBuilder {
    using SrcLine = parsing::SrcLine;

public:
    // Keeps views into `source`: it has to outlive the builder.
    ScriptBuilder(const QString& source, const QString& file, const ParseOptions& options)
        : _lines(parsing::split_lines(source)), _options(options) {
        _script = std::make_shared<DialogueScript>();
        _script->_file = file;
    }

    ScriptPtr build();

    // A script with only the errors of a source past the size bounds, or null
    // when the source is within them.
    static ScriptPtr refuse_oversized(const QByteArray& source, const QString& file);

private:
    // ---- diagnostics
    void report(Severity severity, int line, int column, const QString& code, const QString& message) {
        _script->_diagnostics.append(Diagnostic{_script->_file, line, column, severity, code, message});
    }
    void error(const SrcLine& l, int at, const QString& code, const QString& message) {
        report(Severity::Error, l.number, l.offset + at + 1, code, message);
    }

    // ---- structure

    // The statements of a block, linked as they are read while their nodes
    // are still in the cache (linking a long script afterwards walked memory
    // far larger than the caches): each statement's node leads to the next
    // one's, and so do the ends of the blocks inside it. What the block's last
    // statement leads to only its owner knows, so those nodes wait in `open`.
    struct Block {
        int first = Node::END;
        int last = Node::END;
        // Nodes whose next is whatever follows the block: a few, held inline,
        // as a list of their own made an allocation for every block.
        QVarLengthArray<int, 4> open;
        bool empty() const { return first == Node::END; }
    };
    // Adds a statement's node at the end of the block.
    void append(Block& block, int node);
    // `inner` belongs to the block's last statement: its ends lead where that
    // statement leads.
    static void nest(Block& block, Block&& inner);
    // `more` continues the block.
    void extend(Block& block, Block&& more);
    // Every open node of the block leads to `follow`.
    void close(Block& block, int follow);

    // The `backlog` block at the top of a script; its header is at _at.
    void parse_backlog();
    void parse_backlog_line(const SrcLine& l, const BacklogLine* previous);
    Block parse_block(int indent);
    Block parse_child_block(const SrcLine& owner, bool required);
    void parse_statement(int indent, Block& block);
    void parse_if(Block& block);
    void parse_response(int indent, Block& block);
    void parse_line(const SrcLine& l, Block& block);
    // Warns about a time skip that cannot show as one.
    void check_time_skip(const SrcLine& l, const QString& speaker, QStringView text);
    int add_node(Node node) {
        const int i = static_cast<int>(_script->_nodes.size());
        if (node.kind == Node::Kind::Line) {
            ++_id_count;
            // Hashed for its id while its text is still in the cache: after
            // parsing, a long script's texts no longer are.
            if (node.id.isEmpty()) {
                _line_hashes.resize(static_cast<size_t>(i) + 1);
                _line_hashes[i] = line_ids::hash(_script->_sections[node.section].name.get(), line_ids::LINE_KIND,
                                                 node.speaker.get(), node.translation_key());
            }
        }
        if (node.kind == Node::Kind::Goto)
            ++_goto_count;
        _script->_nodes.push_back(std::move(node));
        return i;
    }
    Node& node(int i) { return _script->_nodes[i]; }
    SharedText shared(QStringView text) { return _interned.string(text, _script->_shared); }
    // A text of one node only, such as an explicit translation key.
    SharedText own(QString text) {
        _script->_shared.push_back(std::move(text));
        return SharedText(&_script->_shared.back());
    }
    Node make(Node::Kind kind, const SrcLine& l) const {
        Node n;
        n.kind = kind;
        n.line = l.number;
        n.column = l.offset + 1;
        n.section = _section;
        return n;
    }

    struct Text {
        QStringView text;  // into the source, with any "\\[" still in it
        bool escaped = false;
        QList<QPair<QString, QString>> tags;
    };
    Text split_tags(const SrcLine& l, int from);
    // The text kept in the script, "\\[" read as '['.
    ScriptId keep_text(const Text& text);

    // ---- expressions
    int parse_expression(const SrcLine& l, int& pos);
    int expr_or(int depth);
    int expr_and(int depth);
    int expr_not(int depth);
    int expr_compare(int depth);
    int expr_add(int depth);
    int expr_mul(int depth);
    int expr_unary(int depth);
    int expr_primary(int depth);
    int add_expr(Expr e, std::span<const int> children = {}) {
        if (_script->_exprs.size() - _expr_start >= parsing::MAX_EXPR_NODES)
            return expr_fail(QStringLiteral("expr"), QStringLiteral("expression too long"));
        auto& all = _script->_expr_children;
        e.first = static_cast<int>(all.size());
        e.count = static_cast<quint16>(children.size());
        all.insert(all.end(), children.begin(), children.end());
        _script->_exprs.push_back(e);
        return static_cast<int>(_script->_exprs.size()) - 1;
    }
    int add_expr(Expr e, std::initializer_list<int> children) {
        return add_expr(e, std::span<const int>(children.begin(), children.size()));
    }
    void skip_blanks() {
        while (_pos < _text.size() && _text[_pos].isSpace())
            ++_pos;
    }
    bool peek(QStringView token) {
        skip_blanks();
        return parsing::begins_with(_text.mid(_pos), token);
    }
    bool peek_word(QStringView word) {
        skip_blanks();
        if (!parsing::begins_with(_text.mid(_pos), word))
            return false;
        const qsizetype after = _pos + word.size();
        return after >= _text.size() || !(_text[after].isLetterOrNumber() || _text[after] == u'_');
    }
    Expr at_here(Expr::Kind kind) const {
        Expr e;
        e.kind = kind;
        e.line = _expr_line->number;
        e.column = _expr_line->offset + static_cast<int>(_pos) + 1;
        return e;
    }
    int expr_fail(const QString& code, const QString& message) {
        if (!_expr_failed)
            error(*_expr_line, static_cast<int>(_pos), code, message);
        _expr_failed = true;
        return -1;
    }

    // ---- after parsing
    // ---- sections and jumps, linked while their nodes are still in the cache
    // A section's header: a new section to read.
    void begin_section(QStringView name, int line);
    // Section `s` starts at node `start`: the jumps waiting for it land there.
    void started(int s, int start);
    // The sections before `upto` lead on to `follow` once they are done.
    void link_sections(int upto, int follow);
    void jump(int node, SharedText target);
    void report_missing_sections();
    void assign_ids();
    void check_commands();
    void check_flow();
    // Gathers what check_flow needs of node `i`; called for every node in
    // order, by assign_ids' walk over them. A search along the edges of a long
    // script, reading each node where an edge led, missed the caches on nearly
    // every node, and a walk of its own read them all once more.
    void note_flow(int i, const Node& n);
    struct Flow {
        std::vector<int> first;  // of each node's successors in `successors`, and their end
        std::vector<int> successors;
        // Which nodes can run into the end of the script without showing or
        // doing anything: an end, a jump to nowhere, and the ifs and jumps
        // that may pass on to one of those. Lines, choices and mutations stop
        // the search (a mutation may jump to another chapter). Found backwards
        // from the ends along the edges of ifs and jumps, so each node is
        // looked at once.
        std::vector<char> ends;
        std::vector<int> found;
        std::vector<std::pair<int, int>> edges;  // (successor, if or jump), sorted by successor once all are in
        struct Offer {
            int line;
            int column;
            int after;  // where the response leads
            bool beyond_shown;
        };
        std::vector<Offer> offers;  // every response, by choice
    };
    Flow _flow;

    std::vector<SrcLine> _lines;
    size_t _at = 0;
    int _depth = 0;
    ParseOptions _options;
    std::shared_ptr<DialogueScript> _script;
    int _section = 0;  // index of the section being read
    std::vector<Block> _section_blocks;
    // A jump is resolved as soon as its section's start is known, mostly a
    // few lines after it: resolving them all at the end missed the caches on
    // every jump of a long script. Keyed by the interned names.
    QHash<const QString*, int> _section_of;
    std::vector<char> _started;  // by section
    QHash<const QString*, std::vector<int>> _waiting_jumps;
    int _unlinked = 0;  // the first section whose ends do not know yet where they lead
    size_t _goto_count = 0;
    // Lines and responses with an [id=...]: (node, response or -1).
    std::vector<std::pair<int, int>> _explicit_ids;
    qsizetype _id_count = 0;  // lines, responses and groups of responses without a line
    // For sizing the flow checks' lists up front.
    size_t _response_count = 0;
    size_t _branch_count = 0;  // of the ifs, each counting one more for its way past
    // By node: the hash of a line's generated id (see line_ids.h).
    std::vector<quint64> _line_hashes;
    parsing::Interned _interned;

    const SrcLine* _expr_line = nullptr;
    QStringView _text;
    qsizetype _pos = 0;
    bool _expr_failed = false;
    size_t _expr_start = 0;
};

}  // namespace dialogue
