#include "dialogue/line_ids.h"

#include <QHash>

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

void ScriptBuilder::assign_ids() {
    auto& places = _script->_places;
    auto& store = _script->_ids;
    using Kind = DialogueScript::Place::Kind;
    using Place = DialogueScript::Place;

    // One lookup for the test and the insertion: in a long script the table
    // is far larger than the caches, and most probes of it miss them. `id`
    // stays where it is, in the script's store.
    auto try_insert = [&places](QStringView id, Place place) {
        const qsizetype before = places.size();
        Place& slot = places[id];
        if (places.size() == before)
            return false;
        slot = place;
        return true;
    };

    // Explicit ids are claimed first, in node order, so a generated id steps
    // aside for them. The parser noted where they are: a walk over every node
    // of a long script to find the few missed the caches on each.
    std::sort(_explicit_ids.begin(), _explicit_ids.end());
    for (const auto& [i, r] : _explicit_ids) {
        const Node& n = _script->_nodes[i];
        const ScriptId& id = r < 0 ? n.id : n.responses[r].id;
        const int line = r < 0 ? n.line : n.responses[r].line;
        const int column = r < 0 ? n.column : n.responses[r].column;
        if (!try_insert(id.view(), {r < 0 ? Kind::Line : Kind::Response, i, r}))
            report(Severity::Error, line, column, QStringLiteral("dup-id"),
                   QStringLiteral("the id %1 is used twice").arg(id.view()));
    }
    places.reserve(_id_count);

    // A generated id depends only on the section, the speaker and the text (or
    // explicit key) of its own line, and on how many identical lines come before
    // it in that section, so editing any other line leaves it alone.
    // A section's nodes are contiguous, so the counts are kept for one section
    // at a time: a table the size of the whole script missed the caches on
    // every line of a long one.
    QHash<quint64, int> counts;
    int counted_section = -1;
    auto generate = [&](ScriptId& id, int section_index, char16_t kind, const QString& speaker, const QString& key,
                        Place place) {
        if (section_index != counted_section) {
            counts.clear();
            counted_section = section_index;
        }
        const QString& section = _script->_sections[section_index].name;
        const quint64 h = line_ids::hash(section, kind, speaker, key);
        const qsizetype base = line_ids::base_size(section);
        char16_t* out = store.room(base + line_ids::REPEAT_SIZE);
        line_ids::write_base(out, section, h);
        int& count = counts[h];
        for (;;) {
            ++count;
            const qsizetype size = count == 1 ? base : base + line_ids::write_repeat(out + base, count);
            if (try_insert(QStringView(out, size), place)) {
                id = store.keep(size);
                return;
            }
        }
    };
    for (size_t i = 0; i < _script->_nodes.size(); ++i) {
        Node& n = _script->_nodes[i];
        if (n.kind == Node::Kind::Line && n.id.isEmpty())
            generate(n.id, n.section, line_ids::LINE_KIND, n.speaker, n.translation_key,
                     {Kind::Line, static_cast<int>(i), -1});
        for (size_t r = 0; r < n.responses.size(); ++r) {
            Response& resp = n.responses[r];
            if (resp.id.isEmpty())
                generate(resp.id, n.section, line_ids::RESPONSE_KIND, resp.speaker, resp.translation_key,
                         {Kind::Response, static_cast<int>(i), static_cast<int>(r)});
        }
        // A choice comes after the line it follows, whose id is known by now.
        if (n.kind != Node::Kind::Choice || n.responses.empty())
            continue;
        if (n.owner >= 0) {
            n.id = store.add(_script->_nodes[n.owner].id.view(), u'>');
        } else {
            n.id = store.add(n.responses.front().id.view(), line_ids::BARE_GROUP);
            places.insert(n.id.view(), {Kind::Choice, static_cast<int>(i), -1});
        }
    }
}

}  // namespace dialogue
