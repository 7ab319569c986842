/*
 * Warns where a script computes with a variable that may still be null because some path from the
 * start reaches the read without writing it. Flow first picks the variables to follow and gives
 * each a bit. It then spreads masks of written variables through the nodes until they settle, and
 * only after that looks at the reads. Conditions that test for existence count as writes along the
 * branches they prove. A variable that WrittenElsewhere claims is left out, since its value may
 * come from outside this script.
 */
#include "zel-dialogue/lint_flow.h"

#include <QHash>

#include <vector>

namespace dialogue_tool {

namespace {

using dialogue::DialogueScript;
using dialogue::Expr;
using dialogue::Node;
using Mask = quint64;

// One variable this check follows: at most 64 of them per script, each a bit.
struct Variable {
    // Part of the variable's identity: a global and a chat variable of the same name get separate
    // bits.
    bool global = false;
    QString name;
};

// A read whose result goes straight into a computation, where null matters. Both numbers are
// indices, into the script's expressions and into _variables.
struct Read {
    int expr = 0;
    int variable = 0;
    Mask guard = 0;  // what the expression itself has checked before it
};

// A forward pass over the node graph that keeps what holds on every path. A set bit means written,
// or known to exist, however the node was reached.
class Flow {
public:
    // Collecting here fixes the bit numbers before any mask is built. The script is held by
    // reference and must outlive this object.
    Flow(const DialogueScript& script, const WrittenElsewhere& elsewhere) : _script(script) { collect(elsewhere); }

    void check(dialogue::Diagnostics& out) {
        if (_variables.empty())
            return;
        const int count = static_cast<int>(_script.nodes().size());
        // What every path so far has written on entering each node.
        std::vector<Mask> in(static_cast<size_t>(count), ~Mask(0));
        // Tells a node never arrived at from one whose mask happens to be full, so that a first
        // arrival is always queued.
        std::vector<char> reached(static_cast<size_t>(count), 0);
        std::vector<int> todo;
        // Joins a new path into a node by intersection. With x as bit 0 and y as bit 1, a path
        // bringing 0b11 and another bringing 0b01 leave 0b01: y is no longer certain, and the node
        // is queued again to pass that on.
        auto arrive = [&](int node, Mask written) {
            if (node == Node::END || node < 0 || node >= count)
                return;
            const auto i = static_cast<size_t>(node);
            const Mask merged = reached[i] ? in[i] & written : written;
            // Masks only lose bits after the first arrival, so stopping when nothing changed ends
            // the loop even when jumps form a cycle.
            if (reached[i] && merged == in[i])
                return;
            reached[i] = 1;
            in[i] = merged;
            todo.push_back(node);
        };
        arrive(_script.start(), 0);
        while (!todo.empty()) {
            const int i = todo.back();
            todo.pop_back();
            const Node& n = _script.nodes()[static_cast<size_t>(i)];
            const Mask out_mask = in[static_cast<size_t>(i)] | writes(n);
            for (const auto& [to, guard] : successors(n))
                arrive(to, out_mask | guard);
        }
        // Reads wait until the masks have settled; an earlier look could trust a bit that a later
        // path takes away.
        for (int i = 0; i < count; ++i) {
            if (!reached[static_cast<size_t>(i)])
                continue;
            for (const Read& r : reads(_script.nodes()[static_cast<size_t>(i)])) {
                // The mask is the one on entry, so a write in the same node does not excuse a read
                // there.
                if ((in[static_cast<size_t>(i)] | r.guard) & bit(r.variable))
                    continue;
                const Expr& e = _script.exprs()[static_cast<size_t>(r.expr)];
                const Variable& v = _variables[static_cast<size_t>(r.variable)];
                out.append({_script.file(), e.line, e.column, dialogue::Severity::Warning, QStringLiteral("unset-read"),
                            QStringLiteral("%1 %2 is null here on a path from the start of the script that never "
                                           "writes it, and computing with null logs an error or shows \"null\"; "
                                           "write it before, or check %3(\"%2\")")
                                .arg(v.global ? QStringLiteral("the global") : QStringLiteral("the variable"), v.name,
                                     v.global ? QStringLiteral("global_exists") : QStringLiteral("exists"))});
            }
        }
    }

private:
    // The one is widened to 64 bits before the shift; a plain int could not reach the upper
    // variables.
    static Mask bit(int variable) { return Mask(1) << variable; }

    const Expr& expr(int i) const { return _script.exprs()[static_cast<size_t>(i)]; }

    // The variable a call names in its first argument, -1 for none followed.
    int variable_of(const Expr& call, bool global) const {
        const std::span<const int> args = _script.children(call);
        if (args.empty() || expr(args[0]).kind != Expr::Kind::Literal)
            return -1;
        const QJsonValue name = _script.literal(expr(args[0]));
        if (!name.isString())
            return -1;
        return _index.value({global, name.toString()}, -1);
    }

    // Visits an expression and everything below it, parents first. COMPUTED says whether the
    // direct parent is a negation or a binary operator other than equality, as comparing with null
    // is a legitimate test. In read("x") + 1 the read is computed; in read("x") == 1 it is not.
    template <typename Visit>
    void walk(int i, bool computed, const Visit& visit) const {
        const Expr& e = expr(i);
        visit(i, e, computed);
        const bool operand = e.kind == Expr::Kind::Negate ||
                             (e.kind == Expr::Kind::Binary && e.op != Expr::Op::Eq && e.op != Expr::Op::Ne);
        for (int child : _script.children(e))
            walk(child, operand, visit);
    }

    // The variables an expression has found to exist when it gives WHEN.
    Mask guards(int i, bool when) const {
        // Works by cases on the result. A true "and" proves both sides, a false "or" disproves
        // both, and "not" swaps the question: !exists("x") proves x when it is false. A false
        // "and" or a true "or" does not tell which side decided, so it proves nothing.
        const Expr& e = expr(i);
        const std::span<const int> c = _script.children(e);
        // A script with errors may hold a node cut short.
        if ((e.kind == Expr::Kind::Not && c.empty()) ||
            ((e.kind == Expr::Kind::And || e.kind == Expr::Kind::Or) && c.size() < 2))
            return 0;
        switch (e.kind) {
            case Expr::Kind::Call: {
                const QString& name = _script.name(e);
                const bool global = name == u"global_exists";
                if (!when || (!global && name != u"exists"))
                    return 0;
                const int v = variable_of(e, global);
                return v < 0 ? 0 : bit(v);
            }
            case Expr::Kind::Not:
                return guards(c[0], !when);
            case Expr::Kind::And:
                return when ? guards(c[0], true) | guards(c[1], true) : 0;
            case Expr::Kind::Or:
                return when ? 0 : guards(c[0], false) | guards(c[1], false);
            default:
                return 0;
        }
    }

    // Reads computed with in an expression, each with what the operands
    // before it have checked.
    void reads_in(int i, bool computed, Mask guard, std::vector<Read>& found) const {
        const Expr& e = expr(i);
        const std::span<const int> c = _script.children(e);
        if (e.kind == Expr::Kind::Call && computed) {
            const QString& name = _script.name(e);
            if (name == u"read" || name == u"read_global")
                if (const int v = variable_of(e, name == u"read_global"); v >= 0)
                    found.push_back({i, v, guard});
        }
        // The same rule as in walk, which collect relies on; if the two differed, reads found here
        // could belong to variables that were never followed.
        const bool operand = e.kind == Expr::Kind::Negate ||
                             (e.kind == Expr::Kind::Binary && e.op != Expr::Op::Eq && e.op != Expr::Op::Ne);
        if ((e.kind == Expr::Kind::And || e.kind == Expr::Kind::Or) && c.size() == 2) {
            reads_in(c[0], false, guard, found);
            // The right side runs only if the left was true for "and", or false for "or". So in
            // exists("x") && read("x") > 0 the read carries x's bit and is not reported, and
            // likewise in !exists("x") || read("x") > 0.
            reads_in(c[1], false, guard | guards(c[0], e.kind == Expr::Kind::And), found);
            return;
        }
        for (int child : c)
            reads_in(child, operand, guard, found);
    }

    // Gathers the reads a node performs itself; those in the bodies of branches and responses
    // belong to their own nodes.
    std::vector<Read> reads(const Node& n) const {
        std::vector<Read> found;
        if (n.kind == Node::Kind::Do && n.expr >= 0)
            reads_in(n.expr, false, 0, found);
        if (n.kind == Node::Kind::If) {
            Mask before = 0;  // the earlier conditions are false
            for (const auto& branch : n.branches) {
                // A negative condition marks the else branch, which has nothing to evaluate.
                if (branch.first < 0)
                    break;
                reads_in(branch.first, false, before, found);
                before |= guards(branch.first, false);
            }
        }
        if (n.kind == Node::Kind::Choice)
            for (const dialogue::Response& r : n.responses)
                if (r.condition >= 0)
                    reads_in(r.condition, false, 0, found);
        return found;
    }

    // Only Do nodes contribute, and init counts as much as write.
    Mask writes(const Node& n) const {
        if (n.kind != Node::Kind::Do || n.expr < 0)
            return 0;
        Mask m = 0;
        walk(n.expr, false, [&](int, const Expr& e, bool) {
            if (e.kind != Expr::Kind::Call)
                return;
            const QString& name = _script.name(e);
            const bool global = name == u"write_global" || name == u"init_global";
            if (global || name == u"write" || name == u"init")
                if (const int v = variable_of(e, global); v >= 0)
                    m |= bit(v);
        });
        return m;
    }

    // Each edge pairs a target node with the bits proved by taking it. Targets may be END or out
    // of range; arrive drops those.
    std::vector<std::pair<int, Mask>> successors(const Node& n) const {
        std::vector<std::pair<int, Mask>> next;
        switch (n.kind) {
            case Node::Kind::Line:
            case Node::Kind::Do:
                next.emplace_back(n.next, 0);
                break;
            case Node::Kind::Choice: {
                bool always_offered = n.responses.empty();
                for (const dialogue::Response& r : n.responses) {
                    // A response without a body continues after the choice. Its condition must
                    // have been true for it to be picked, so its guards hold on that edge.
                    next.emplace_back(r.body >= 0 ? r.body : n.next, r.condition >= 0 ? guards(r.condition, true) : 0);
                    always_offered = always_offered || r.condition < 0;
                }
                // With none available, the group is passed over.
                if (!always_offered)
                    next.emplace_back(n.next, 0);
                break;
            }
            case Node::Kind::If: {
                // Grows with each condition that failed. For "if !exists("x")" followed by an
                // else, the first branch learns nothing, while the else starts with x's bit.
                Mask before = 0;
                bool has_else = false;
                for (const auto& [condition, start] : n.branches) {
                    next.emplace_back(start, before | (condition >= 0 ? guards(condition, true) : 0));
                    if (condition < 0)
                        has_else = true;
                    else
                        before |= guards(condition, false);
                }
                // Without an else, control can pass all the branches, and then every condition was
                // false.
                if (!has_else)
                    next.emplace_back(n.next, before);
                break;
            }
            case Node::Kind::Goto:
                if (n.target_found)
                    next.emplace_back(n.target_node, 0);
                break;
            case Node::Kind::End:
                break;
        }
        return next;
    }

    // Follows the variables this script alone writes and also computes with.
    void collect(const WrittenElsewhere& elsewhere) {
        // Both hashes serve as sets; the stored 1 is never read.
        QHash<QPair<bool, QString>, int> written, computed;
        auto name_of = [&](const Expr& call) {
            const std::span<const int> args = _script.children(call);
            if (args.empty() || expr(args[0]).kind != Expr::Kind::Literal)
                return QString();
            return _script.literal(expr(args[0])).toString();
        };
        for (const Node& n : _script.nodes()) {
            auto look = [&](int root) {
                walk(root, false, [&](int, const Expr& e, bool in_computation) {
                    if (e.kind != Expr::Kind::Call)
                        return;
                    const QString& call = _script.name(e);
                    const QString name = name_of(e);
                    if (name.isEmpty())
                        return;
                    if (call == u"write" || call == u"init")
                        written.insert({false, name}, 1);
                    else if (call == u"write_global" || call == u"init_global")
                        written.insert({true, name}, 1);
                    else if (in_computation && (call == u"read" || call == u"read_global"))
                        computed.insert({call == u"read_global", name}, 1);
                });
            };
            if (n.kind == Node::Kind::Do && n.expr >= 0)
                look(n.expr);
            if (n.kind == Node::Kind::If)
                for (const auto& branch : n.branches)
                    if (branch.first >= 0)
                        look(branch.first);
            if (n.kind == Node::Kind::Choice)
                for (const dialogue::Response& r : n.responses)
                    if (r.condition >= 0)
                        look(r.condition);
        }
        QList<QPair<bool, QString>> followed;
        for (auto it = computed.cbegin(); it != computed.cend(); ++it)
            if (written.contains(it.key()) && !elsewhere(it.key().first, it.key().second))
                followed.append(it.key());
        // Hash order is not stable, so sorting keeps the bit numbers, and the choice of names when
        // there are more than 64, the same from run to run. Chat variables sort ahead of globals.
        std::sort(followed.begin(), followed.end());
        for (const auto& key : followed) {
            if (_variables.size() == 64)
                break;
            // The index is taken before the append, so it equals the variable's position in
            // _variables and its bit number.
            _index.insert(key, static_cast<int>(_variables.size()));
            _variables.push_back({key.first, key.second});
        }
    }

    const DialogueScript& _script;
    std::vector<Variable> _variables;
    QHash<QPair<bool, QString>, int> _index;
};

}  // namespace

void check_unset_reads(const DialogueScript& script, const WrittenElsewhere& written_elsewhere,
                       dialogue::Diagnostics& out) {
    Flow(script, written_elsewhere).check(out);
}

}  // namespace dialogue_tool
