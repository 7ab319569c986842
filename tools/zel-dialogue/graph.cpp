/*
 * Turns dialogue scripts into a Graphviz digraph and writes it as SVG through the dot program or
 * as plain DOT text. graph() reads the options, loads the scripts and hands them to a
 * GraphBuilder, whose dot() first fixes the entry box of each file and then draws the files one by
 * one. Drawing a file walks its nodes from each section start and each response, and the walks
 * collect edges and box texts in shared members that are put together at the end. An edge can
 * therefore name a box before that box is written, as long as both get the name from the same
 * helper. An if or a held line met on a walk gets a box of its own, from which new walks start, so
 * walk() and draw_if() call each other, with _walked keeping loops in a script from recursing
 * forever.
 */
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

#include "dialogue/parser.h"
#include "dialogue/value.h"
#include "zel-dialogue/dialogue_tool.h"
#include "zel-dialogue/story_index.h"

namespace dialogue_tool {

namespace {

using dialogue::Expr;
using dialogue::Node;

// Long texts make boxes wider than a screen; a chapter should read at a glance.
constexpr qsizetype LABEL_WIDTH = 36;
// The bound holds for a single call of walk(), which has its own visited set. Nodes beyond it are
// dropped without an edge, so a huge chapter gives an incomplete picture rather than a long wait.
constexpr qsizetype MAX_WAYS = 20000;

// The result has at most LABEL_WIDTH characters, the ellipsis included: 36 characters stay as they
// are, while 37 become the first 35, trimmed, plus the ellipsis.
QString shorten(const QString& text) {
    return text.size() <= LABEL_WIDTH ? text : text.left(LABEL_WIDTH - 1).trimmed() + QChar(0x2026);
}

// A DOT string literal; "\n" in `text` stays a line break of the label.
QString quoted(const QString& text) {
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        // Without the backslash a quote in the dialogue would end the DOT string early, and a
        // backslash would swallow the character after it.
        if (c == u'"' || c == u'\\')
            out += u'\\';
        // The line break is written as backslash and n, which Graphviz reads as a new centred
        // line; the continue keeps the raw break out of the text.
        if (c == u'\n') {
            out += QStringLiteral("\\n");
            continue;
        }
        out += c;
    }
    return out + u'"';
}

// Higher numbers bind tighter. The numbers must keep the order of the script's grammar, since
// expr_source() compares them to decide on parentheses. Comparisons share 4 through the inner
// default, and literals, lists and calls get 8, above anything a parent asks for, so they stay
// bare.
int precedence(const Expr& e) {
    switch (e.kind) {
        case Expr::Kind::Or:
            return 1;
        case Expr::Kind::And:
            return 2;
        case Expr::Kind::Not:
            return 3;
        case Expr::Kind::Binary:
            switch (e.op) {
                case Expr::Op::Add:
                case Expr::Op::Sub:
                    return 5;
                case Expr::Op::Mul:
                case Expr::Op::Div:
                    return 6;
                default:
                    return 4;
            }
        case Expr::Kind::Negate:
            return 7;
        default:
            return 8;
    }
}

// The condition written back as the script would say it.
QString expr_source(const dialogue::DialogueScript& script, int index) {
    // Works by recursion over the expression tree: each operator writes its operands through
    // child() and puts its own sign between them.
    const Expr& e = script.exprs()[index];
    // Writes operand k, in parentheses when it binds weaker than `at_least`. For "not" over an
    // "and", 2 is below 3, giving "not (a and b)"; over a comparison, 4 is not, giving "not a ==
    // b".
    auto child = [&](int k, int at_least) {
        const int c = script.children(e)[static_cast<size_t>(k)];
        const QString text = expr_source(script, c);
        return precedence(script.exprs()[c]) < at_least ? u'(' + text + u')' : text;
    };
    auto list = [&] {
        QStringList parts;
        for (int c : script.children(e))
            parts << expr_source(script, c);
        return parts.join(QStringLiteral(", "));
    };
    // Indexed by the numeric value of Expr::Op, so the order here must match that of the enum.
    static const char* const ops[] = {"+", "-", "*", "/", "==", "!=", "<", "<=", ">", ">="};
    const int p = precedence(e);
    switch (e.kind) {
        case Expr::Kind::Literal:
            return dialogue::value::to_source(script.literal(e));
        case Expr::Kind::List:
            return u'[' + list() + u']';
        case Expr::Kind::Call:
            return script.name(e) + u'(' + list() + u')';
        case Expr::Kind::Not:
            return QStringLiteral("not ") + child(0, p);
        case Expr::Kind::Negate:
            return u'-' + child(0, p);
        case Expr::Kind::And:
            // The right operand must bind tighter than the operator itself, so a chain grouped to
            // the left stays bare while one grouped to the right keeps its parentheses: "a and b
            // and c" against "a and (b and c)".
            return child(0, p) + QStringLiteral(" and ") + child(1, p + 1);
        case Expr::Kind::Or:
            return child(0, p) + QStringLiteral(" or ") + child(1, p + 1);
        case Expr::Kind::Binary:
            // Comparisons ask for 5 on both sides, so a comparison inside another is put in
            // parentheses on either side, as in "(a < b) == c". Arithmetic follows the
            // left-to-right rule: with minus at 5 the right side needs 6, which keeps "a - (b -
            // c)" apart from "a - b - c".
            return child(0, p == 4 ? 5 : p) + u' ' + QLatin1String(ops[static_cast<int>(e.op)]) + u' ' +
                   child(1, p == 4 ? 5 : p + 1);
    }
    return {};
}

// `from` and `to` are names of boxes. `label` is raw text that dot() quotes when it writes the
// edge, while `attributes` is finished DOT and goes out unchanged.
struct Edge {
    QString from, to, label, attributes;
};

// The picture of a set of scripts: each file a cluster of its sections and
// response groups, with what leads from one to the next.
class GraphBuilder {
public:
    // An empty asset_path leaves the file out of the story index, but it is drawn all the same.
    struct File {
        QString path;
        QString asset_path;
        dialogue::ScriptPtr script;
    };

    // The loop reads _files, as the parameter has been moved from by then. Linking comes after the
    // last add, when the index has all the scripts it will get.
    explicit GraphBuilder(QList<File> files) : _files(std::move(files)) {
        for (const File& f : _files)
            if (!f.asset_path.isEmpty())
                _story.add(f.asset_path, f.script);
        _story.link();
    }

    // Meant for one call per builder: _body, _edges and _walked are filled on the way and not
    // cleared, so a second call would add to what the first one left.
    QString dot() {
        // Every file's first box is known before any jump is drawn to it.
        for (int f = 0; f < _files.size(); ++f) {
            const dialogue::DialogueScript& script = *_files[f].script;
            // A file with errors borrows the name of section 0, which draw_file() gives to its red
            // box. A script that starts at END has no section to show, so its end ellipse is the
            // entry.
            if (script.has_errors() || script.start() == Node::END)
                _entry.insert(f, script.has_errors() ? section_box(f, 0) : end_box(f));
            else
                _entry.insert(f, section_box(f, sections_by_start(script).value(script.start())));
        }
        for (int f = 0; f < _files.size(); ++f)
            draw_file(f);
        QString out = QStringLiteral(
            "digraph story {\n"
            "  rankdir=TB;\n"
            // Labels of edges side by side would otherwise almost touch and
            // read as one.
            "  nodesep=0.5;\n"
            "  node [shape=box, style=\"rounded,filled\", fillcolor=\"#fff8e1\", fontname=\"DejaVu Sans\", "
            "fontsize=10];\n"
            "  edge [fontname=\"DejaVu Sans\", fontsize=9];\n");
        // The body, the notes and the markers can be written only after the loop above, because
        // drawing the files is what fills them.
        out += _body;
        for (auto it = _outside.cbegin(); it != _outside.cend(); ++it)
            out += QStringLiteral("  %1 [label=%2, shape=note, fillcolor=\"#eeeeee\"];\n")
                       .arg(it.value(), quoted(it.key()));
        for (auto it = _markers.cbegin(); it != _markers.cend(); ++it)
            out += QStringLiteral("  %1 [label=%2, shape=hexagon, fillcolor=\"#e0f2f1\"];\n")
                       .arg(it.value(), quoted(QStringLiteral("marker\n") + it.key()));
        // Several ways to the same box with the same words are one edge.
        QSet<QString> drawn;
        // Edges are written outside the clusters on purpose: in DOT, naming a node inside a
        // subgraph makes it a member, so a jump written there could pull another file's box into
        // the wrong cluster.
        for (const Edge& e : _edges) {
            // The attributes are part of the key, so two edges with the same words but different
            // styles both stay.
            const QString key = e.from + u' ' + e.to + u' ' + e.attributes + u' ' + e.label;
            if (drawn.contains(key))
                continue;
            drawn.insert(key);
            QStringList attributes;
            if (!e.label.isEmpty())
                attributes << QStringLiteral("label=") + quoted(e.label);
            if (!e.attributes.isEmpty())
                attributes << e.attributes;
            out += QStringLiteral("  %1 -> %2").arg(e.from, e.to) +
                   (attributes.isEmpty()
                        ? QStringLiteral(";\n")
                        : QStringLiteral(" [") + attributes.join(QStringLiteral(", ")) + QStringLiteral("];\n"));
        }
        return out + QStringLiteral("}\n");
    }

private:
    // A section with lines is drawn from its first node; an empty one is
    // only a name that falls through to the next.
    static QHash<int, int> sections_by_start(const dialogue::DialogueScript& script) {
        QHash<int, int> section_at;
        const auto& sections = script.sections();
        for (int s = 0; s < static_cast<int>(sections.size()); ++s) {
            const int start = sections[s].start;
            // The test for END comes first because END is no index into nodes(). A start that
            // belongs to another section marks this one as empty: if sections 2 and 3 both start
            // at node 9 and node 9 is in section 3, only 3 is entered.
            if (start != Node::END && script.nodes()[start].section == s && !section_at.contains(start))
                section_at.insert(start, s);
        }
        return section_at;
    }

    // The file index in these names keeps boxes of different files apart, and the leading letter
    // makes them valid DOT names without quotes.
    QString section_box(int f, int s) const { return QStringLiteral("f%1_s%2").arg(f).arg(s); }
    QString group_box(int f, int node) const { return QStringLiteral("f%1_c%2").arg(f).arg(node); }
    QString end_box(int f) const { return QStringLiteral("f%1_end").arg(f); }
    QString dead_box(int f) const { return QStringLiteral("f%1_dead").arg(f); }

    // Numbers the notes by the size of the map before the insert: chapter0, then chapter1. Nothing
    // is taken out again, so a number is not used twice.
    QString outside_box(const QString& asset_path) {
        auto it = _outside.constFind(asset_path);
        if (it == _outside.cend())
            it = _outside.insert(asset_path, QStringLiteral("chapter%1").arg(_outside.size()));
        return *it;
    }
    QString marker_box(const QString& chat_marker) {
        auto it = _markers.constFind(chat_marker);
        if (it == _markers.cend())
            it = _markers.insert(chat_marker, QStringLiteral("marker%1").arg(_markers.size()));
        return *it;
    }

    // The box a jump to `asset_path` lands on: a drawn file's start, or a note.
    QString chapter_box(const QString& asset_path) {
        // Relies on _entry being filled for all files before the first walk; otherwise a jump to a
        // file later in the list would get a note instead of that file's box. Notes go by file
        // name alone, so targets with the same name in different folders share one.
        for (int f = 0; f < _files.size(); ++f)
            if (_files[f].asset_path == asset_path && _entry.contains(f))
                return _entry.value(f);
        return outside_box(asset_path.section(u'/', -1));
    }

    void add_edge(const QString& from, const QString& to, const QString& label, const QString& attributes = {}) {
        _edges.append({from, to, label, attributes});
    }

    // The walks come first and the boxes after them: which sections are reached, whether there is
    // an end or a dead end, and which sections are missing are known only from the edges the walks
    // added.
    void draw_file(int f) {
        const dialogue::DialogueScript& script = *_files[f].script;
        const auto& nodes = script.nodes();
        const auto& sections = script.sections();
        const QString name = QFileInfo(_files[f].path).fileName();
        _body += QStringLiteral("  subgraph cluster_%1 {\n    label=%2;\n    fontname=\"DejaVu Sans\";\n")
                     .arg(f)
                     .arg(quoted(name));
        // A script with errors is not walked, so no edge leaves its box, but jumps from other
        // files can still land on it.
        if (script.has_errors()) {
            _body += QStringLiteral("    %1 [label=%2, fillcolor=\"#ffcdd2\"];\n  }\n")
                         .arg(section_box(f, 0), quoted(QStringLiteral("has errors: run zel-dialogue lint")));
            return;
        }
        const QHash<int, int> section_at = sections_by_start(script);

        // Edges from this index on belong to this file. An index is kept, not an iterator, since
        // the walks append to the list and may move it.
        const int first_edge = static_cast<int>(_edges.size());
        QList<int> groups;
        for (int i = 0; i < static_cast<int>(nodes.size()); ++i)
            if (nodes[i].kind == Node::Kind::Choice && !nodes[i].responses.empty())
                groups << i;
        QList<int> starts = section_at.keys();
        // QHash hands out its keys in no fixed order, so they are sorted to draw the sections in
        // node order on every run.
        std::sort(starts.begin(), starts.end());
        for (int start : starts)
            walk(f, start, section_box(f, section_at.value(start)), QString(), section_at, true);
        for (int c : groups) {
            // A response is walked with no line shown yet, so one that runs to the end without a
            // line becomes a dead end. Its condition goes on a second line of the label, as in "2.
            // Leave" over "[if gold > 5]".
            for (int r = 0; r < static_cast<int>(nodes[c].responses.size()); ++r) {
                const dialogue::Response& resp = nodes[c].responses[r];
                // The response text is filled in last, so a "%1" within it is not taken for a
                // placeholder.
                QString label = QStringLiteral("%1. %2").arg(r + 1).arg(shorten(resp.text));
                if (resp.condition >= 0)
                    label += QStringLiteral("\n[if ") + shorten(expr_source(script, resp.condition)) + u']';
                walk(f, script.after_response(c, r), group_box(f, c), label, section_at, false);
            }
        }

        // What the start of the file reaches, box by box.
        QSet<QString> reached{_entry.value(f)};
        // Repeats until a pass adds nothing, because an edge can stand in the list before the one
        // that reaches its source. With the entry A and the edges B to C, then A to B, the first
        // pass adds B, the second C, and the third ends the loop.
        for (bool grew = true; grew;) {
            grew = false;
            for (int e = first_edge; e < _edges.size(); ++e)
                if (reached.contains(_edges[e].from) && !reached.contains(_edges[e].to)) {
                    reached.insert(_edges[e].to);
                    grew = true;
                }
        }
        QList<int> ordered = section_at.values();
        std::sort(ordered.begin(), ordered.end());
        for (int s : ordered) {
            const QString& section = sections[s].name;
            int count = 0;
            // Counts by the section a node belongs to, so lines inside ifs and responses count
            // here even when a branch box shows them as well.
            for (const Node& n : nodes)
                count += n.kind == Node::Kind::Line && n.section == s ? 1 : 0;
            QString label = section.isEmpty() ? QStringLiteral("start") : QStringLiteral("section ") + section;
            label += QStringLiteral("\n%1 line%2").arg(count).arg(count == 1 ? "" : "s");
            const QString box = section_box(f, s);
            if (reached.contains(box))
                _body += QStringLiteral("    %1 [label=%2];\n").arg(box, quoted(label));
            else
                _body += QStringLiteral("    %1 [label=%2, style=\"rounded,filled,dashed\", fillcolor=\"#e0e0e0\"];\n")
                             .arg(box, quoted(label + QStringLiteral("\nunreachable")));
        }
        for (int c : groups) {
            const Node& n = nodes[c];
            // A choice without an owner line shows just its number of responses.
            const QString question = n.owner >= 0 ? shown(nodes[n.owner].speaker, nodes[n.owner].text) : QString();
            const int count = static_cast<int>(n.responses.size());
            _body += QStringLiteral("    %1 [label=%2, shape=box, style=filled, fillcolor=\"#e3f2fd\"];\n")
                         .arg(group_box(f, c),
                              quoted((question.isEmpty() ? QString() : shorten(question) + u'\n') +
                                     QStringLiteral("%1 response%2").arg(count).arg(count == 1 ? "" : "s")));
        }
        _body += _boxes.value(f);
        // The ellipse is written only when something leads to it. The entry is tested on its own
        // because a script that starts at END adds no edge.
        const bool ends =
            _entry.value(f) == end_box(f) ||
            std::any_of(_edges.cbegin() + first_edge, _edges.cend(), [&](const Edge& e) { return e.to == end_box(f); });
        if (ends)
            _body += QStringLiteral("    %1 [label=\"end\", shape=ellipse, fillcolor=\"#f5f5f5\"];\n").arg(end_box(f));
        if (_dead.contains(f))
            _body += QStringLiteral(
                         "    %1 [label=\"dead end\\nthe same choice comes again\", shape=octagon, "
                         "fillcolor=\"#ffcdd2\", color=\"#c62828\"];\n")
                         .arg(dead_box(f));
        for (const QString& missing : _missing.value(f))
            _body += QStringLiteral("    %1 [label=%2, shape=octagon, fillcolor=\"#ffcdd2\", color=\"#c62828\"];\n")
                         .arg(missing_box(f, missing), quoted(QStringLiteral("no section ") + missing));
        _body += QStringLiteral("  }\n");
    }

    static QString shown(const QString& speaker, const QString& text) {
        return speaker.isEmpty() ? text : speaker + QStringLiteral(": ") + text;
    }
    // A hyphen is not allowed in an unquoted DOT name, so "the-end" in file 0 becomes
    // f0_missing_the_end. The label still shows the name as written.
    QString missing_box(int f, const QString& section) const {
        return QStringLiteral("f%1_missing_%2").arg(f).arg(QString(section).replace(u'-', u'_'));
    }

    // Follows the script from `start` to the next boxes, drawing an edge from
    // `from` to each. `shown_before` says whether a line has been shown since
    // the player last chose: a way that ends without one is a dead end.
    void walk(int f, int start, const QString& from, const QString& label, const QHash<int, int>& section_at,
              bool from_section, bool shown_before = false) {
        const dialogue::DialogueScript& script = *_files[f].script;
        const auto& nodes = script.nodes();
        struct Step {
            int node;
            bool shown;
        };
        std::vector<Step> stack{{start, shown_before}};
        QSet<QString> visited;
        // The edge's own words, and what kind of step it is.
        auto text = [&label](const QString& kind = {}) {
            // Joins the label and the kind with a line break only when both are there: "1. Yes"
            // and "goto" take two lines, and either one alone takes one.
            return label.isEmpty() || kind.isEmpty() ? label + kind : label + u'\n' + kind;
        };
        while (!stack.empty()) {
            Step step = stack.back();
            stack.pop_back();
            const int i = step.node;
            // Tested before the visited set and before any lookup, as END stands for no node. A
            // walk from a section start may end without a line, since no choice was made that
            // could come again.
            if (i == Node::END) {
                if (step.shown || from_section)
                    add_edge(from, end_box(f), text());
                else
                    mark_dead(f, from, text());
                continue;
            }
            // Each node is followed once for each of the two kinds of way in;
            // the bound keeps a pathological chapter from taking long.
            const QString way = QString::number(i) + (step.shown ? u'+' : u'-');
            if (visited.contains(way) || visited.size() >= MAX_WAYS)
                continue;
            visited.insert(way);
            // Reaching another section's start is a fall-through and ends this way with an edge.
            // The walk's own start is exempt, or a section would at once point to itself and go no
            // further.
            if (section_at.contains(i) && !(from_section && i == start)) {
                add_edge(from, section_box(f, section_at.value(i)), text());
                continue;
            }
            const Node& n = nodes[i];
            switch (n.kind) {
                case Node::Kind::Line: {
                    // The way stops at the response group. What follows the responses is walked by
                    // draw_file() from the group's own box.
                    if (n.choice >= 0 && !nodes[n.choice].responses.empty()) {
                        add_edge(from, group_box(f, n.choice), text());
                        break;
                    }
                    // The game holds at the line itself, after what comes
                    // before it has been shown; a line that offers responses
                    // shows them and holds nothing.
                    const QString until = script.tag_value(i, QStringLiteral("block-until"));
                    if (!until.isEmpty()) {
                        const QString box = hold_box(f, i);
                        add_edge(from, box, text());
                        // The box is recorded before the walk goes on from it, so a script that
                        // loops back to this line adds an edge and does not recurse again.
                        if (!_walked.contains(box)) {
                            _walked.insert(box);
                            _boxes[f] += QStringLiteral("    %1 [label=%2, fillcolor=\"#e0f2f1\"];\n")
                                             .arg(box, quoted(shorten(shown(n.speaker, n.text)) +
                                                              QStringLiteral("\nholds until ") + until));
                            add_edge(marker_box(until.toLower()), box, QStringLiteral("holds until"),
                                     QStringLiteral("style=dashed, color=\"#00796b\""));
                            // Passes true for the line shown at the hold, so an end right after it
                            // is no dead end.
                            walk(f, n.next, box, QString(), section_at, false, true);
                        }
                        break;
                    }
                    stack.push_back({n.next, true});
                    break;
                }
                case Node::Kind::Choice:
                    if (n.responses.empty())
                        stack.push_back({n.next, step.shown});
                    else
                        add_edge(from, group_box(f, i), text());
                    break;
                case Node::Kind::Do: {
                    const Expr& call = script.exprs()[n.expr];
                    // Gives the argument only if it is a string literal, and an empty string for
                    // anything computed. The argument count must be checked before the call, as k
                    // is used as an index unchecked.
                    const auto literal = [&](int k) {
                        const Expr& a = script.exprs()[script.children(call)[static_cast<size_t>(k)]];
                        return a.kind == Expr::Kind::Literal && script.literal(a).isString()
                                   ? script.literal(a).toString()
                                   : QString();
                    };
                    if (script.name(call) == u"jump_chapter" && call.count == 1) {
                        const QString target = literal(0);
                        // Nothing after the jump is followed. A target known only when the script
                        // runs goes to one shared note, "(computed chapter)".
                        add_edge(
                            from,
                            target.isEmpty() ? outside_box(QStringLiteral("(computed chapter)")) : chapter_box(target),
                            text(QStringLiteral("jump_chapter")), QStringLiteral("style=bold, color=\"#1565c0\""));
                        break;
                    }
                    // Registering does not end the way: it adds a dashed edge for each chat the
                    // index lists for this file, and the walk goes on behind it.
                    if (script.name(call) == u"register_marker" && call.count == 1 && !literal(0).isEmpty()) {
                        for (const QString& chat : _story.chats_of(_files[f].asset_path))
                            add_edge(from, marker_box(chat + u'.' + literal(0)), QStringLiteral("registers"),
                                     QStringLiteral("style=dashed, color=\"#00796b\""));
                    }
                    // A mutation may leave for another chapter, so it counts as
                    // leading somewhere, as lint counts it.
                    stack.push_back({n.next, true});
                    break;
                }
                case Node::Kind::If:
                    // The section flag is folded into the shown flag because draw_if() starts its
                    // walks as not from a section. Without it, a branch that ends straight away in
                    // a section's opening would be marked as a dead end.
                    add_edge(from, draw_if(f, i, section_at, step.shown || from_section), text());
                    break;
                case Node::Kind::Goto:
                    if (n.target_found) {
                        int target = -1;
                        for (int s = 0; s < static_cast<int>(script.sections().size()); ++s)
                            if (script.sections()[s].name == n.target)
                                target = s;
                        // Draws the goto to the section's box only if that section has the box at
                        // this node. For an empty section the node belongs to a later one, so the
                        // step is pushed and the edge then goes to that later section, without the
                        // word "goto".
                        if (section_at.contains(n.target_node) && section_at.value(n.target_node) == target)
                            add_edge(from, section_box(f, target), text(QStringLiteral("goto")));
                        else
                            stack.push_back({n.target_node, step.shown});
                    } else {
                        // The list keeps a missing name once per file, so several gotos to it
                        // share one octagon.
                        if (!_missing[f].contains(n.target))
                            _missing[f].append(n.target);
                        add_edge(from, missing_box(f, n.target), text(),
                                 QStringLiteral("color=\"#c62828\", fontcolor=\"#c62828\""));
                    }
                    break;
                // An explicit end is drawn as an end even when no line was shown, unlike running
                // out of nodes.
                case Node::Kind::End:
                    add_edge(from, end_box(f), text());
                    break;
            }
        }
    }

    // An if as a diamond with an edge for each branch: to a box of its own
    // when the branch has lines, else straight to where it leads; and, with
    // no else, "otherwise" to what follows. Each is drawn once for a way in
    // that has shown a line and once for one that has not, since a branch
    // without lines is a dead end only on the second.
    QString draw_if(int f, int node, const QHash<int, int>& section_at, bool shown_before) {
        const dialogue::DialogueScript& script = *_files[f].script;
        const Node& n = script.nodes()[node];
        const QString box = QStringLiteral("f%1_if%2").arg(f).arg(node);
        const QString way = box + (shown_before ? u'+' : u'-');
        // The way is recorded before the branches are walked, so a branch that leads back to this
        // if returns its box instead of recursing.
        if (_walked.contains(way))
            return box;
        _walked.insert(way);
        if (!_walked.contains(box)) {
            _walked.insert(box);
            QStringList kinds{QStringLiteral("if")};
            // Takes off the leading if and, where present, the else; what is left over are elifs.
            // Three branches with an else give 3 > 2, so "elif" is named; two with an else give 2
            // > 2, so it is not. The list of branches must not be empty.
            if (n.branches.size() > 1 + (n.branches.back().first < 0 ? 1u : 0u))
                kinds << QStringLiteral("elif");
            if (n.branches.back().first < 0)
                kinds << QStringLiteral("else");
            _boxes[f] += QStringLiteral("    %1 [label=%2, shape=diamond, style=filled, fillcolor=\"#f3e5f5\"];\n")
                             .arg(box, quoted(kinds.join(QStringLiteral(" / "))));
        }
        for (size_t k = 0; k < n.branches.size(); ++k) {
            const auto& [condition, first] = n.branches[k];
            const QString label = condition < 0 ? QStringLiteral("else")
                                                : (k == 0 ? QStringLiteral("if ") : QStringLiteral("elif ")) +
                                                      shorten(expr_source(script, condition));
            int first_line = -1;
            const int lines = lines_in_branch(script, first, n.next, &first_line);
            // A branch without lines gets no box, and its condition labels the edge from the
            // diamond itself. It passes on shown_before, which is what can make it a dead end.
            if (lines == 0) {
                walk(f, first, box, label, section_at, false, shown_before);
                continue;
            }
            const QString branch = QStringLiteral("f%1_if%2_%3").arg(f).arg(node).arg(k);
            // One walk per branch box is enough for both ways in, since it starts with a line
            // shown in either case. The edge below is added for both, and dot() drops the repeat.
            if (!_walked.contains(branch)) {
                _walked.insert(branch);
                _boxes[f] +=
                    QStringLiteral("    %1 [label=%2];\n")
                        .arg(
                            branch,
                            quoted(shorten(shown(script.nodes()[first_line].speaker, script.nodes()[first_line].text)) +
                                   QStringLiteral("\n%1 line%2").arg(lines).arg(lines == 1 ? "" : "s")));
                walk(f, first, branch, QString(), section_at, false, true);
            }
            add_edge(box, branch, label);
        }
        // A negative condition in last place is the else. Without one, the case where no condition
        // holds goes straight on to what follows the if.
        if (n.branches.back().first >= 0)
            walk(f, n.next, box, QStringLiteral("otherwise"), section_at, false, shown_before);
        return box;
    }

    // The lines a branch shows before it rejoins what follows its if at
    // `after`: its own, those of the ifs and responses inside it. A goto
    // leaves the branch, so what it reaches does not count. `first_line`
    // gets the node of the first one met.
    static int lines_in_branch(const dialogue::DialogueScript& script, int first, int after, int* first_line) {
        const auto& nodes = script.nodes();
        QSet<int> seen;
        std::vector<int> todo{first};
        int lines = 0;
        while (!todo.empty()) {
            const int i = todo.back();
            todo.pop_back();
            // `seen` ends loops and counts a line once even if several responses lead to it.
            // Stopping at `after` keeps the lines behind the if out of the count.
            if (i == Node::END || i == after || seen.contains(i))
                continue;
            seen.insert(i);
            const Node& n = nodes[static_cast<size_t>(i)];
            switch (n.kind) {
                case Node::Kind::Line:
                    // `first_line` is left alone when no line is found, so the caller may use it
                    // only if the count is above zero.
                    if (lines++ == 0)
                        *first_line = i;
                    // Goes to the choice instead of the next node when the line offers one; the
                    // choice then adds its own responses and what follows them.
                    todo.push_back(n.choice >= 0 ? n.choice : n.next);
                    break;
                case Node::Kind::Choice:
                    for (const dialogue::Response& r : n.responses)
                        todo.push_back(r.body);
                    todo.push_back(n.next);
                    break;
                case Node::Kind::If:
                    for (const auto& b : n.branches)
                        todo.push_back(b.second);
                    todo.push_back(n.next);
                    break;
                case Node::Kind::Do:
                    todo.push_back(n.next);
                    break;
                case Node::Kind::Goto:
                case Node::Kind::End:
                    break;
            }
        }
        return lines;
    }

    QString hold_box(int f, int node) const { return QStringLiteral("f%1_hold%2").arg(f).arg(node); }

    // Noting the file here makes draw_file() write the octagon, one for all the dead ends of that
    // file.
    void mark_dead(int f, const QString& from, const QString& label) {
        _dead.insert(f);
        add_edge(from, dead_box(f), label, QStringLiteral("color=\"#c62828\", fontcolor=\"#c62828\""));
    }

    // The position in this list is the file number in box names and the key of the maps below, so
    // the order must stay fixed once drawing starts.
    QList<File> _files;
    StoryIndex _story;
    QString _body;
    QList<Edge> _edges;
    QHash<int, QString> _entry;
    QMap<QString, QString> _outside;  // asset file name -> node
    QMap<QString, QString> _markers;  // chat.marker -> node
    QSet<int> _dead;
    QHash<int, QStringList> _missing;
    QHash<int, QString> _boxes;  // the holds, ifs and branches of each file, as drawn
    QSet<QString> _walked;       // the boxes (and ways into an if) already followed
};

}  // namespace

// Returns EXIT_USAGE for bad arguments, an unreadable script, a failed dot or a failed write.
// EXIT_SCRIPT_ERRORS means the graph was written but at least one script has errors.
int graph(const QStringList& args, QTextStream& out, QTextStream& err) {
    QStringList files;
    QString output;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"-o") {
            if (i + 1 >= args.size()) {
                err << "zel-dialogue graph: -o needs a file (.svg or .dot)\n";
                return EXIT_USAGE;
            }
            // Takes the next argument as the file name whatever it looks like, and a later -o
            // replaces an earlier one.
            output = args[++i];
            if (!output.endsWith(u".svg") && !output.endsWith(u".dot")) {
                err << "zel-dialogue graph: -o writes a .svg or a .dot file, not " << output << '\n';
                return EXIT_USAGE;
            }
        } else if (args[i].startsWith(u"-")) {
            err << "zel-dialogue graph: unknown option " << args[i] << '\n';
            return EXIT_USAGE;
        } else {
            files << args[i];
        }
    }
    if (files.isEmpty()) {
        err << "zel-dialogue graph: no script given\n";
        return EXIT_USAGE;
    }
    QList<GraphBuilder::File> scripts;
    bool errors = false;
    for (const QString& file : files) {
        dialogue::ScriptPtr script;
        // An unreadable script stops the command before anything is drawn, while one with errors
        // stays in the list and appears as a red box.
        const ScriptLoad loaded = load_script(file, err, nullptr, &script);
        if (loaded == ScriptLoad::Unreadable)
            return EXIT_USAGE;
        errors = errors || loaded == ScriptLoad::HasErrors;
        scripts.append({file, asset_path_of(file, QString()), script});
    }
    const QString dot = GraphBuilder(scripts).dot();

    // Without -o the SVG goes to `out`. The dot program is looked up only when SVG is wanted, so a
    // .dot file can be written without Graphviz.
    const bool want_svg = output.isEmpty() || output.endsWith(u".svg");
    const QString dot_program = want_svg ? QStandardPaths::findExecutable(QStringLiteral("dot")) : QString();
    QByteArray result = dot.toUtf8();
    if (want_svg && dot_program.isEmpty()) {
        // At this point a name that is given ends in .svg, so swapping the last four characters
        // turns "story.svg" into "story.dot". `result` still holds the DOT text, and the run goes
        // on as a success.
        if (!output.isEmpty())
            output.replace(output.size() - 4, 4, QStringLiteral(".dot"));
        err << "zel-dialogue graph: Graphviz dot is not installed, so this is the .dot text"
            << (output.isEmpty() ? QString() : QStringLiteral(" in ") + output) << " (install graphviz for SVG)\n";
    } else if (want_svg) {
        QProcess process;
        process.start(dot_program, {QStringLiteral("-Tsvg")});
        process.write(result);
        // dot reads its input up to the end of the stream, so without closing the channel it would
        // go on waiting for more and the wait below would time out.
        process.closeWriteChannel();
        // The wait also fails if dot could not be started or takes longer than a minute. The exit
        // code counts only after a normal exit, as a crash leaves it without meaning.
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            err << "zel-dialogue graph: dot failed: " << QString::fromUtf8(process.readAllStandardError()).trimmed()
                << '\n';
            return EXIT_USAGE;
        }
        result = process.readAllStandardOutput();
    }
    if (output.isEmpty()) {
        out << QString::fromUtf8(result);
    } else {
        QFile file(output);
        // A write that stores fewer bytes than asked counts as a failure too, so a cut-off file is
        // reported.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(result) != result.size()) {
            err << "zel-dialogue graph: cannot write " << output << ": " << file.errorString() << '\n';
            return EXIT_USAGE;
        }
    }
    return errors ? EXIT_SCRIPT_ERRORS : 0;
}

}  // namespace dialogue_tool
