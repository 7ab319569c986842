/*
 * Plays through what happens when a writer adds a character to a copy of the packaged content.
 * Each test copies the content, adds files and a roster row, and only then redirects the asset
 * root, so that the program reads the new story from the start. One test follows an ordinary
 * character through an old save, the gallery and its clean-up; the other follows a creator from
 * locked to listed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include "core/chat_app/chat_app_chats_helper.h"
#include "core/chat_app/chat_app_constants.h"
#include "core/gallery/gallery_global.h"
#include "core/gallery/unlockable_media.h"
#include "core/rosedrop/rosedrop_rules.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "support/test_support.h"

using platform::log::Level;

namespace {

// A copy of the packaged content folder, as a writer starts a story from it.
class StoryFolder {
public:
    StoryFolder() {
        // Read while the asset root is still the packaged one. A StoryFolder made after a
        // TempAssetRoot would copy that root instead.
        const QString from = platform::paths::asset_root();  // the packaged content
        QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // Keeps the layout: assets/config/roster.json under the source lands at
            // assets/config/roster.json under the temporary folder.
            const QString to = _dir.filePath(QDir(from).relativeFilePath(file));
            // QFile::copy does not create folders, so the target's folder has to exist first.
            QDir().mkpath(QFileInfo(to).absolutePath());
            QFile::copy(file, to);
        }
    }
    QString root() const { return _dir.path(); }
    void write(const QString& relative, const QByteArray& bytes) const {
        test::write_file(_dir.filePath(relative), bytes);
    }
    // Adds `row` at the end of the roster.
    void add_row(const QByteArray& row) const {
        QFile file(_dir.filePath("assets/config/roster.json"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Trimmed so that the last character is the closing bracket, whatever blank space ends the
        // file.
        QByteArray text = file.readAll().trimmed();
        file.close();
        text.chop(1);  // the closing bracket
        // The list must already hold a row, because a comma is put before the new one. "[{a}]"
        // becomes "[{a}", then a comma, the row and a new closing bracket.
        write("assets/config/roster.json", text.trimmed() + ",\n  " + row + "\n]\n");
    }

private:
    QTemporaryDir _dir;
};

// The second line sends a picture. Its path must match the file written in the test and the image
// unlocked later, as that is how the catalogue ties the picture to wren.
const QByteArray WREN_SCRIPT =
    "Wren: Hi! It's Wren, from the bookshop.\nWren: img: asset://assets/images/wren/shelf.jpg\n";

}  // namespace

TEST(StoryFolder, ANewCharacterIsListedKeptInAnOldSaveAndItsPicturesStayOverARestart) {
    StoryFolder story;
    story.write("assets/dialogue/wren_chapter_1.dialogue", WREN_SCRIPT);
    story.write("assets/images/Wren_Profile_Pic.png", "png");
    story.write("assets/images/wren/shelf.jpg", "jpg");
    // The row's script and picture are already on disk at this point, as a missing one would count
    // as a roster problem below.
    story.add_row(
        R"({"name": "wren", "state": "unlocked", "dialogue": "asset://assets/dialogue/wren_chapter_1.dialogue", "image": "asset://assets/images/Wren_Profile_Pic.png"})");
    test::TempAssetRoot assets(story.root());
    test::TempUserData data;

    // Starts capturing before the roster is first read here, so its messages can be shown if a
    // check fails.
    platform::log::Capture log;
    ASSERT_TRUE(ChatAppConstants::roster_file().readable);
    EXPECT_TRUE(ChatAppConstants::roster_file().problems.isEmpty()) << log.texts().join("\n").toStdString();
    // The 21 packaged characters and wren.
    ASSERT_EQ(ChatAppConstants::roster().size(), 22);
    EXPECT_EQ(ChatAppConstants::roster().last().dialogue, "asset://assets/dialogue/wren_chapter_1.dialogue");

    // A save played before wren came keeps its order and gets wren at the end.
    const QByteArray played =
        R"([{"dialogue":"asset://assets/dialogue/tutorial.dialogue","image":"asset://assets/images/Developer_Profile.png","name":"tutorial","state":"unlocked"}])";
    // Written before the helper loads. The save knows one character, so the others have to be
    // filled in from the roster.
    data.write("virtualphone/messenger/contacts_list", played);
    ChatAppChatsHelper contacts;
    contacts.load_characters_from_file();
    EXPECT_EQ(contacts.state().first().value("name").toString(), "tutorial");
    EXPECT_EQ(contacts.state().last().value("name").toString(), "wren");
    EXPECT_TRUE(contacts.is_character_unlocked("wren"));

    // Until the writer runs the catalogue command the clean-up must not take
    // her picture for a legacy one, neither now nor at the next start.
    {
        // The braces end this gallery before the next one starts, so what follows depends on what
        // was saved and not on an object still in memory.
        GalleryGlobal gallery;
        gallery.start();
        gallery.unlock_image("asset://assets/images/wren/shelf.jpg", "wren");
    }
    // Drops what the first gallery logged; the checks below are about the restart alone.
    log.clear();
    GalleryGlobal restarted;
    restarted.start();
    EXPECT_TRUE(log.has_fragment(
        Level::Error, "the unlockable-media catalogue " + story.root() +
                          "/assets/config/unlockable_media.json is older than the scripts or the roster; run: "
                          "zel-dialogue catalogue --write --asset-root " +
                          story.root()))
        << log.texts().join("\n").toStdString();
    EXPECT_FALSE(log.contains("deleting image"));
    // Counts the pictures kept for wren, with zero when she has no group at all.
    const auto wren_media = [](GalleryGlobal& gallery) {
        for (const auto& [character, records] : gallery.get_media_by_character())
            if (character == "wren")
                return records.size();
        return qsizetype(0);
    };
    EXPECT_EQ(wren_media(restarted), 1);

    // Once written, the catalogue is trusted, counts her picture, and the
    // clean-up keeps it while it still removes what no script names.
    story.write(core::unlockable_media::RELATIVE_PATH, core::unlockable_media::scan_text(story.root()));
    // Read back from disk rather than taken from the scan, so the written file itself is what has
    // to be trusted.
    const core::unlockable_media::Catalogue catalogue = core::unlockable_media::read(story.root());
    ASSERT_TRUE(catalogue.trusted) << catalogue.problem.toStdString();
    // Wren's row was added last, so her entry is the last one, with the single picture her script
    // names.
    EXPECT_EQ(catalogue.per_char.last(), std::make_pair(QString("wren"), 1));
    // No script names this picture. It goes in through the running gallery, so the next start
    // finds it in the save and has something to remove.
    restarted.unlock_image("asset://assets/images/gone.jpg", "tutorial");
    log.clear();
    // Gets the new catalogue handed in, while the two galleries above were built without
    // arguments.
    GalleryGlobal cleaned(catalogue.path_to_char, catalogue.total);
    cleaned.start();
    EXPECT_EQ(wren_media(cleaned), 1);
    EXPECT_TRUE(
        log.contains("INFO: deleting image asset://assets/images/gone.jpg from gallery: unknown (legacy) image!"))
        << log.texts().join("\n").toStdString();
}

TEST(StoryFolder, ANewCreatorGetsItsCardAndIsListedByTheCreatorAppOnceUnlocked) {
    StoryFolder story;
    story.write("assets/dialogue/rosedrop-marlo.dialogue", "Marlo: Thanks for subscribing!\n");
    story.write("assets/images/Marlo_Profile_Pic.png", "png");
    story.write("scenes/rosedrop/sprites/marlo_discovery_banner.jpg", "jpg");
    story.write("scenes/rosedrop/sprites/marlo_creator_banner.jpg", "jpg");
    // All four rd_ fields are given, because a row with only some of them is an error and would be
    // left out.
    story.add_row(
        R"({"name": "rosedrop-marlo", "state": "locked", "dialogue": "asset://assets/dialogue/rosedrop-marlo.dialogue",
    "image": "asset://assets/images/Marlo_Profile_Pic.png",
    "rd_discovery_banner": "asset://scenes/rosedrop/sprites/marlo_discovery_banner.jpg",
    "rd_discovery_description": "Ceramics, kilns and the odd crack.",
    "rd_creator_banner": "asset://scenes/rosedrop/sprites/marlo_creator_banner.jpg",
    "rd_creator_description": "Marlo: I throw pots and post every firing."})");
    test::TempAssetRoot assets(story.root());
    test::TempUserData data;

    EXPECT_TRUE(ChatAppConstants::roster_file().problems.isEmpty());
    const Character& marlo = ChatAppConstants::roster().last();
    ASSERT_EQ(marlo.name, "rosedrop-marlo");
    // Checked before the card is read, since reading an empty optional is undefined.
    ASSERT_TRUE(marlo.creator.has_value());
    EXPECT_EQ(marlo.creator->creator_description, "Marlo: I throw pots and post every firing.");
    EXPECT_TRUE(ChatAppConstants::get_character_list().contains("rosedrop-marlo"));

    ChatAppChatsHelper contacts;
    contacts.load_characters_from_file();
    // Asks for the list anew on each call, so the same lambda serves before and after unlocking.
    const auto listed = [&] {
        QStringList names;
        for (const QJsonObject& c : core::rosedrop_rules::listed_creators(contacts.state(), false))
            names.append(c.value("name").toString());
        return names;
    };
    // A locked creator is in the contacts but not yet in the creator app's list.
    EXPECT_FALSE(listed().contains("rosedrop-marlo"));
    contacts.unlock_character("rosedrop-marlo");
    // Once unlocked, the creator comes first in the list although its roster row is the last.
    EXPECT_EQ(listed().first(), "rosedrop-marlo");
    // The card's texts have to reach the contact's record as well, not only the roster entry.
    EXPECT_EQ(contacts.get_character("rosedrop-marlo")->value("rd_discovery_description").toString(),
              "Ceramics, kilns and the odd crack.");
}
