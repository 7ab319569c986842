#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// What the creator app shows of a creator-app chat: the discovery list's card
// and the top of the creator's profile. The descriptions are English and are
// translated when shown.
struct CreatorCard {
    QString discovery_banner;
    QString discovery_description;
    QString creator_banner;
    QString creator_description;

    bool operator==(const CreatorCard&) const = default;
};

// One roster row. Paths are full asset paths ("asset://assets/..."). The
// contact list keeps each row as a record of text fields (to_record), which
// is also how the save holds it, so a save written before the roster was
// content reads the same.
struct Character {
    QString name;
    QString state;
    QString dialogue;
    QString image;
    std::optional<CreatorCard> creator;

    bool operator==(const Character&) const = default;

    // The record with the field names the save uses: name, state, dialogue,
    // image and, for a creator, the four rd_ fields.
    QJsonObject to_record() const;
    // A contact list entry read back; fields that are missing stay empty, and
    // the creator card is there when any rd_ field is.
    static Character from_record(const QJsonObject& record);
};
