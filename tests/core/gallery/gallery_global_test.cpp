/*
 * Checks the store of unlocked media: how records are added, sorted, grouped, saved, reloaded and
 * cleaned against the catalogue at start. Each test gets its own user data folder and a clock that
 * stands still unless advanced, so saved text can be compared byte for byte. Changes go to the
 * list in memory and then to the JSON file, and a new GalleryGlobal over the same folder plays the
 * part of the next launch. The catalogue and its stated total go in together and must agree, or
 * the cleaning at start is called off.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "core/chat_app/chat_app_dm_rules.h"
#include "core/gallery/gallery_global.h"
#include "core/gallery/unlockable_images_counter.h"
#include "core/save/backup_manager.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/json.h"
#include "platform/log.h"
#include "support/test_support.h"

using platform::log::Level;
using platform::log::Stream;

namespace {

const QString GALLERY_FILE = "virtualphone/gallery/unlocked_photos";

QString img(const QString& name) {
    return "asset://assets/images/" + name;
}

// Holds four entries, which is why the tests pass 4 as the total. Adding one here without raising
// that number makes start() abort its cleaning.
const GalleryGlobal::CatalogueMap CATALOGUE = {
    {img("Rachel01.jpg"), "rachel"},
    {img("Rachel02.jpg"), "rachel"},
    {img("Cathryn01.jpg"), "cathryn"},
    {"asset://assets/audio/Amber01.mp3", "amber"},
};

// Text that is not a JSON array comes back as an empty array, so a damaged file shows up as size 0
// rather than as a crash.
QJsonArray stored(const test::TempUserData& data) {
    return QJsonDocument::fromJson(data.read(GALLERY_FILE)).array();
}

// Type 0 is what unlock_image() stores, so records built without a type stand for pictures.
QJsonObject record(const QString& path, const QString& character, double timestamp, int type = 0) {
    return {{"filepath", path}, {"character", character}, {"timestamp", timestamp}, {"type", type}};
}

QStringList paths_of(const GalleryGlobal::Records& records) {
    QStringList paths;
    for (const QJsonObject& r : records)
        paths << r.value("filepath").toString();
    return paths;
}

class GalleryGlobalTest : public ::testing::Test {
protected:
    // Quarter seconds have an exact binary form, so the timestamps print without rounding:
    // 1700000000.25 plus 1.5 is saved as 1700000001.75.
    void SetUp() override { platform::clock::set_fixed(1700000000.25); }
    void TearDown() override { platform::clock::use_system(); }
    test::TempUserData data;
};

}  // namespace

TEST_F(GalleryGlobalTest, UnlockAddsNewestFirstAndWritesSortedKeys) {
    GalleryGlobal gallery(CATALOGUE, 4);
    gallery.unlock_image(img("Rachel01.jpg"), "rachel");
    platform::clock::advance(1.5);
    gallery.unlock_media("asset://assets/audio/Amber01.mp3", "amber", GalleryMediaType::AUDIO);

    // The comparison is on the raw bytes: keys in alphabetical order, no spaces, and the later
    // unlock in front.
    EXPECT_EQ(
        data.read(GALLERY_FILE),
        R"([{"character":"amber","filepath":"asset://assets/audio/Amber01.mp3","timestamp":1700000001.75,"type":1},)"
        R"({"character":"rachel","filepath":"asset://assets/images/Rachel01.jpg","timestamp":1700000000.25,"type":0}])");
    EXPECT_TRUE(gallery.is_image_unlocked("asset://assets/audio/Amber01.mp3"));  // any type counts
    EXPECT_FALSE(gallery.is_image_unlocked(img("Rachel02.jpg")));
}

TEST_F(GalleryGlobalTest, SecondUnlockOfAPathChangesAndWritesNothing) {
    GalleryGlobal gallery(CATALOGUE, 4);
    gallery.unlock_image(img("Rachel01.jpg"), "rachel");
    const QByteArray first = data.read(GALLERY_FILE);
    // The file is overwritten behind the gallery's back. If the second unlock saved anything, even
    // the same list, the word would be gone.
    data.write(GALLERY_FILE, "sentinel");
    platform::clock::advance(10);
    // The path is the only key. Another character, another type and a later time do not touch the
    // first record.
    gallery.unlock_media(img("Rachel01.jpg"), "cathryn", GalleryMediaType::VIDEO);

    EXPECT_EQ(data.read(GALLERY_FILE), "sentinel");
    ASSERT_EQ(gallery.state().size(), 1);
    EXPECT_EQ(platform::json::stringify(gallery.state().front()),
              platform::json::stringify(QJsonDocument::fromJson(first).array().at(0)));
}

TEST_F(GalleryGlobalTest, SortingIsNewestFirstThenDescendingPathAndChangesTheHeldList) {
    GalleryGlobal gallery(CATALOGUE, 4);
    // a and c share timestamp 5, so the path decides between them, the greater one first: b (7), c
    // (5), a (5), d (1).
    gallery.state() = {record(img("a.jpg"), "rachel", 5), record(img("b.jpg"), "rachel", 7),
                       record(img("c.jpg"), "rachel", 5), record(img("d.jpg"), "rachel", 1)};
    // Sorting works in place and returns the held list itself, so a caller that changes the result
    // changes the gallery.
    GalleryGlobal::Records& sorted = gallery.get_media_as_list();
    EXPECT_EQ(&sorted, &gallery.state());
    EXPECT_EQ(paths_of(sorted), (QStringList{img("b.jpg"), img("c.jpg"), img("a.jpg"), img("d.jpg")}));
    // The next write stores the sorted order.
    gallery.unlock_image(img("e.jpg"), "rachel");
    EXPECT_EQ(stored(data).at(1).toObject().value("filepath").toString(), img("b.jpg"));
}

TEST_F(GalleryGlobalTest, GroupsByCharacterInOrderOfNewestMedia) {
    GalleryGlobal gallery(CATALOGUE, 4);
    // Sorted by time these are r3, c2, r1. A group opens when its character first turns up, so
    // rachel leads through r3, although her r1 is the oldest of all.
    gallery.state() = {record(img("r1.jpg"), "rachel", 1), record(img("c2.jpg"), "cathryn", 2),
                       record(img("r3.jpg"), "rachel", 3)};
    const auto groups = gallery.get_media_by_character();
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].first, "rachel");
    EXPECT_EQ(paths_of(groups[0].second), (QStringList{img("r3.jpg"), img("r1.jpg")}));
    EXPECT_EQ(groups[1].first, "cathryn");
    EXPECT_EQ(paths_of(groups[1].second), QStringList{img("c2.jpg")});
}

TEST_F(GalleryGlobalTest, StartRemovesLegacyMediaAndTakesTheCataloguesCharacter) {
    data.write(GALLERY_FILE, platform::json::stringify(
                                 QJsonArray{record(img("Rachel01.jpg"), "tutorial", 3, 0),  // unlocked in another chat
                                            record(img("Old.jpg"), "rachel", 2, 0),
                                            QJsonObject{{"character", "amber"}, {"timestamp", 1}},  // no path at all
                                            record(img("Cathryn01.jpg"), "cathryn", 1, 0)}));
    GalleryGlobal gallery(CATALOGUE, 4);
    platform::log::Capture capture;
    gallery.start();

    // The double space in the second line is the empty path of the record that has none.
    EXPECT_EQ(capture.texts(Stream::Out),
              (QStringList{"INFO: deleting image " + img("Old.jpg") + " from gallery: unknown (legacy) image!",
                           "INFO: deleting image  from gallery: unknown (legacy) image!"}));
    EXPECT_EQ(paths_of(gallery.state()), (QStringList{img("Rachel01.jpg"), img("Cathryn01.jpg")}));
    // The stored "tutorial" gives way to the catalogue's owner of that path, while the timestamp
    // stays as saved.
    EXPECT_EQ(gallery.state().front().value("character").toString(), "rachel");
    EXPECT_EQ(gallery.state().front().value("timestamp").toDouble(), 3);
    // The cleaned list has to reach the file too, or the legacy records would be back at the next
    // start.
    EXPECT_EQ(stored(data).size(), 2);
}

// A picture a writer gave a prefix in capitals is unlocked in play; the
// catalogue the build scans from the same script must hold it, or the next
// start throws it out of the gallery as unknown.
TEST_F(GalleryGlobalTest, AMediaLineInAnyLetterCaseSurvivesTheNextStart) {
    QTemporaryDir assets;
    QDir().mkpath(assets.filePath("assets/dialogue"));
    // Four spellings of the prefix, with and without quotes round the path. Both the scan and the
    // unlock rule must reduce them to the same bare path.
    const QStringList lines = {"IMG: \"" + img("Upper.jpg") + "\"", "Img: " + img("Title.jpg"),
                               "aUdIo: asset://assets/audio/Mixed.mp3", "VIDEO: asset://assets/video/Upper.ogv"};
    QString script;
    for (const QString& line : lines)
        script += "Rachel: " + line + "\n";
    // The file name matters: the scan takes the character id "rachel" from the part before
    // _chapter.
    platform::write_file_atomic(assets.filePath("assets/dialogue/rachel_chapter_1.dialogue"), script.toUtf8());
    const UnlockableImagesCounter::Catalogue catalogue = UnlockableImagesCounter(assets.path(), {"rachel"}, {}).scan();

    QStringList unlocked;
    {
        GalleryGlobal playing(catalogue.path_to_char.entries(), catalogue.total);
        for (const QString& line : lines) {
            const auto unlock = core::chat_app_dm_rules::media_unlock(line);
            ASSERT_TRUE(unlock) << line.toStdString();
            // The rule hands over a plain number, so its values have to match those of
            // GalleryMediaType.
            playing.unlock_media(unlock->path, "rachel", static_cast<GalleryMediaType>(unlock->gallery_type));
            // A new unlock goes to the front of the gallery. The clock does not move in this test,
            // so that order comes from insertion alone.
            unlocked.prepend(unlock->path);
        }
    }
    // A second object over the same user data stands for the next launch. Its start() must delete
    // nothing and keep the stored order, without sorting equal times by path.
    GalleryGlobal next_start(catalogue.path_to_char.entries(), catalogue.total);
    platform::log::Capture capture;
    next_start.start();
    EXPECT_EQ(capture.texts(Stream::Out), QStringList());
    EXPECT_EQ(paths_of(next_start.state()), unlocked);
    EXPECT_EQ(stored(data).size(), lines.size());
}

TEST_F(GalleryGlobalTest, EmptyOrShortCatalogueLeavesEverythingAlone) {
    struct Case {
        GalleryGlobal::CatalogueMap catalogue;
        int total;
        int size;
    };
    // An empty catalogue is refused even though its size matches the total of 0, and four entries
    // are refused when five were promised. Cleaning against either could delete media the player
    // has really unlocked.
    const Case cases[] = {{{}, 0, 0}, {CATALOGUE, 5, 4}};
    for (const Case& c : cases) {
        // Old.jpg is in neither catalogue, so a cleaning that did run would remove it.
        const QByteArray text = platform::json::stringify(QJsonArray{record(img("Old.jpg"), "rachel", 2)});
        data.write(GALLERY_FILE, text);
        GalleryGlobal gallery(c.catalogue, c.total);
        platform::log::Capture capture;
        gallery.start();
        EXPECT_EQ(capture.texts(Stream::Out),
                  QStringList{QString("ERROR: img_chars size is %1 in save file conversion! aborting!").arg(c.size)});
        EXPECT_EQ(gallery.state().size(), 1);
        EXPECT_EQ(data.read(GALLERY_FILE), text);
    }
}

// Every start used to rewrite the file; one with nothing to change leaves it
// be, and a second start after a cleaning one finds nothing to change.
TEST_F(GalleryGlobalTest, AStartThatChangesNothingLeavesTheFileAlone) {
    data.write(GALLERY_FILE, platform::json::stringify(QJsonArray{record(img("Rachel01.jpg"), "tutorial", 3, 0),
                                                                  record(img("Old.jpg"), "rachel", 2, 0)}));
    // The check relies on a save putting a new file in the place of the old one. Then even a
    // rewrite with the same bytes shows as a different inode number.
    const auto inode = [&] {
        struct stat info {};
        return ::stat(QFile::encodeName(data.path(GALLERY_FILE)).constData(), &info) == 0 ? info.st_ino : 0;
    };
    platform::log::Capture quiet;
    // This first start has work to do: it drops Old.jpg and gives Rachel01.jpg its catalogue
    // character. Only the second start is expected to leave the file alone.
    GalleryGlobal(CATALOGUE, 4).start();
    const QByteArray cleaned = data.read(GALLERY_FILE);
    EXPECT_EQ(stored(data).size(), 1);
    const ino_t written = inode();
    GalleryGlobal again(CATALOGUE, 4);
    again.start();
    EXPECT_EQ(inode(), written) << "rewritten although nothing changed";
    EXPECT_EQ(data.read(GALLERY_FILE), cleaned);
    EXPECT_EQ(paths_of(again.state()), QStringList{img("Rachel01.jpg")});
}

TEST_F(GalleryGlobalTest, StartWithoutAFileWritesAnEmptyList) {
    GalleryGlobal gallery(CATALOGUE, 4);
    platform::log::Capture capture;
    gallery.start();
    EXPECT_TRUE(
        capture.contains("INFO: no save file found for gallery (this is normal if nothing has been saved yet)"));
    // A missing file is not the same as nothing to change: the first start creates it with an
    // empty list.
    EXPECT_EQ(data.read(GALLERY_FILE), "[]");
}

TEST_F(GalleryGlobalTest, DamagedOrWrongShapedFileKeepsWhatIsInMemory) {
    GalleryGlobal gallery(CATALOGUE, 4);
    // A restore is what reads the file again under a running service.
    const auto reload = [&] { BackupManager(nullptr, &gallery).reload_globals(); };
    gallery.unlock_image(img("Rachel01.jpg"), "rachel");
    struct Case {
        QByteArray text;
        const char* logged;
    };
    // One text that is cut off and two that are valid JSON but not an array. In each case the
    // picture unlocked before must stay in memory.
    const Case cases[] = {
        {"[{\"filepath\": ", "JSON Parse Error: "},
        {R"({"filepath":"x"})", "ERROR: gallery save file is not a list of media records"},
        {"42", "ERROR: gallery save file is not a list of media records"},
    };
    for (const Case& c : cases) {
        data.write(GALLERY_FILE, c.text);
        platform::log::Capture capture;
        reload();
        EXPECT_TRUE(capture.contains(c.logged)) << c.text.constData();
        // These messages go to the Out stream, even those whose text begins with ERROR.
        EXPECT_EQ(capture.texts(Stream::Err), QStringList{});
        EXPECT_EQ(paths_of(gallery.state()), QStringList{img("Rachel01.jpg")}) << c.text.constData();
    }
    // An array with stray elements keeps its records.
    data.write(GALLERY_FILE, R"([1, {"filepath":"asset://assets/images/Cathryn01.jpg","character":"cathryn"}, "x"])");
    platform::log::Capture capture;
    reload();
    EXPECT_TRUE(capture.has_fragment(Level::Warning, "dropped 2 gallery save entries"));
    EXPECT_EQ(paths_of(gallery.state()), QStringList{img("Cathryn01.jpg")});
    // The lookup must follow the reloaded list: the new path is known and the one held before is
    // forgotten.
    EXPECT_TRUE(gallery.is_image_unlocked(img("Cathryn01.jpg")));
    EXPECT_FALSE(gallery.is_image_unlocked(img("Rachel01.jpg")));
}

TEST_F(GalleryGlobalTest, OutsideEditsOfTheListAreSeenByUnlocking) {
    GalleryGlobal gallery(CATALOGUE, 4);
    gallery.unlock_image(img("Rachel01.jpg"), "rachel");
    // state() gives out the list itself, so it can be emptied without the gallery being told. The
    // unlocked check therefore has to look into the list; an index kept beside it would still hold
    // the path and block the second unlock.
    gallery.state().clear();
    EXPECT_FALSE(gallery.is_image_unlocked(img("Rachel01.jpg")));
    gallery.unlock_image(img("Rachel01.jpg"), "rachel");
    EXPECT_EQ(gallery.state().size(), 1);
}

TEST_F(GalleryGlobalTest, ResetWritesAnEmptyArray) {
    GalleryGlobal gallery(CATALOGUE, 4);
    gallery.unlock_image(img("Rachel01.jpg"), "rachel");
    gallery.reset();
    EXPECT_TRUE(gallery.state().isEmpty());
    EXPECT_FALSE(gallery.is_image_unlocked(img("Rachel01.jpg")));
    // Reset leaves an empty list in the file rather than removing the file.
    EXPECT_EQ(data.read(GALLERY_FILE), "[]");
}

TEST_F(GalleryGlobalTest, FailedWriteIsReportedAndTheListStays) {
    // A plain file at the folder's path makes the save fail whatever rights the user running the
    // tests has.
    data.write("virtualphone/gallery", "a file where the folder belongs");
    GalleryGlobal gallery(CATALOGUE, 4);
    platform::log::Capture capture;
    gallery.unlock_image(img("Rachel01.jpg"), "rachel");
    EXPECT_TRUE(capture.texts(Stream::Err).join("\n").startsWith("ERROR: couldn't save the gallery to "));
    // The unlock counts for the running game even though it could not be saved.
    EXPECT_TRUE(gallery.is_image_unlocked(img("Rachel01.jpg")));
}
