/*
 * Resolves ids to places in a loaded script and tells where each place leads. Ids are found
 * through a hash table built once; an id with '>' appended is not stored but derived from the id
 * it extends. The next_id functions produce such ids and place() reads them back, so both must
 * agree on the suffix.
 */
#include "dialogue/dialogue_script.h"

#include <QHash>

namespace dialogue {

bool DialogueScript::has_line(const QString& id) const {
    return place(id).has_value();
}

size_t PlaceTable::hash(QStringView id) {
    return qHash(id, size_t(0));
}

// Open addressing with linear probing. The size is a power of two at least twice the entry count
// (9 entries give 32 slots), so a mask replaces the modulo and an empty slot always ends a search.
// `hashes` needs one value per entry, matching the low bits of hash().
void PlaceTable::build(std::vector<Entry>&& entries, const std::vector<quint32>& hashes) {
    _entries = std::move(entries);
    size_t size = 16;
    while (size < 2 * _entries.size())
        size *= 2;
    _slots.assign(size, 0);
    const size_t mask = size - 1;
    for (size_t i = 0; i < _entries.size(); ++i) {
        size_t slot = hashes[i] & mask;
        while (_slots[slot])
            slot = (slot + 1) & mask;
        // Stored one higher than the index, as 0 marks an empty slot.
        _slots[slot] = static_cast<quint32>(i + 1);
    }
}

const ScriptPlace* PlaceTable::find(QStringView id) const {
    if (_slots.empty())
        return nullptr;
    const size_t mask = _slots.size() - 1;
    const size_t h = hash(id);
    const auto check = static_cast<quint32>(h >> 32);
    for (size_t slot = h & mask; _slots[slot]; slot = (slot + 1) & mask) {
        const Entry& e = _entries[_slots[slot] - 1];
        // The upper hash bits are compared first, which spares most string comparisons between ids
        // that merely share a slot.
        if (e.check == check && e.id == id)
            return &e.place;
    }
    return nullptr;
}

std::optional<DialogueScript::Place> DialogueScript::place(const QString& id) const {
    if (!id.endsWith(u'>')) {
        const Place* found = _places.find(id);
        if (!found)
            return std::nullopt;
        return *found;
    }
    const Place* it = _places.find(QStringView(id).chopped(1));
    if (!it)
        return std::nullopt;
    switch (it->kind) {
        case Place::Kind::Line: {
            const int choice = _nodes[it->node].choice;
            // After a line with responses comes its choice, so the id resolves to the choice
            // itself; one without any responses is ignored here.
            if (choice >= 0 && !_nodes[choice].responses.empty())
                return Place{Place::Kind::Choice, choice, -1};
            return Place{Place::Kind::AfterLine, it->node, -1};
        }
        case Place::Kind::Response:
            return Place{Place::Kind::AfterResponse, it->node, it->response};
        // A bare choice has no place after it: only its responses lead on.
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
    // Nothing follows, so the caller gets the end id and can tell this without another query.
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
