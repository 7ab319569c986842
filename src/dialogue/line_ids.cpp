#include "dialogue/line_ids.h"

#include <QHash>
#include <QSet>

#include <algorithm>

#include "dialogue/script_builder.h"

namespace dialogue {

namespace line_ids {

quint64 hash(QStringView section, char16_t kind, QStringView speaker, QStringView key) {
    quint64 h = HASH_OFFSET_BASIS;
    auto mix = [&h](QStringView text) {
        for (QChar c : text) {
            h ^= c.unicode();
            h *= HASH_PRIME;
        }
        h ^= FIELD_END;
        h *= HASH_PRIME;
    };
    mix(section);
    mix(QStringView(&kind, 1));
    mix(speaker);
    mix(key);
    return h;
}

void write_base(char16_t* out, QStringView section, quint64 hash) {
    static const char16_t digits[] = u"0123456789abcdef";
    if (section.isEmpty())
        *out++ = UNNAMED_SECTION;
    else
        out = std::copy(section.utf16(), section.utf16() + section.size(), out);
    *out++ = SECTION_END;
    for (int d = HEX_DIGITS - 1, v = 0; d >= 0; --d, ++v)
        out[d] = digits[(hash >> (4 * v)) & 0xf];
}

qsizetype write_repeat(char16_t* out, int count) {
    char16_t reversed[REPEAT_SIZE];
    qsizetype n = 0;
    auto value = static_cast<unsigned>(count);
    do {
        reversed[n++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value > 0);
    out[0] = REPEAT;
    for (qsizetype i = 0; i < n; ++i)
        out[1 + i] = reversed[n - 1 - i];
    return n + 1;
}

QString base_id(const QString& section, quint64 hash) {
    QString base(base_size(section), Qt::Uninitialized);
    write_base(reinterpret_cast<char16_t*>(base.data()), section, hash);
    return base;
}

}  // namespace line_ids

namespace {

// How many ids of each base a section has handed out. Emptied for every
// section, which with a QHash freed and grew its table again each time.
class BaseCounts {
public:
    int& operator[](quint64 base) {
        if (2 * (_size + 1) > _slots.size())
            grow();
        size_t i = slot_of(base);
        if (_slots[i].round != _round) {
            _slots[i] = Slot{base, 0, _round};
            ++_size;
        }
        return _slots[i].count;
    }
    void clear() {
        ++_round;
        _size = 0;
    }

private:
    struct Slot {
        quint64 base = 0;
        int count = 0;
        quint32 round = 0;  // the slot is in use when it is the table's round
    };
    size_t slot_of(quint64 base) const {
        const size_t mask = _slots.size() - 1;
        size_t i = static_cast<size_t>(base * 0x9e3779b97f4a7c15ULL >> 20) & mask;
        while (_slots[i].round == _round && _slots[i].base != base)
            i = (i + 1) & mask;
        return i;
    }
    void grow() {
        std::vector<Slot> old(std::max<size_t>(64, _slots.size() * 2));
        old.swap(_slots);
        const quint32 round = _round;
        ++_round;  // every new slot is free
        _size = 0;
        for (const Slot& s : old)
            if (s.round == round) {
                _slots[slot_of(s.base)] = Slot{s.base, s.count, _round};
                ++_size;
            }
    }
    std::vector<Slot> _slots;
    size_t _size = 0;
    quint32 _round = 1;
};

}  // namespace

void ScriptBuilder::assign_ids() {
    auto& store = _script->_ids;
    using Kind = DialogueScript::Place::Kind;
    using Place = DialogueScript::Place;
    std::vector<PlaceTable::Entry> places;
    std::vector<quint32> hashes;
    places.reserve(static_cast<size_t>(_id_count));
    hashes.reserve(static_cast<size_t>(_id_count));
    auto add_place = [&](QStringView id, Place place) {
        const size_t h = PlaceTable::hash(id);
        places.push_back({id, place, static_cast<quint32>(h >> 32)});
        hashes.push_back(static_cast<quint32>(h));
    };

    // Explicit ids are claimed first, in node order, so a generated id steps
    // aside for them. The parser noted where they are: a walk over every node
    // of a long script to find the few missed the caches on each.
    QHash<QStringView, int> explicit_ids;  // id -> the line that claimed it
    std::sort(_explicit_ids.begin(), _explicit_ids.end());
    for (const auto& [i, r] : _explicit_ids) {
        const Node& n = _script->_nodes[i];
        const ScriptId& id = r < 0 ? n.id : n.responses[r].id;
        const int line = r < 0 ? n.line : n.responses[r].line;
        const auto claimed = explicit_ids.constFind(id.view());
        if (claimed != explicit_ids.cend()) {
            // Either line may be the one a saved chat points at, so the
            // writer has to choose which keeps the id.
            report(Severity::Error, line, r < 0 ? n.column : n.responses[r].column, QStringLiteral("dup-id"),
                   QStringLiteral("the id %1 is used twice, on lines %2 and %3; give one of them another [id=...] "
                                  "(or drop its tag and let the game make one)")
                       .arg(id.view())
                       .arg(*claimed)
                       .arg(line));
        } else {
            explicit_ids.insert(id.view(), line);
            add_place(id.view(), {r < 0 ? Kind::Line : Kind::Response, i, r});
        }
    }

    // A generated id depends only on the section, the speaker and the text (or
    // explicit key) of its own line, and on how many lines with the same base
    // come before it in that section, so editing any other line leaves it
    // alone. Counting by base rather than by hash gives the ids that bumping
    // one count per hash until the id was free gave, as the repeats of a base
    // are numbered in order, and it needs no table of the ids handed out: an
    // id starts with its section's name and a '.', which no name holds, so no
    // other section's generated id can equal it, save that the section
    // without a name and a section named "_" share the prefix and so their
    // counts. Only the explicit ids are left to step around.
    // A section's nodes are contiguous, so the counts are kept for one section
    // at a time: a table the size of the whole script missed the caches on
    // every line of a long one.
    BaseCounts section_counts;
    BaseCounts underscore_counts;  // of the sections written "_" in ids
    BaseCounts* counts = &section_counts;
    int counted_section = -1;
    auto generate = [&](ScriptId& id, int section_index, quint64 h, Place place) {
        const QString& section = _script->_sections[section_index].name;
        if (section_index != counted_section) {
            section_counts.clear();
            const bool underscore = section.isEmpty() || section == QChar(line_ids::UNNAMED_SECTION);
            counts = underscore ? &underscore_counts : &section_counts;
            counted_section = section_index;
        }
        const qsizetype base = line_ids::base_size(section);
        char16_t* out = store.room(base + line_ids::REPEAT_SIZE);
        line_ids::write_base(out, section, h);
        int& count = (*counts)[h & line_ids::BASE_MASK];
        qsizetype size = base;
        do {
            ++count;
            size = count == 1 ? base : base + line_ids::write_repeat(out + base, count);
        } while (!explicit_ids.isEmpty() && explicit_ids.contains(QStringView(out, size)));
        id = store.keep(size);
        add_place(id.view(), place);
    };
    for (size_t i = 0; i < _script->_nodes.size(); ++i) {
        Node& n = _script->_nodes[i];
        note_flow(static_cast<int>(i), n);
        if (n.kind == Node::Kind::Line && n.id.isEmpty())
            generate(n.id, n.section, _line_hashes[i], {Kind::Line, static_cast<int>(i), -1});
        for (size_t r = 0; r < n.responses.size(); ++r) {
            Response& resp = n.responses.existing()[r];
            if (resp.id.isEmpty())
                generate(resp.id, n.section, resp.id_hash, {Kind::Response, static_cast<int>(i), static_cast<int>(r)});
        }
        // A choice comes after the line it follows, whose id is known by now.
        if (n.kind != Node::Kind::Choice || n.responses.empty())
            continue;
        if (n.owner >= 0) {
            n.id = store.add(_script->_nodes[n.owner].id.view(), u'>');
        } else {
            // No line or response id holds the mark, so this one is new.
            n.id = store.add(n.responses.front().id.view(), line_ids::BARE_GROUP);
            add_place(n.id.view(), {Kind::Choice, static_cast<int>(i), -1});
        }
    }
    _script->_places.build(std::move(places), hashes);
}

}  // namespace dialogue
