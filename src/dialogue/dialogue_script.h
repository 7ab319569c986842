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
#include "dialogue/script_storage.h"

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
    static constexpr int END = ScriptPlace::END;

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

// A line of the chat's past, from a `backlog` block at the top of the script:
// it is already in the history when the chat first opens, sent some time
// before that opening. It is no node: nothing leads to it, it has no id to
// resume from, and no rollback goes into it.
struct BacklogLine {
    enum class When : quint8 { DaysAgoAt, HoursAgo, MinutesAgo };
    When when = When::HoursAgo;
    int amount = 0;         // days, hours or minutes before the first opening
    int minute_of_day = 0;  // DaysAgoAt: the clock time that day, 0 to 1439
    QString speaker;        // empty for a line written ": text"
    QString text;
    QString key;  // the translation key: the text but for a [key=...]
    // [unlock]: a medium it shows enters the gallery, as a live line's does;
    // the past alone unlocks nothing.
    bool unlock = false;
    int line = 0;
};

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
    using Place = ScriptPlace;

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
    // The chat's past, oldest first; empty for most scripts.
    const std::vector<BacklogLine>& backlog() const { return _backlog; }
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
    std::vector<BacklogLine> _backlog;
    // Line, response and bare choice ids; an id with '>' appended (the place
    // after a line or response) is found through the id it extends. The ids
    // are views of _ids.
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
