#include "dialogue/line_ids.h"

#include <QHash>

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

QString base_id(const QString& section, quint64 hash) {
    static const char16_t digits[] = u"0123456789abcdef";
    char16_t hex[HEX_DIGITS];
    for (int d = HEX_DIGITS - 1, v = 0; d >= 0; --d, ++v)
        hex[d] = digits[(hash >> (4 * v)) & 0xf];
    QString base;
    base.reserve(section.size() + HEX_DIGITS + 4);
    if (section.isEmpty())
        base += QChar(UNNAMED_SECTION);
    else
        base += section;
    base += QChar(SECTION_END);
    base += QStringView(hex, HEX_DIGITS);
    return base;
}

}  // namespace line_ids

void ScriptBuilder::assign_ids() {
    auto& places = _script->_places;
    using Kind = DialogueScript::Place::Kind;
    using Place = DialogueScript::Place;

    // One lookup for the test and the insertion: in a long script the table
    // is far larger than the caches, and most probes of it miss them. `id` is
    // where the id stays, in its node.
    auto try_insert = [&places](const QString& id, Place place) {
        const qsizetype before = places.size();
        Place& slot = places[id];
        if (places.size() == before)
            return false;
        slot = place;
        return true;
    };
    auto claim = [&](const QString& id, Place place, int line, int column) {
        if (!try_insert(id, place))
            report(Severity::Error, line, column, QStringLiteral("dup-id"),
                   QStringLiteral("the id %1 is used twice").arg(id));
    };
    qsizetype ids = 0;
    for (size_t i = 0; i < _script->_nodes.size(); ++i) {
        Node& n = _script->_nodes[i];
        if (n.kind == Node::Kind::Line && !n.id.isEmpty())
            claim(n.id, {Kind::Line, static_cast<int>(i), -1}, n.line, n.column);
        for (size_t r = 0; r < n.responses.size(); ++r)
            if (!n.responses[r].id.isEmpty())
                claim(n.responses[r].id, {Kind::Response, static_cast<int>(i), static_cast<int>(r)},
                      n.responses[r].line, n.responses[r].column);
        ids += (n.kind == Node::Kind::Line) + static_cast<qsizetype>(n.responses.size()) +
               (n.kind == Node::Kind::Choice && n.owner < 0 && !n.responses.empty());
    }
    places.reserve(ids);

    // A generated id depends only on the section, the speaker and the text (or
    // explicit key) of its own line, and on how many identical lines come before
    // it in that section, so editing any other line leaves it alone.
    // A section's nodes are contiguous, so the counts are kept for one section
    // at a time: a table the size of the whole script missed the caches on
    // every line of a long one.
    QHash<quint64, int> counts;
    int counted_section = -1;
    auto generate = [&](QString& id, int section_index, char16_t kind, const QString& speaker, const QString& key,
                        Place place) {
        if (section_index != counted_section) {
            counts.clear();
            counted_section = section_index;
        }
        const QString& section = _script->_sections[section_index].name;
        const quint64 h = line_ids::hash(section, kind, speaker, key);
        const QString base = line_ids::base_id(section, h);
        int& count = counts[h];
        do {
            ++count;
            id = count == 1 ? base : base + line_ids::REPEAT + QString::number(count);
        } while (!try_insert(id, place));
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
            n.id = _script->_nodes[n.owner].id + u'>';
        } else {
            n.id = n.responses.front().id + line_ids::BARE_GROUP;
            places.insert(n.id, {Kind::Choice, static_cast<int>(i), -1});
        }
    }
}

}  // namespace dialogue
