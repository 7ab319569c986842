/*
 * Tests three rules for creator contacts and their posts: which contacts are listed, whether a
 * creator is open, and how stepping moves through the posted images. They are called as plain
 * functions on JSON records and string lists, without files or services.
 */
#include <gtest/gtest.h>

#include "core/rosedrop/rosedrop_rules.h"

using namespace core::rosedrop_rules;

namespace {

QJsonObject entry(const QString& name, const QString& state) {
    return {{"name", name}, {"state", state}};
}

QStringList names_of(const QList<QJsonObject>& records) {
    QStringList out;
    for (const QJsonObject& r : records)
        out << r.value("name").toString();
    return out;
}

}  // namespace

TEST(RosedropRules, ListsUnlockedCreatorsInContactListOrder) {
    // naomi is unlocked but has no rosedrop in the name, and rosedrop-sienna is locked, so both
    // stay out. The flag adds the dev contact and nothing else, and the list order is kept.
    const QList<QJsonObject> contacts = {
        entry("rosedrop-odette", "unlocked"),  entry("naomi", "unlocked"),
        entry("rosedrop-juniper", "unlocked"), entry("rosedrop-sienna", "locked"),
        entry("dev_rosedrop-testing", "dev"),
    };
    EXPECT_EQ(names_of(listed_creators(contacts, false)), (QStringList{"rosedrop-odette", "rosedrop-juniper"}));
    EXPECT_EQ(names_of(listed_creators(contacts, true)),
              (QStringList{"rosedrop-odette", "rosedrop-juniper", "dev_rosedrop-testing"}));
    EXPECT_TRUE(listed_creators({entry("rosedrop-sienna", "locked")}, true).isEmpty());
}

TEST(RosedropRules, TheConversationReturnsToTheProfileOnlyWhileTheCreatorIsOpen) {
    const QJsonObject unlocked = entry("rosedrop-juniper", "unlocked");
    const QJsonObject locked = entry("rosedrop-juniper", "locked");
    const QJsonObject dev = entry("dev_rosedrop-testing", "dev");
    EXPECT_TRUE(creator_open(&unlocked, false));
    EXPECT_FALSE(creator_open(&locked, true));
    EXPECT_FALSE(creator_open(&dev, false));
    EXPECT_TRUE(creator_open(&dev, true));
    // A null pointer, meaning no record, counts as not open even with the flag set.
    EXPECT_FALSE(creator_open(nullptr, true));
}

TEST(RosedropRules, SteppingGoesFromNewerToOlderAndStopsAtTheEnds) {
    // Posted A, B, C: the grid shows C, B, A.
    const QStringList stored = {"A", "B", "C"};
    struct Case {
        const char* shown;
        bool next;
        const char* expected;
    };
    // Next walks toward the front of stored: from C to B to A, where it stays. X is not among the
    // posted images and leads to A in both directions; with an empty list the shown image itself
    // is returned.
    const Case cases[] = {
        {"B", true, "A"}, {"B", false, "C"}, {"A", true, "A"},  {"C", false, "C"},
        {"C", true, "B"}, {"X", true, "A"},  {"X", false, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shown) + (c.next ? " next" : " prev"));
        EXPECT_EQ(profile_step(stored, c.shown, c.next), c.expected);
    }
    EXPECT_EQ(profile_step({}, "X", true), "X");
}
