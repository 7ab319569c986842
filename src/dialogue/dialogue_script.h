#pragma once

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QVarLengthArray>

#include <memory>
#include <optional>
#include <vector>

#include "dialogue/diagnostic.h"

namespace dialogue {

// The id before a script's first line.
inline const QString NULL_LINE_ID;
// Where every path that leaves the script ends up. No line or response has it,
// and it is not valid for has_line, so a choice that leads here is stale.
inline const QString END_LINE_ID = QStringLiteral("$end");

// One node of an expression, stored flat in the script.
struct Expr {
    enum class Kind { Literal, List, Call, Not, Negate, And, Or, Binary };
    enum class Op { Add, Sub, Mul, Div, Eq, Ne, Lt, Le, Gt, Ge };
    Kind kind = Kind::Literal;
    Op op = Op::Add;
    QJsonValue literal;
    QString name;  // command name of a call
    // Operands, list elements or call arguments: two at most but for lists
    // and calls, so most expressions need no allocation of their own.
    QVarLengthArray<int, 2> children;
    int line = 0;
    int column = 0;
};

struct Response {
    QString id;
    QString speaker;
    QString text;
    QString translation_key;
    bool explicit_key = false;
    int condition = -1;  // Expr index, -1 when always offered
    int body = -1;       // first node of the indented body, -1 when it has none
    int line = 0;
    int column = 0;
};

// A list most nodes leave empty, held behind one pointer: a script of
// 100,000 lines holds about as many nodes, and three empty lists inline made
// each node a third larger, which a long script paid for in cache misses and
// fresh pages on every walk over its nodes. Read like the list it holds.
template <typename List>
class OutOfLine {
public:
    OutOfLine() = default;
    OutOfLine(const OutOfLine& other) : _list(other._list ? std::make_unique<List>(*other._list) : nullptr) {}
    OutOfLine(OutOfLine&&) noexcept = default;
    OutOfLine& operator=(const OutOfLine& other) {
        if (this != &other)
            _list = other._list ? std::make_unique<List>(*other._list) : nullptr;
        return *this;
    }
    OutOfLine& operator=(OutOfLine&&) noexcept = default;

    const List& list() const { return _list ? *_list : empty_list(); }
    operator const List&() const { return list(); }
    // The list to change, created on first use.
    List& edit() {
        if (!_list)
            _list = std::make_unique<List>();
        return *_list;
    }

    auto begin() const { return list().begin(); }
    auto end() const { return list().end(); }
    auto crbegin() const { return list().crbegin(); }
    auto crend() const { return list().crend(); }
    auto size() const { return list().size(); }
    bool empty() const { return !_list || _list->empty(); }
    const auto& operator[](size_t i) const { return list()[static_cast<typename List::size_type>(i)]; }
    auto& operator[](size_t i) { return edit()[static_cast<typename List::size_type>(i)]; }
    const auto& front() const { return list().front(); }
    const auto& back() const { return list().back(); }

private:
    static const List& empty_list() {
        static const List none;
        return none;
    }
    std::unique_ptr<List> _list;
};

struct Node {
    enum class Kind { Line, Choice, Do, If, Goto, End };
    static constexpr int END = -1;

    Kind kind = Kind::Line;
    int line = 0;
    int column = 0;
    int next = END;   // what follows once this node is done
    int section = 0;  // index into the script's sections

    // Line (and the id of a choice)
    bool explicit_key = false;
    int choice = -1;  // the choice node that belongs to this line
    QString id;
    QString speaker;
    QString text;
    QString translation_key;
    OutOfLine<QList<QPair<QString, QString>>> tags;

    // Choice
    int owner = -1;  // the line this choice follows, -1 for a bare group
    OutOfLine<std::vector<Response>> responses;

    // Do (its call) and Goto (its target)
    int expr = -1;
    int target_node = END;
    bool target_found = false;
    QString target;

    // If: conditions (-1 for else) and where each branch starts
    OutOfLine<std::vector<QPair<int, int>>> branches;
};

struct Section {
    QString name;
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
    // The id table points into the nodes' own ids.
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
    std::vector<Section> _sections;
    // Line, response and bare choice ids; an id with '>' appended (the place
    // after a line or response) is found through the id it extends. The keys
    // are views of the ids in _nodes, which never change once built: a table
    // of string copies cost a cache miss per id when a long script was freed.
    QHash<QStringView, Place> _places;
    int _start = Node::END;
};

using ScriptPtr = std::shared_ptr<const DialogueScript>;

}  // namespace dialogue
