#include "dialogue/script_builder.h"

#include <QHash>

#include <algorithm>

namespace dialogue {

using namespace parsing;

void ScriptBuilder::resolve_gotos() {
    QHash<QString, int> starts;
    for (const Section& s : _script->_sections)
        if (!s.name.isEmpty())
            starts.insert(s.name, s.start);
    for (const int j : _jumps) {
        Node& n = node(j);
        if (n.kind != Node::Kind::Goto)
            continue;
        auto it = starts.constFind(n.target);
        n.target_found = it != starts.cend();
        n.target_node = n.target_found ? *it : Node::END;
        if (!n.target_found)
            report(Severity::Warning, n.line, n.column + 5, QStringLiteral("missing-section"),
                   QStringLiteral("there is no section %1; this jump ends the dialogue").arg(n.target));
    }
}

void ScriptBuilder::check_commands() {
    if (!_options.commands)
        return;
    for (const Expr& e : _script->_exprs) {
        if (e.kind != Expr::Kind::Call)
            continue;
        auto it = _options.commands->constFind(e.name);
        const int count = static_cast<int>(e.children.size());
        if (it == _options.commands->cend())
            report(Severity::Warning, e.line, e.column, QStringLiteral("unknown-command"),
                   QStringLiteral("unknown command %1").arg(e.name));
        else if (!it->accepts(count))
            report(Severity::Warning, e.line, e.column, QStringLiteral("arity"),
                   QStringLiteral("%1 takes %2 argument(s), not %3").arg(e.name, it->describe()).arg(count));
    }
}

void ScriptBuilder::check_flow() {
    const auto& nodes = _script->_nodes;
    const int count = static_cast<int>(nodes.size());
    auto successors = [&](int i, std::vector<int>& out) {
        out.clear();
        const Node& n = nodes[i];
        switch (n.kind) {
            case Node::Kind::Line:
            case Node::Kind::Do:
                out.push_back(n.next);
                break;
            case Node::Kind::Choice:
                for (size_t r = 0; r < n.responses.size(); ++r)
                    out.push_back(_script->after_response(i, static_cast<int>(r)));
                if (n.responses.empty())
                    out.push_back(n.next);
                break;
            case Node::Kind::If:
                for (const auto& b : n.branches)
                    out.push_back(b.second);
                if (n.branches.back().first >= 0)
                    out.push_back(n.next);
                break;
            case Node::Kind::Goto:
                out.push_back(n.target_node);
                break;
            case Node::Kind::End:
                break;
        }
    };

    std::vector<char> reached(count, 0);
    std::vector<int> stack, next;
    if (_script->_start != Node::END)
        stack.push_back(_script->_start);
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        if (i == Node::END || reached[i])
            continue;
        reached[i] = 1;
        successors(i, next);
        stack.insert(stack.end(), next.begin(), next.end());
    }
    for (size_t s = 1; s < _script->_sections.size(); ++s) {
        const Section& section = _script->_sections[s];
        if (!_section_blocks[s].empty() && !reached[_section_blocks[s].first])
            report(Severity::Warning, section.line, 1, QStringLiteral("unreachable"),
                   QStringLiteral("section %1 is never reached").arg(section.name));
    }

    // Which nodes can run into the end of the script without showing or doing
    // anything: an end, a jump to nowhere, and the ifs and jumps that may pass
    // on to one of those. Lines, choices and mutations stop the search (a
    // mutation may jump to another chapter). Found backwards from the ends
    // along the edges of ifs and jumps, so each node is looked at once.
    std::vector<char> ends(count, 0);
    std::vector<int> found;
    std::vector<std::pair<int, int>> edges;  // (successor, if or jump), sorted by successor
    auto passes_on = [&](int i, int successor) {
        if (successor == Node::END) {
            if (!ends[i])
                found.push_back(i);
            ends[i] = 1;
        } else {
            edges.emplace_back(successor, i);
        }
    };
    for (const int i : _jumps) {
        const Node& n = nodes[i];
        if (n.kind == Node::Kind::End) {
            passes_on(i, Node::END);
        } else if (n.kind == Node::Kind::Goto) {
            passes_on(i, n.target_found ? n.target_node : Node::END);
        } else if (n.kind == Node::Kind::If) {
            for (const auto& b : n.branches)
                passes_on(i, b.second);
            if (n.branches.back().first >= 0)
                passes_on(i, n.next);
        }
    }
    std::sort(edges.begin(), edges.end());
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
    auto leads_to_end = [&](int i) { return i == Node::END || ends[i]; };
    for (const int i : _choices) {
        const Node& n = nodes[i];
        for (size_t r = 0; r < n.responses.size(); ++r) {
            const Response& resp = n.responses[r];
            if (leads_to_end(_script->after_response(i, static_cast<int>(r))))
                report(Severity::Warning, resp.line, resp.column, QStringLiteral("response-ends"),
                       QStringLiteral("this response runs into the end of the script without a line or a command; "
                                      "the game would offer the same choice again"));
            if (r == MAX_RESPONSES)
                report(Severity::Warning, resp.line, resp.column, QStringLiteral("many-responses"),
                       QStringLiteral("more than %1 responses in one group; only %1 can be shown").arg(MAX_RESPONSES));
        }
    }
}

}  // namespace dialogue
