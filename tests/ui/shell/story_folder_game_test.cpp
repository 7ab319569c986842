/*
 * Runs the game on temporary story and save folders and judges each run by its exit code, its log
 * and the files in the save folder. One test extends a full copy of the content with a new
 * character, the other offers a story whose roster cannot be read. Both prepare all files before
 * the start and read the save only after the run has returned.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "core/gallery/unlockable_media.h"

#include "game_process.h"

namespace {

using test::GameRun;

// Both folders are plain strings, so swapping them would still compile: the save comes first, the
// story second. extra holds further command line arguments.
GameRun start_game(const QString& user_data, const QString& asset_root, const QStringList& extra) {
    return test::run_game_to_first_frame(user_data, asset_root, extra);
}

// A file that cannot be opened gives empty bytes, the same as an empty file. A missing chat
// therefore shows up as a failed comparison, not as a crash.
QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parent folders are made first because QFile does not create them. ASSERT_TRUE needs a function
// that returns void, and on failure it leaves only this helper: the calling test is marked as
// failed but goes on.
void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A copy of the packaged content folder, as a writer starts a story from it.
void copy_content(const QString& to) {
    const QDir from(ZEL_CONTENT_DIR);
    QDirIterator it(from.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The path below the source folder is kept, so assets/config/roster.json lands at the same
        // place under the target. QFile::copy neither creates folders nor replaces an existing
        // file, hence the mkpath and the need for an empty target.
        const QString target = QDir(to).filePath(from.relativeFilePath(file));
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(file, target);
    }
}

}  // namespace

// No rebuild: the game started on the copy lists, opens and saves the new
// character, and starts again on the same save.
TEST(StoryFolderGame, ANewCharacterInACopyOfTheContentOpensInTheGame) {
    QTemporaryDir story, data;
    copy_content(story.path());
    write(story.filePath("assets/dialogue/wren_chapter_1.dialogue"), "Wren: Hi! It's Wren, from the bookshop.\n");
    write(story.filePath("assets/images/Wren_Profile_Pic.png"),
          read(QString(ZEL_CONTENT_DIR) + "/assets/images/Default_Profile_Pic.png"));
    // The new entry is spliced in as text: "[{a}]\n" is trimmed to "[{a}]", loses its last
    // character to become "[{a}", and then gets a comma, the wren entry and a new "]". Without the
    // trim, chop would remove the newline instead of the bracket. The roster must already hold an
    // entry, or the comma would make it invalid.
    QByteArray roster = read(story.filePath("assets/config/roster.json")).trimmed();
    roster.chop(1);
    write(story.filePath("assets/config/roster.json"),
          roster.trimmed() +
              ",\n  {\"name\": \"wren\", \"state\": \"unlocked\", \"dialogue\": "
              "\"asset://assets/dialogue/wren_chapter_1.dialogue\", \"image\": "
              "\"asset://assets/images/Wren_Profile_Pic.png\"}\n]\n");

    // As the writers' guide says: the catalogue follows the new script.
    write(story.filePath("assets/config/unlockable_media.json"), core::unlockable_media::scan_text(story.path()));

    for (const char* run : {"first start", "restart"}) {
        SCOPED_TRACE(run);
        const GameRun game = start_game(data.path(), story.path(), {"--open-chat", "wren"});
        EXPECT_EQ(game.code, 0) << game.log.toStdString();
        EXPECT_FALSE(game.log.contains("ERROR")) << game.log.toStdString();
        const QJsonObject chat =
            QJsonDocument::fromJson(read(data.filePath("virtualphone/messenger/chat_wren"))).object();
        EXPECT_EQ(chat.value("chat_name"), "wren") << game.log.toStdString();
        // The prefix puts wren first in the saved contacts, although the roster lists it last. It
        // also fixes the compact spacing and "dialogue" as the first key.
        EXPECT_TRUE(read(data.filePath("virtualphone/messenger/contacts_list"))
                        .startsWith("[{\"dialogue\":\"asset://assets/dialogue/wren_chapter_1.dialogue\""));
    }
}

// A story folder whose roster is missing or damaged is refused with a notice,
// before any of the save is read or written.
TEST(StoryFolderGame, AStoryWithoutAReadableRosterIsRefusedAndTheSaveIsLeftAlone) {
    // The cast gives both list elements the type const char*; a bare nullptr beside a string
    // literal would leave the loop's type undeducible. Null means that no roster is written, while
    // the other text breaks off inside the array.
    for (const char* roster : {static_cast<const char*>(nullptr), "[{\"name\": \"tutorial\","}) {
        SCOPED_TRACE(roster ? "damaged roster" : "no roster");
        QTemporaryDir story, data;
        write(story.filePath("assets/dialogue/tutorial.dialogue"), "Tutorial: hello\n");
        if (roster)
            write(story.filePath("assets/config/roster.json"), roster);
        const QByteArray contacts = R"([{"name":"polly","state":"unlocked"}])";
        write(data.filePath("virtualphone/messenger/contacts_list"), contacts);
        write(data.filePath("virtualphone/messenger/chat_polly"), "{\"chat_name\":\"polly\"}");

        const GameRun game = start_game(data.path(), story.path(), {});
        EXPECT_EQ(game.code, 4) << game.log.toStdString();
        EXPECT_TRUE(game.log.contains("ERROR: roster " + story.filePath("assets/config/roster.json") + ": "))
            << game.log.toStdString();
        EXPECT_TRUE(game.log.contains("INFO: first shown with AlreadyRunning")) << game.log.toStdString();
        EXPECT_EQ(read(data.filePath("virtualphone/messenger/contacts_list")), contacts);
        EXPECT_EQ(read(data.filePath("virtualphone/messenger/chat_polly")), "{\"chat_name\":\"polly\"}");
        // The save folder began without save_info, so a file here would mean that the game had
        // gone on to set up a new save.
        EXPECT_FALSE(QFileInfo::exists(data.filePath("save_info")));
    }
}
