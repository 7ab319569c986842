/*
 * Tests the per-creator profile store, which keeps a fan flag and a list of posted image paths in
 * one JSON file under the user data root. Several tests read the file's exact bytes, or rewrite
 * them in another layout, to tell a skipped write from a repeated one. Others show that two
 * objects on one creator do not overwrite each other and that values of the wrong type fall back
 * to defaults.
 */
#include <gtest/gtest.h>

#include "core/rosedrop/creator_profile_data.h"
#include "platform/log.h"
#include "support/test_support.h"

namespace {

const QString PROFILE = "virtualphone/rosedrop/profile_rosedrop-Mia";
QString img(const QString& name) {
    return "asset://assets/images/" + name;
}

}  // namespace

TEST(CreatorProfileData, FirstUseCreatesTheFileWithBothKeysInOrder) {
    test::TempUserData data;
    CreatorProfileData profile("rosedrop-Mia");  // the name keeps its case
    EXPECT_FALSE(profile.get_fan_status());
    // Exact bytes are wanted: tabs, fan_status before image_paths and no newline at the end.
    EXPECT_EQ(data.read(PROFILE).toStdString(), "{\n\t\"fan_status\": false,\n\t\"image_paths\": []\n}");
    EXPECT_TRUE(profile.get_image_paths().isEmpty());
}

TEST(CreatorProfileData, PathsKeepTheirFirstPostedOrderWithoutDuplicates) {
    test::TempUserData data;
    CreatorProfileData profile("rosedrop-Mia");
    profile.add_image_path(img("a.jpg"));
    profile.add_image_path(img("b.jpg"));
    const QByteArray before = data.read(PROFILE);
    profile.add_image_path(img("a.jpg"));
    EXPECT_EQ(data.read(PROFILE), before);
    EXPECT_EQ(profile.get_image_paths(), (QStringList{img("a.jpg"), img("b.jpg")}));

    profile.remove_image_path(img("a.jpg"));
    EXPECT_EQ(profile.get_image_paths(), QStringList{img("b.jpg")});
    profile.clear_image_paths();
    EXPECT_TRUE(profile.get_image_paths().isEmpty());
}

TEST(CreatorProfileData, AddingAPostedPathWritesNothing) {
    test::TempUserData data;
    CreatorProfileData profile("rosedrop-Mia");
    profile.add_image_path(img("a.jpg"));
    // The same list on one line, where the store would put a newline after the brace. A write
    // would bring that layout back, so the surviving text proves that adding a known path skipped
    // it.
    data.write(PROFILE, "{\"fan_status\": true, \"image_paths\": [\"" + img("a.jpg").toUtf8() + "\"]}");
    CreatorProfileData second("rosedrop-Mia");  // now both reload before reading
    profile.add_image_path(img("a.jpg"));
    EXPECT_TRUE(data.read(PROFILE).startsWith("{\"fan_status\": true"));
}

TEST(CreatorProfileData, RemovingAnUnpostedPathStillWritesTheSameContent) {
    test::TempUserData data;
    CreatorProfileData profile("rosedrop-Mia");
    profile.add_image_path(img("a.jpg"));
    const QByteArray before = data.read(PROFILE);
    // A compact layout again, but with the opposite outcome: removing writes even when nothing
    // matches, so the file returns to the bytes held in before.
    data.write(PROFILE, "{\"fan_status\":false,\"image_paths\":[\"" + img("a.jpg").toUtf8() + "\"]}");
    profile.remove_image_path(img("never.jpg"));
    EXPECT_EQ(data.read(PROFILE), before);  // written again, in the store's own form
}

TEST(CreatorProfileData, TwoObjectsOnOneCreatorSeeEachOthersWrites) {
    test::TempUserData data;
    CreatorProfileData screen("rosedrop-Mia");
    CreatorProfileData command("rosedrop-Mia");
    command.add_image_path(img("a.jpg"));
    // screen was created before the path was added. Were it to save a stale copy here, a.jpg would
    // be lost from the file.
    screen.set_fan_status(true);
    EXPECT_EQ(screen.get_image_paths(), QStringList{img("a.jpg")});
    EXPECT_TRUE(command.get_fan_status());
}

TEST(CreatorProfileData, WrongShapedValuesAreLoggedAndReplacedOnTheNextChange) {
    test::TempUserData data;
    data.write(PROFILE, R"({"fan_status": "yes", "image_paths": {"a": 1}})");
    CreatorProfileData profile("rosedrop-Mia");
    // The capture starts after the constructor, so the two messages must come from the reads
    // below.
    platform::log::Capture capture;
    EXPECT_FALSE(profile.get_fan_status());
    EXPECT_TRUE(profile.get_image_paths().isEmpty());
    EXPECT_TRUE(capture.contains("fan_status of creator profile rosedrop-Mia is not a boolean"));
    EXPECT_TRUE(capture.contains("image_paths of creator profile rosedrop-Mia is not a list"));
    profile.add_image_path(img("a.jpg"));
    EXPECT_EQ(profile.get_image_paths(), QStringList{img("a.jpg")});

    // Stray elements in the list are skipped, the texts kept.
    data.write(PROFILE, R"({"fan_status": true, "image_paths": [1, "asset://assets/images/b.jpg", null]})");
    CreatorProfileData reloaded("rosedrop-Mia");
    EXPECT_EQ(reloaded.get_image_paths(), QStringList{img("b.jpg")});
}
