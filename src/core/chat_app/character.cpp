/*
 * Converts a roster row to its JSON record and back. The creator card has no flag of its own in
 * the record: the presence of its keys stands for it, so both directions must agree on the names.
 */
#include "core/chat_app/character.h"

namespace {

// These are keys in saved records; changing one would make the values already stored under it
// unreadable.
const QString DISCOVERY_BANNER = QStringLiteral("rd_discovery_banner");
const QString DISCOVERY_DESCRIPTION = QStringLiteral("rd_discovery_description");
const QString CREATOR_BANNER = QStringLiteral("rd_creator_banner");
const QString CREATOR_DESCRIPTION = QStringLiteral("rd_creator_description");

}  // namespace

QJsonObject Character::to_record() const {
    QJsonObject record{{QStringLiteral("name"), name},
                       {QStringLiteral("state"), state},
                       {QStringLiteral("dialogue"), dialogue},
                       {QStringLiteral("image"), image}};
    if (creator) {
        // All four are written even when empty, so a card of empty texts comes back as a card.
        record.insert(DISCOVERY_BANNER, creator->discovery_banner);
        record.insert(DISCOVERY_DESCRIPTION, creator->discovery_description);
        record.insert(CREATOR_BANNER, creator->creator_banner);
        record.insert(CREATOR_DESCRIPTION, creator->creator_description);
    }
    return record;
}

Character Character::from_record(const QJsonObject& record) {
    Character c;
    c.name = record.value(QStringLiteral("name")).toString();
    c.state = record.value(QStringLiteral("state")).toString();
    c.dialogue = record.value(QStringLiteral("dialogue")).toString();
    c.image = record.value(QStringLiteral("image")).toString();
    // Tests for keys, not text: a record with only an empty rd_creator_banner still gets a card,
    // with four empty strings. The values below follow the order of CreatorCard's fields.
    if (record.contains(DISCOVERY_BANNER) || record.contains(DISCOVERY_DESCRIPTION) ||
        record.contains(CREATOR_BANNER) || record.contains(CREATOR_DESCRIPTION))
        c.creator =
            CreatorCard{record.value(DISCOVERY_BANNER).toString(), record.value(DISCOVERY_DESCRIPTION).toString(),
                        record.value(CREATOR_BANNER).toString(), record.value(CREATOR_DESCRIPTION).toString()};
    return c;
}
