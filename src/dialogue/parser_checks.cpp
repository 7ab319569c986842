/*
 * Connects jumps with sections while the script is being built, then checks commands and the flow
 * of control and reports problems as warnings. A jump to a section whose start is known gets its
 * target at once; the others wait in _waiting_jumps until started resolves them, and those left
 * over name a missing section. note_flow records the graph of the nodes, which check_flow follows
 * forwards from the start to find unreachable sections and backwards from the end to find
 * responses that lead nowhere. note_flow therefore has to see the nodes in index order, before
 * check_flow runs.
 */
#include "dialogue/script_builder.h"

#include <QHash>

#include "dialogue/suggest.h"

#include <algorithm>

namespace dialogue {

using namespace parsing;

// _sections, _section_blocks and _started grow together, so one index serves for the three. A
// section without a name gets a null pointer and no entry in _section_of, which keeps it out of
// reach of jumps.
void ScriptBuilder::begin_section(QStringView name, int line) {
    _section = static_cast<int>(_script->_sections.size());
    const QString* interned = name.isEmpty() ? nullptr : shared(name).pointer();
    _script->_sections.push_back(Section{SharedText(interned), line, Node::END});
    _section_blocks.emplace_back();
    _started.push_back(0);
    // A name defined twice is an error, which drops every jump anyway.
    if (interned)
        _section_of.insert(interned, _section);
}

void ScriptBuilder::started(int s, int start) {
    _script->_sections[s].start = start;
    _started[s] = 1;
    const QString* name = _script->_sections[s].name.pointer();
    if (!name)
        return;
    auto it = _waiting_jumps.find(name);
    if (it == _waiting_jumps.end())
        return;
    // If start is Node::END the jump still counts as found, so it draws no missing-section
    // warning.
    for (const int j : *it) {
        node(j).target_found = true;
        node(j).target_node = start;
    }
    _waiting_jumps.erase(it);
}

// Lets the sections before upto run on into the node follow. _unlinked remembers how far this has
// got, so a section is linked once. An empty section takes follow as its own start, and a jump to
// it lands there.
void ScriptBuilder::link_sections(int upto, int follow) {
    for (; _unlinked < upto; ++_unlinked) {
        Block& block = _section_blocks[_unlinked];
        close(block, follow);
        // A section with statements started at its first.
        if (block.empty())
            started(_unlinked, follow);
    }
}

void ScriptBuilder::jump(int i, SharedText target) {
    // Names are interned, so equal names share one pointer and the lookup compares no text.
    auto it = _section_of.constFind(target.pointer());
    if (it != _section_of.cend() && _started[*it]) {
        node(i).target_found = true;
        node(i).target_node = _script->_sections[*it].start;
        return;
    }
    _waiting_jumps[target.pointer()].push_back(i);
}

// Meaningful only once the sections have been started, because until then a jump to a later
// section is waiting too.
void ScriptBuilder::report_missing_sections() {
    if (_waiting_jumps.isEmpty())
        return;
    QStringList names;
    for (const Section& s : _script->_sections)
        if (!s.name.isEmpty())
            names.append(s.name);
    for (const std::vector<int>& jumps : std::as_const(_waiting_jumps))
        for (const int j : jumps) {
            const Node& n = node(j);
            // "goto " is five characters long, so with a single blank this is the column of the
            // section name.
            report(Severity::Warning, n.line, n.column + 5, QStringLiteral("missing-section"),
                   QStringLiteral("there is no section %1; this jump ends the dialogue%2")
                       .arg(n.target.get(), did_you_mean(n.target, names)));
        }
}

void ScriptBuilder::check_commands() {
    if (!_options.commands)
        return;
    // The list is flat, so calls nested in arguments, lists and conditions are met without walking
    // the trees.
    for (const Expr& e : _script->_exprs) {
        if (e.kind != Expr::Kind::Call)
            continue;
        const QString& name = _script->name(e);
        auto it = _options.commands->constFind(name);
        const int count = e.count;
        if (it == _options.commands->cend())
            report(Severity::Warning, e.line, e.column, QStringLiteral("unknown-command"),
                   QStringLiteral("unknown command %1%2").arg(name, did_you_mean(name, _options.commands->keys())));
        else if (!it->accepts(count))
            report(Severity::Warning, e.line, e.column, QStringLiteral("arity"),
                   QStringLiteral("%1 takes %2 argument(s), not %3").arg(name, it->describe()).arg(count));
    }
}

void ScriptBuilder::note_flow(int i, const Node& n) {
    Flow& f = _flow;
    if (f.first.empty()) {
        const size_t count = _script->_nodes.size();
        f.first.reserve(count + 1);
        f.successors.reserve(count + count / 4);
        f.ends.assign(count, 0);
        f.edges.reserve(_branch_count + _goto_count);
        f.offers.reserve(_response_count);
    }
    // The successors of node i lie between first[i] and first[i + 1], so this position is pushed
    // before the node adds its own.
    f.first.push_back(static_cast<int>(f.successors.size()));
    auto passes_on = [&f](int from, int successor) {
        // ends marks nodes from which the end is reached without a line or a command. The test
        // keeps an If with two branches to the end from being queued twice.
        if (successor == Node::END) {
            if (!f.ends[from])
                f.found.push_back(from);
            f.ends[from] = 1;
        } else {
            f.edges.emplace_back(successor, from);
        }
    };
    switch (n.kind) {
        // Lines and commands give passes_on nothing, so the backward search stops at them.
        case Node::Kind::Line:
        case Node::Kind::Do:
            f.successors.push_back(n.next);
            break;
        case Node::Kind::Choice:
            for (size_t r = 0; r < n.responses.size(); ++r) {
                const Response& resp = n.responses[r];
                const int after = resp.body >= 0 ? resp.body : n.next;
                f.successors.push_back(after);
                // The last field is true for the first response past the limit alone, which makes
                // one warning per group.
                f.offers.push_back({resp.line, resp.column, after, r == MAX_RESPONSES});
            }
            if (n.responses.empty())
                f.successors.push_back(n.next);
            break;
        case Node::Kind::If:
            for (const auto& b : n.branches) {
                f.successors.push_back(b.second);
                passes_on(i, b.second);
            }
            // A condition on the last branch means there is no else, so control can also go past
            // the If.
            if (n.branches.back().first >= 0) {
                f.successors.push_back(n.next);
                passes_on(i, n.next);
            }
            break;
        case Node::Kind::Goto:
            f.successors.push_back(n.target_node);
            passes_on(i, n.target_found ? n.target_node : Node::END);
            break;
        case Node::Kind::End:
            passes_on(i, Node::END);
            break;
    }
}

void ScriptBuilder::check_flow() {
    const int count = static_cast<int>(_script->_nodes.size());
    Flow& f = _flow;
    // The closing entry gives the last node an upper bound as well.
    f.first.push_back(static_cast<int>(f.successors.size()));
    const auto& first = f.first;
    const auto& successors = f.successors;
    auto& ends = f.ends;
    auto& found = f.found;
    auto& edges = f.edges;

    std::vector<char> reached(count, 0);
    std::vector<int> stack;
    if (_script->_start != Node::END)
        stack.push_back(_script->_start);
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        if (i == Node::END || reached[i])
            continue;
        reached[i] = 1;
        stack.insert(stack.end(), successors.begin() + first[i], successors.begin() + first[i + 1]);
    }
    for (size_t s = 1; s < _script->_sections.size(); ++s) {
        const Section& section = _script->_sections[s];
        if (!_section_blocks[s].empty() && !reached[_section_blocks[s].first])
            report(Severity::Warning, section.line, 1, QStringLiteral("unreachable"),
                   QStringLiteral("section %1 is never reached").arg(section.name.get()));
    }

    // Sorting puts the edges into one node side by side for equal_range. Its comparison ignores
    // the second number, so the -1 below is a mere filler.
    std::sort(edges.begin(), edges.end());
    // Say If 7 branches to Goto 8, whose section is missing: 8 is in found, the edge (8, 7) marks
    // 7, and a response that continues at 7 gets the warning.
    while (!found.empty()) {
        const int j = found.back();
        found.pop_back();
        auto [from, to] = std::equal_range(edges.begin(), edges.end(), std::pair<int, int>{j, -1},
                                           [](const auto& a, const auto& b) { return a.first < b.first; });
        for (; from != to; ++from) {
            if (!ends[from->second]) {
                ends[from->second] = 1;
                found.push_back(from->second);
            }
        }
    }
    for (const Flow::Offer& o : f.offers) {
        if (o.after == Node::END || ends[o.after])
            report(Severity::Warning, o.line, o.column, QStringLiteral("response-ends"),
                   QStringLiteral("this response runs into the end of the script without a line or a command; "
                                  "the game would offer the same choice again"));
        if (o.beyond_shown)
            report(Severity::Warning, o.line, o.column, QStringLiteral("many-responses"),
                   QStringLiteral("more than %1 responses in one group; only %1 can be shown").arg(MAX_RESPONSES));
    }
}

}  // namespace dialogue
