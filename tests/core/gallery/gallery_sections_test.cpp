/*
 * Checks the functions that lay out the gallery screen from lists of records: which sections
 * appear and in what order, the counts in their headers, which viewer opens a file and how the
 * viewer steps to its neighbour. The sections and the flat list for stepping come from the same
 * build() call, so moving forward follows the order on screen. Plain records are enough here; no
 * save file or clock is involved.
 */
#include <gtest/gtest.h>

#include "core/gallery/gallery_sections.h"

using namespace core::gallery_sections;

namespace {

QJsonObject rec(const QString& path, const QString& character, double time) {
    return {{"filepath", path}, {"character", character}, {"timestamp", time}, {"type", 0}};
}

// Writes each section as "character:unlocked", so one list comparison checks the order and the
// counts together.
QStringList characters_of(const Layout& layout) {
    QStringList out;
    for (const Section& s : layout.sections)
        out << s.character + ":" + QString::number(s.unlocked_count);
    return out;
}

QStringList paths_of(const Records& records) {
    QStringList out;
    for (const QJsonObject& r : records)
        out << r.value("filepath").toString();
    return out;
}

const QStringList ROSTER = {"tutorial", "cathryn", "rachel", "amber", "alice"};
// amber with 0 and alice with no entry at all are two different ways of having nothing to unlock,
// and build() treats both alike.
const PerCharacter PER_CHAR = {{"tutorial", 2}, {"cathryn", 3}, {"rachel", 4}, {"amber", 0}};

}  // namespace

TEST(GallerySections, NothingUnlockedGivesNoSectionAtAll) {
    // Three characters still have media to unlock, yet no section is made while nothing is
    // unlocked.
    const Layout layout = build({}, ROSTER, PER_CHAR);
    EXPECT_TRUE(layout.empty);
    EXPECT_TRUE(layout.sections.isEmpty());
    EXPECT_EQ(layout.unlocked_count, 0);
}

TEST(GallerySections, NewestMediaFirstThenWhatIsLeftToUnlockInRosterOrder) {
    // Rachel's newest is newer than Cathryn's, against the roster's order; a
    // character the roster does not know still gets its section, first.
    const QList<std::pair<QString, Records>> by_character = {
        {"stranger", {rec("s.jpg", "stranger", 9)}},
        {"rachel", {rec("r2.jpg", "rachel", 5), rec("r1.jpg", "rachel", 1)}},
        {"cathryn", {rec("c1.jpg", "cathryn", 3)}},
    };
    const Layout layout = build(by_character, ROSTER, PER_CHAR);
    // amber has nothing to unlock and alice no catalogue entry: no section.
    EXPECT_EQ(characters_of(layout), (QStringList{"stranger:1", "rachel:2", "cathryn:1", "tutorial:0"}));
    // The flat list joins the sections' records in section order. tutorial:0 adds nothing to it,
    // so the total is 1 + 2 + 1 = 4.
    EXPECT_EQ(paths_of(layout.current_image_list), (QStringList{"s.jpg", "r2.jpg", "r1.jpg", "c1.jpg"}));
    EXPECT_EQ(layout.unlocked_count, 4);
}

TEST(GallerySections, HeaderCountsComeFromTheCatalogue) {
    EXPECT_EQ(unlockable_for("rachel", PER_CHAR), 4);
    // -1 stands for a character without a catalogue entry, which is not the same as a count of 0.
    // The header prints it as it is.
    EXPECT_EQ(unlockable_for("stranger", PER_CHAR), -1);
    EXPECT_EQ(section_title("Juniper (RD)", 2, 4), "Juniper (RD) 2/4");
    EXPECT_EQ(section_title("Stranger", 1, -1), "Stranger 1/-1");
}

TEST(GallerySections, ViewerModeByTheEndOfThePath) {
    // Only these exact lower-case endings count, so .JPG and .jpeg open no viewer.
    const std::pair<const char*, ViewerMode> cases[] = {
        {"asset://a/b.jpg", ViewerMode::IMAGE}, {"asset://a/b.ogv", ViewerMode::VIDEO},
        {"asset://a/b.mp3", ViewerMode::AUDIO}, {"asset://a/b.ogg", ViewerMode::AUDIO},
        {"asset://a/b.png", ViewerMode::NONE},  {"asset://a/b.JPG", ViewerMode::NONE},
        {"asset://a/b.jpeg", ViewerMode::NONE}, {"", ViewerMode::NONE},
    };
    for (const auto& [path, mode] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(viewer_mode_for(path), mode);
    }
}

TEST(GallerySections, SteppingCrossesSectionsAndStopsAtBothEnds) {
    const Records list = {rec("a.jpg", "rachel", 3), rec("b.ogv", "rachel", 2), rec("c.mp3", "cathryn", 1)};
    struct Case {
        const char* shown;
        bool next;
        const char* expected;
    };
    // Stepping past either end stays on the same item instead of wrapping round. A path that is
    // not in the list comes back unchanged in both directions.
    const Case cases[] = {
        {"a.jpg", true, "b.ogv"},  {"b.ogv", true, "c.mp3"}, {"c.mp3", true, "c.mp3"},  {"c.mp3", false, "b.ogv"},
        {"a.jpg", false, "a.jpg"}, {"z.jpg", true, "z.jpg"}, {"z.jpg", false, "z.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shown) + (c.next ? " next" : " prev"));
        EXPECT_EQ(step(list, c.shown, c.next), c.expected);
    }
}

TEST(GallerySections, ARecordWithoutTypeIsAPicture) {
    EXPECT_EQ(media_type_of(QJsonObject{{"filepath", "x.jpg"}}), 0);
    EXPECT_EQ(media_type_of(QJsonObject{{"type", 2.0}}), 2);
    // Only a JSON number is read as a type; the string "2" falls back to 0, just as a missing type
    // does.
    EXPECT_EQ(media_type_of(QJsonObject{{"type", "2"}}), 0);
}
