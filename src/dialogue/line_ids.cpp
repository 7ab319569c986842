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
    places.reserve(static_cast<qsizetype>(_script->_nodes.size()) * 2);
    using Kind = DialogueScript::Place::Kind;
    auto claim = [&](const QString& id, DialogueScript::Place place, int line, int column) {
        if (places.contains(id)) {
            report(Severity::Error, line, column, QStringLiteral("dup-id"),
                   QStringLiteral("the id %1 is used twice").arg(id));
            return;
        }
        places.insert(id, place);
    };
    for (size_t i = 0; i < _script->_nodes.size(); ++i) {
        Node& n = _script->_nodes[i];
        if (n.kind == Node::Kind::Line && !n.id.isEmpty())
            claim(n.id, {Kind::Line, static_cast<int>(i), -1}, n.line, n.column);
        for (size_t r = 0; r < n.responses.size(); ++r)
            if (!n.responses[r].id.isEmpty())
                claim(n.responses[r].id, {Kind::Response, static_cast<int>(i), static_cast<int>(r)},
                      n.responses[r].line, n.responses[r].column);
    }

    // A generated id depends only on the section, the speaker and the text (or
    // explicit key) of its own line, and on how many identical lines come before
    // it in that section, so editing any other line leaves it alone.
    QHash<quint64, int> counts;
    counts.reserve(static_cast<qsizetype>(_script->_nodes.size()) * 2);
    auto generate = [&](const QString& section, char16_t kind, const QString& speaker, const QString& key,
                        DialogueScript::Place place) {
        const quint64 h = line_ids::hash(section, kind, speaker, key);
        const QString base = line_ids::base_id(section, h);
        int& count = counts[h];
        QString id;
        do {
            ++count;
            id = count == 1 ? base : base + line_ids::REPEAT + QString::number(count);
        } while (places.contains(id));
        places.insert(id, place);
        return id;
    };
    for (size_t i = 0; i < _script->_nodes.size(); ++i) {
        Node& n = _script->_nodes[i];
        if (n.kind == Node::Kind::Line && n.id.isEmpty())
            n.id = generate(n.section, line_ids::LINE_KIND, n.speaker, n.translation_key,
                            {Kind::Line, static_cast<int>(i), -1});
        for (size_t r = 0; r < n.responses.size(); ++r) {
            Response& resp = n.responses[r];
            if (resp.id.isEmpty())
                resp.id = generate(n.section, line_ids::RESPONSE_KIND, resp.speaker, resp.translation_key,
                                   {Kind::Response, static_cast<int>(i), static_cast<int>(r)});
        }
    }
    for (size_t i = 0; i < _script->_nodes.size(); ++i) {
        Node& n = _script->_nodes[i];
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
