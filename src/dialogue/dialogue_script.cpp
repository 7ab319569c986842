#include "dialogue/dialogue_script.h"

#include <QHash>

namespace dialogue {

bool DialogueScript::has_line(const QString& id) const {
    return place(id).has_value();
}

size_t DialogueScript::PlaceTable::hash(QStringView id) {
    return qHash(id, size_t(0));
}

void DialogueScript::PlaceTable::build(const std::vector<Entry>& entries) {
    size_t size = 16;
    while (size < 2 * entries.size())
        size *= 2;
    _slots.assign(size, Slot{});
    const size_t mask = size - 1;
    // The entries are inserted by the stretch of the table their slot is in
    // (a counting sort on the slot's high bits), so each stretch is written
    // while it is in the cache.
    int stretch_bits = 0;
    while ((size_t(1) << stretch_bits) < size / 64 && stretch_bits < 12)
        ++stretch_bits;
    int slot_bits = 0;
    while ((size_t(1) << slot_bits) < size)
        ++slot_bits;
    const int shift = slot_bits - stretch_bits;
    std::vector<size_t> hashes(entries.size());
    std::vector<quint32> starts((size_t(1) << stretch_bits) + 1, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        hashes[i] = hash(entries[i].id);
        ++starts[((hashes[i] & mask) >> shift) + 1];
    }
    for (size_t s = 1; s < starts.size(); ++s)
        starts[s] += starts[s - 1];
    std::vector<quint32> order(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        order[starts[(hashes[i] & mask) >> shift]++] = static_cast<quint32>(i);
    for (const quint32 i : order) {
        const Entry& e = entries[i];
        size_t slot = hashes[i] & mask;
        while (_slots[slot].text)
            slot = (slot + 1) & mask;
        _slots[slot] =
            Slot{e.id.utf16(), static_cast<quint32>(e.id.size()), static_cast<quint32>(hashes[i] >> 32), e.place};
    }
}

const DialogueScript::Place* DialogueScript::PlaceTable::find(QStringView id) const {
    if (_slots.empty())
        return nullptr;
    const size_t mask = _slots.size() - 1;
    const size_t h = hash(id);
    const auto check = static_cast<quint32>(h >> 32);
    for (size_t slot = h & mask;; slot = (slot + 1) & mask) {
        const Slot& s = _slots[slot];
        if (!s.text)
            return nullptr;
        if (s.check == check && s.size == id.size() && QStringView(s.text, s.size) == id)
            return &s.place;
    }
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
