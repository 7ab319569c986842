#include "dialogue/dialogue_script.h"

namespace dialogue {

bool DialogueScript::has_line(const QString& id) const {
    return place(id).has_value();
}

std::optional<DialogueScript::Place> DialogueScript::place(const QString& id) const {
    if (!id.endsWith(u'>')) {
        auto it = _places.constFind(id);
        if (it == _places.cend())
            return std::nullopt;
        return *it;
    }
    auto it = _places.constFind(QStringView(id).chopped(1));
    if (it == _places.cend())
        return std::nullopt;
    switch (it->kind) {
        case Place::Kind::Line: {
            const int choice = _nodes[it->node].choice;
            if (choice >= 0 && !_nodes[choice].responses.empty())
                return Place{Place::Kind::Choice, choice, -1};
            return Place{Place::Kind::AfterLine, it->node, -1};
        }
        case Place::Kind::Response:
            return Place{Place::Kind::AfterResponse, it->node, it->response};
        default:
            return std::nullopt;
    }
}

int DialogueScript::first_line() const {
    for (size_t i = 0; i < _nodes.size(); ++i)
        if (_nodes[i].kind == Node::Kind::Line)
            return static_cast<int>(i);
    return -1;
}

int DialogueScript::after_line(int line_node) const {
    const Node& n = _nodes[line_node];
    return n.choice >= 0 ? n.choice : n.next;
}

int DialogueScript::after_response(int choice_node, int response) const {
    const Node& c = _nodes[choice_node];
    const Response& r = c.responses[response];
    return r.body >= 0 ? r.body : c.next;
}

QString DialogueScript::next_id_of_line(int line_node) const {
    if (after_line(line_node) == Node::END)
        return END_LINE_ID;
    return _nodes[line_node].id.with(u'>');
}

QString DialogueScript::next_id_of_response(int choice_node, int response) const {
    if (after_response(choice_node, response) == Node::END)
        return END_LINE_ID;
    return _nodes[choice_node].responses[response].id.with(u'>');
}

QString DialogueScript::tag_value(int line_node, const QString& name) const {
    for (const auto& [tag, value] : _nodes[line_node].tags)
        if (tag == name)
            return value;
    return {};
}

}  // namespace dialogue
