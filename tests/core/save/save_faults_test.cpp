// A save must survive what players' machines do to it: full disks, files
// damaged by hand or by other programs, links placed in the save folder. Each
// test here writes a small played save, does that to it, and checks that
// nothing the player had is lost without a copy.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <optional>

#include "core/chat_app/chat_app_constants.h"
#include "core/chat_app/chat_app_global.h"
#include "core/chat_app/chat_data.h"
#include "core/gallery/gallery_global.h"
#include "core/rosedrop/creator_profile_data.h"
#include "core/save/save_version_checker.h"
#include "core/store/kv_store.h"
#include "platform/atomic_file.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/save_files.h"
#include "support/test_support.h"

using platform::log::Level;
using platform::paths::asset;
namespace save_files = platform::save_files;

namespace {

// The save paths here are relative to the user data root. The tests pass them to TempUserData for
// reading and writing, and turn them into the names expected under damaged/.
const QString POLLY_FILE = QStringLiteral("virtualphone/messenger/chat_polly");
const QString CONTACTS_FILE = QStringLiteral("virtualphone/messenger/contacts_list");
const QString GLOBALS_FILE = QStringLiteral("virtualphone/messenger/persistent_data");
const QString GALLERY_FILE = QStringLiteral("virtualphone/gallery/unlocked_photos");
const QString PROFILE_FILE = QStringLiteral("virtualphone/rosedrop/profile_rosedrop-juniper");
const QString PICTURE = asset("assets/images/Rachel04.jpg");

// Polly's chat with `entries` messages.
void write_polly(int entries) {
    // No path is passed to the save, so a TempUserData has to be alive before this runs; the tests
    // then find the chat under its root as POLLY_FILE.
    ChatData chat;
    chat.chat_name = "polly";
    chat.dialogue_file = asset("assets/dialogue/polly_chapter_1.dialogue");
    for (int i = 0; i < entries; ++i) {
        // The ids move on with the loop: message 5 is appended with current_id "5" and next_id
        // "6".
        chat.current_id = QString::number(i);
        chat.next_id = QString::number(i + 1);
        chat.append_message(ChatData::MSG_CHARACTER, "line " + QString::number(i));
    }
    // A fatal assertion leaves just this helper. The calling test is marked as failed but runs on.
    ASSERT_TRUE(chat.save_to_file());
}

// A current save: save_info, Polly's chat, polly unlocked, a global and a picture.
void write_played_save(const test::TempUserData& user) {
    user.write("save_info", "{\n\t\"version\": \"17\"\n}");
    write_polly(16);
    QJsonArray contacts;
    // Starting from the built-in character list keeps the records in the shape the app defines;
    // polly's state is the one value changed.
    for (QJsonObject record : ChatAppConstants::characters()) {
        if (record.value("name") == QJsonValue("polly"))
            record.insert("state", "unlocked");
        contacts.append(record);
    }
    user.write(CONTACTS_FILE, QJsonDocument(contacts).toJson(QJsonDocument::Compact));
    user.write(GLOBALS_FILE, R"({"user_locale":"fr","polly_met":true})");
    // Rachel05 is left out on purpose: Services has it in its catalogue, so the gallery writer
    // below still has a picture to unlock.
    user.write(GALLERY_FILE,
               QJsonDocument(QJsonArray{QJsonObject{
                                 {"filepath", PICTURE}, {"character", "rachel"}, {"type", 0}, {"timestamp", 1.0}}})
                   .toJson(QJsonDocument::Compact));
    // The picture list starts empty, so that adding PICTURE in the key-value writer really changes
    // the file.
    user.write(PROFILE_FILE, "{\n\t\"fan_status\": true,\n\t\"image_paths\": []\n}");
}

// The messenger and gallery services on the save, as a start has them.
struct Services {
    // The gallery is started before the messenger is built, because the messenger is handed a
    // pointer to it and may use it from its constructor on.
    Services()
        : gallery(GalleryGlobal::CatalogueMap{{PICTURE, "rachel"}, {asset("assets/images/Rachel05.jpg"), "rachel"}},
                  2) {
        gallery.start();
        chat_app.emplace(&gallery);
    }
    // Keep this above chat_app. Members are destroyed in reverse order, so the messenger goes
    // first and its pointer to the gallery does not dangle.
    GalleryGlobal gallery;
    // Optional, because a plain member would be built before the constructor body and so before
    // gallery.start().
    std::optional<ChatAppGlobal> chat_app;
};

// A damaged folder that does not exist gives an empty list, so the same call also serves to show
// that no copy was made.
QStringList damaged_copies(const test::TempUserData& user) {
    return QDir(user.path("damaged")).entryList(QDir::Files, QDir::Name);
}

// Every save file's bytes, to show that nothing changed.
QMap<QString, QByteArray> snapshot(const test::TempUserData& user) {
    // Just these six files are compared. A new file elsewhere, such as a copy under damaged/, does
    // not show up here and needs damaged_copies().
    QMap<QString, QByteArray> files;
    for (const QString& file :
         {QStringLiteral("save_info"), POLLY_FILE, CONTACTS_FILE, GLOBALS_FILE, GALLERY_FILE, PROFILE_FILE})
        files.insert(file, user.read(file));
    return files;
}

// One way each save file is written while the game runs.
struct Writer {
    const char* name;
    // The file that the write is expected to touch. Tests use it to place damage or a link, and to
    // pick the writer that belongs to a damaged file.
    QString file;
    // Results are dropped inside the writers, so that a test judges a refused or failed write by
    // the files and the log. The chat and profile writers build their own object and ignore the
    // services.
    std::function<void(Services&)> write;
};

// A new writer must change what write_played_save() left. A write that finds nothing to change
// could be skipped, and the failure tests would then have nothing to observe.
QList<Writer> writers() {
    return {
        {"chat", POLLY_FILE,
         [](Services&) {
             ChatData chat;
             chat.chat_name = "polly";
             // The message has to go onto the stored history, so the file is loaded first. With a
             // damaged file the load may fail, and the save that follows is then the first
             // replacement of that file.
             chat.load_from_file();
             chat.append_message(ChatData::MSG_PLAYER, "one more");
             chat.save_to_file();
         }},
        {"contacts", CONTACTS_FILE, [](Services& s) { s.chat_app->unlock_character("anna"); }},
        {"globals", GLOBALS_FILE, [](Services& s) { s.chat_app->write_global("new_key", 1); }},
        {"gallery", GALLERY_FILE,
         [](Services& s) { s.gallery.unlock_image(asset("assets/images/Rachel05.jpg"), "rachel"); }},
        {"key-value store", PROFILE_FILE,
         [](Services&) { CreatorProfileData("rosedrop-juniper").add_image_path(PICTURE); }},
    };
}

}  // namespace

// A damaged save_info must be told apart from an absent one: taking it for a new player's would
// let the start write over a save that still has chats and pictures.
TEST(SaveFaults, ASaveInfoTheStoreRefusesIsDamagedAndNeverAFreshSave) {
    struct Case {
        const char* what;
        QByteArray text;
    };
    // The NUL case passes its length, since a byte array made from a plain C string would end at
    // the NUL. The escape \000 uses up its three octal digits, so the 7 after it is a character of
    // its own.
    const Case cases[] = {
        {"lone surrogate escape", R"({"version": "17", "x": "\ud800"})"},
        {"raw NUL in a string", QByteArray("{\"version\": \"1\0007\"}", 19)},
        {"raw TAB in a string", "{\"version\": \"1\t7\"}"},
        {"nested 600 deep", "{\"version\": \"17\", \"x\": " + QByteArray(600, '[') + QByteArray(600, ']') + "}"},
        {"number beyond a double", R"({"version": "17", "last_update_check_time": 1e400})"},
        {"negative number beyond a double", R"({"version": "17", "last_update_check_time": -1e400})"},
        {"400-digit number", "{\"version\": \"17\", \"n\": " + QByteArray(400, '7') + "}"},
        {"not an object", R"(["version", "17"])"},
        {"cut short", R"({"version": "17")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempUserData user;
        write_played_save(user);
        // Only save_info is spoiled, after a whole save was written, so the error status cannot
        // come from another file.
        user.write("save_info", c.text);
        // Taken before the services start, so that anything written by the start or by the check
        // itself shows as a difference.
        const QMap<QString, QByteArray> before = snapshot(user);
        platform::log::Capture log;
        Services services;
        SaveVersionChecker checker(*services.chat_app, services.gallery);
        EXPECT_EQ(checker.check(), SaveVersionChecker::Status::ERROR);
        EXPECT_FALSE(log.contains("no save found"));
        EXPECT_EQ(snapshot(user), before);
        // A store opened afresh on the same file must report the failure too; it is not something
        // the checker alone knows.
        EXPECT_TRUE(KVStore("save_info").load_failed());
    }
}

TEST(SaveFaults, OutOfRangeNumbersInACreatorProfileAreDamageNotACrash) {
    // A double ends near 1.8e308. 1e400 and -1e400 lie beyond it through their exponent, and 400
    // nines, just under 1e400, through their digits alone.
    for (const QByteArray& number : {QByteArray("1e400"), QByteArray("-1e400"), QByteArray(400, '9')}) {
        SCOPED_TRACE(number.toStdString());
        test::TempUserData user;
        const QByteArray text = "{\"fan_status\": true, \"image_paths\": [], \"n\": " + number + "}";
        user.write(PROFILE_FILE, text);
        platform::log::Capture log;
        CreatorProfileData profile("rosedrop-juniper");
        EXPECT_TRUE(profile.get_image_paths().isEmpty());
        // Posting a picture replaces the file, but only after a copy is kept.
        profile.add_image_path(PICTURE);
        // The damaged text is not merged in: the profile goes on from empty, so the new picture is
        // its whole list.
        EXPECT_EQ(profile.get_image_paths(), QStringList{PICTURE});
        const QStringList copies = damaged_copies(user);
        ASSERT_EQ(copies.size(), 1);
        // The copy has to hold the bytes as they were, not a parsed and rewritten form, which
        // would already have lost the number.
        EXPECT_EQ(user.read("damaged/" + copies.first()), text);
    }
}

TEST(SaveFaults, AWriteTheDiskCannotTakeKeepsTheOldFileAndIsReported) {
    for (const Writer& writer : writers()) {
        SCOPED_TRACE(writer.name);
        test::TempUserData user;
        write_played_save(user);
        Services services;
        // Taken after the services are up, so that what the start may write is not mistaken for an
        // effect of the failed write.
        const QMap<QString, QByteArray> before = snapshot(user);
        platform::log::Capture log;
        // The signal comes from one shared instance, so the spy is made anew for each writer and
        // counts just that writer's failures.
        QSignalSpy failures(&save_files::SaveFailures::instance(), &save_files::SaveFailures::write_failed);
        {
            // The failure is injected for this block alone; the start before it and the checks
            // after it run with normal writes.
            platform::InjectedWriteFailure full_disk(platform::WriteStep::Flush);
            writer.write(services);
        }
        EXPECT_EQ(snapshot(user), before);
        // At least one, not exactly one, because a writer is free to try more than one write.
        EXPECT_GE(failures.size(), 1);
        // Some single line must be an error and also give the full path of this writer's file; an
        // error about another file is not enough.
        bool logged = false;
        for (const QString& line : log.texts(platform::log::Stream::Err))
            logged = logged || (line.startsWith("ERROR: ") && line.contains(user.path(writer.file)));
        EXPECT_TRUE(logged) << log.texts().join('\n').toStdString();
    }
}

TEST(SaveFaults, NoSaveFileIsReadOrWrittenThroughALink) {
    for (const Writer& writer : writers()) {
        SCOPED_TRACE(writer.name);
        test::TempUserData user;
        write_played_save(user);
        QTemporaryDir outside;
        const QString victim = outside.filePath("victim");
        // The real file moves outside and a link takes its place, so following the link would find
        // a good save. A refusal therefore cannot be due to broken content.
        ASSERT_TRUE(QFile::rename(user.path(writer.file), victim));
        ASSERT_TRUE(QFile::link(victim, user.path(writer.file)));
        QFile original(victim);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        const QByteArray bytes = original.readAll();
        original.close();
        // Capturing begins before the services are built, because their start already reads some
        // of the files and may meet the link there.
        platform::log::Capture log;
        Services services;
        writer.write(services);
        // Comparing the outside bytes would not be enough: a write that renames a new file over
        // the path leaves them alone but replaces the link by a regular file.
        EXPECT_TRUE(QFileInfo(user.path(writer.file)).isSymLink());
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        EXPECT_EQ(original.readAll(), bytes);
        EXPECT_TRUE(log.contains("is a symbolic link"));
    }
    // A dangling link creates nothing outside either.
    test::TempUserData user;
    QTemporaryDir outside;
    // Making a link does not create the folders above it, and no save was written here that would
    // have made them.
    QDir().mkpath(user.path("virtualphone/messenger"));
    ASSERT_TRUE(QFile::link(outside.filePath("new"), user.path(POLLY_FILE)));
    platform::log::Capture log;
    ChatData chat;
    chat.chat_name = "polly";
    EXPECT_FALSE(chat.save_to_file());
    // Opening a dangling link for writing would create its target, so the missing target shows
    // that the link was not followed.
    EXPECT_FALSE(QFileInfo::exists(outside.filePath("new")));
}

TEST(SaveFaults, AFileThatFailedToLoadIsCopiedAwayBeforeItIsFirstReplaced) {
    // The text is made in a user folder of its own, which is gone before the cases run. Starting
    // from a chat the program encoded leaves the broken type as the one fault in it.
    const QByteArray bad_chat = [] {
        test::TempUserData user;
        write_polly(17);
        QByteArray text = user.read(POLLY_FILE);
        // One entry of seventeen loses its type.
        text.replace("\"tr_key\":\"line 5\",\"type\":2", "\"tr_key\":\"line 5\",\"type\":\"x\"");
        return text;
    }();
    struct Case {
        const char* what;
        QString file;
        QByteArray text;
    };
    // The damage comes at two levels: text that does not parse, such as the contacts without their
    // closing bracket, and valid JSON of the wrong shape, such as a 5 among the records.
    const Case cases[] = {
        {"chat with one bad entry", POLLY_FILE, bad_chat},
        {"contacts that are not JSON", CONTACTS_FILE, "[{\"name\": \"polly\", \"state\": \"unlocked\"}"},
        {"contacts with a bad entry", CONTACTS_FILE, "[{\"name\": \"polly\", \"state\": \"unlocked\"}, 5]"},
        {"contacts with a state that is no text", CONTACTS_FILE, "[{\"name\": \"polly\", \"state\": 1}]"},
        {"globals that are not an object", GLOBALS_FILE, "[1, 2]"},
        {"gallery with a bad entry", GALLERY_FILE,
         "[{\"filepath\": \"" + PICTURE.toUtf8() + "\", \"character\": \"rachel\", \"type\": 0}, 7]"},
        {"gallery that is not JSON", GALLERY_FILE, "[{\"filepath\": "},
        {"profile that is not JSON", PROFILE_FILE, "{\"fan_status\": tru"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempUserData user;
        write_played_save(user);
        user.write(c.file, c.text);
        platform::log::Capture log;
        {
            // The services end with this block, so whatever they still do on destruction has
            // happened before the folder is examined.
            Services services;
            for (const Writer& writer : writers())
                if (writer.file == c.file)
                    writer.write(services);
        }
        const QStringList copies = damaged_copies(user);
        // Exactly one copy: a second one would mean that the same damage was copied again by a
        // later step.
        ASSERT_EQ(copies.size(), 1);
        // The copy's name is the path with its slashes flattened:
        // "virtualphone/messenger/contacts_list" gives a name starting with
        // "virtualphone_messenger_contacts_list.". What follows the dot is left open.
        QString expected_name = c.file;
        expected_name.replace('/', '_');
        EXPECT_TRUE(copies.first().startsWith(expected_name + ".")) << copies.first().toStdString();
        EXPECT_EQ(user.read("damaged/" + copies.first()), c.text);
        // The player has to be able to find the copy, so an error line must name it.
        bool named = false;
        for (const QString& line : log.texts(platform::log::Stream::Err))
            named = named || (line.startsWith("ERROR: ") && line.contains("damaged/" + copies.first()));
        EXPECT_TRUE(named) << log.texts().join('\n').toStdString();
    }
}

// Resets the size bounds when a test leaves, however it leaves.
struct SizeBounds {
    // Both bounds are in bytes and outlive the test, so they belong in a scoped object: the first
    // is for files read whole, the second for files read in runs.
    SizeBounds(qint64 whole, qint64 in_runs) {
        save_files::set_max_file_size(whole);
        save_files::set_max_file_size_in_runs(in_runs);
    }
    ~SizeBounds() {
        // These go back to the defaults, not to the values found at construction, so two nested
        // SizeBounds would not restore the outer one.
        save_files::set_max_file_size(save_files::default_max_file_size());
        save_files::set_max_file_size_in_runs(save_files::default_max_file_size_in_runs());
    }
};

// A chat is read in runs, so a long one is played, not damaged: one far over
// the bound of the files read whole loads whole, mapped or read, and is saved
// on as any other.
TEST(SaveFaults, ALongChatOverTheWholeFileBoundLoadsWhole) {
    for (const int entries : {1500, 6000}) {  // read into memory, and mapped
        SCOPED_TRACE(entries);
        test::TempUserData user;
        write_polly(entries);
        const QByteArray text = user.read(POLLY_FILE);
        // The second bound equals the size of the text, so a file exactly at the limit must still
        // load. An entry takes well over 20 bytes, so even 1500 of them pass the 16384 allowed to
        // files read whole.
        const SizeBounds bounds(16 * 1024, text.size());
        platform::log::Capture log;
        ChatData chat;
        chat.chat_name = "polly";
        EXPECT_TRUE(chat.load_from_file()) << log.texts().join('\n').toStdString();
        EXPECT_FALSE(chat.too_large());
        // Fatal, because the next check indexes the last entry.
        ASSERT_EQ(chat.history.size(), entries);
        EXPECT_EQ(chat.history.tr_key(entries - 1), "line " + QString::number(entries - 1));
        // Encoding what was loaded must give the same bytes, which covers the entries and fields
        // not checked one by one.
        EXPECT_EQ(chat.encoded(), text);
        chat.append_message(ChatData::MSG_PLAYER, "fresh");
        EXPECT_TRUE(chat.save_to_file());
        EXPECT_TRUE(damaged_copies(user).isEmpty());
        EXPECT_FALSE(log.contains("ERROR")) << log.texts().join('\n').toStdString();
    }
}

// Past the bound of the files read in runs a chat is not opened, and its file
// is kept exactly as it is: no save of the chat writes over it, nor a
// rollback that another chat asks for, and no copy of it is made.
TEST(SaveFaults, AChatOverTheBoundInRunsIsNeverWrittenOver) {
    test::TempUserData user;
    write_polly(40);
    {
        ChatData chat;
        chat.chat_name = "polly";
        // A new ChatData is empty, so without this load the save below would replace the 40
        // messages by a single one.
        chat.load_from_file();
        // The marker has to be in the file, or the rollback further down would have nothing to go
        // back to and would prove nothing.
        chat.set_history_marker("start");
        chat.append_message(ChatData::MSG_PLAYER, "after the marker");
        ASSERT_TRUE(chat.save_to_file());
    }
    const QByteArray text = user.read(POLLY_FILE);
    // Set after the long chat was saved. With both bounds at 1024 bytes, neither way of reading
    // can take the file.
    const SizeBounds bounds(1024, 1024);
    platform::log::Capture log;
    ChatData chat;
    chat.chat_name = "polly";
    EXPECT_FALSE(chat.load_from_file());
    EXPECT_TRUE(chat.too_large());
    EXPECT_TRUE(chat.history.isEmpty());
    EXPECT_TRUE(log.has_fragment(Level::Error, "couldn't read chat \"polly\"")) << log.texts().join('\n').toStdString();
    EXPECT_TRUE(log.contains("kept as it is"));

    // The refused chat now holds one message in memory. Saving it would trade the long history for
    // that message, so both ways of saving must decline.
    chat.append_message(ChatData::MSG_PLAYER, "fresh");
    EXPECT_FALSE(chat.save_to_file());
    EXPECT_FALSE(chat.save_in_background());
    // These are new objects that share nothing with the chat above, so the rollback must find out
    // by itself that the file is too large.
    GalleryGlobal gallery;
    ChatAppGlobal global(&gallery);
    global.rollback_character_to_marker("polly", "start");
    // A background write still under way would escape the comparison below, so it is waited for
    // first.
    save_files::wait_for_background_writes();
    EXPECT_EQ(user.read(POLLY_FILE), text);
    EXPECT_TRUE(damaged_copies(user).isEmpty());

    // Starting the chat over on purpose gives up what it held.
    chat.reset();
    EXPECT_TRUE(chat.save_to_file());
    // The long text was over 1024 bytes, so a smaller file proves that the new, short chat
    // replaced it.
    EXPECT_LT(user.read(POLLY_FILE).size(), 1024);
    EXPECT_TRUE(damaged_copies(user).isEmpty());
}

// A text that size is only ever read in runs: one whose history cannot be
// read so (cut in the middle) is damage, not read whole, and copied away
// before the chat starts over.
TEST(SaveFaults, ALongChatThatCannotBeReadInRunsIsDamaged) {
    test::TempUserData user;
    write_polly(3000);
    QByteArray text = user.read(POLLY_FILE);
    // Half of the text ends inside the history, with its brackets left open.
    text.truncate(text.size() / 2);
    user.write(POLLY_FILE, text);
    // The cut text is still over 16 KiB but within the default bound for runs. That makes it
    // damage and not a chat that is too large, so the two outcomes can be told apart.
    const SizeBounds bounds(16 * 1024, save_files::default_max_file_size_in_runs());
    platform::log::Capture log;
    ChatData chat;
    chat.chat_name = "polly";
    EXPECT_FALSE(chat.load_from_file());
    EXPECT_FALSE(chat.too_large());
    EXPECT_TRUE(log.contains("JSON Parse Error: ")) << log.texts().join('\n').toStdString();
    EXPECT_TRUE(log.contains("cannot be read in runs"));
    // Unlike for a chat that is too large, this save goes through, because the old bytes are kept
    // as a copy first.
    EXPECT_TRUE(chat.save_to_file());
    ASSERT_EQ(damaged_copies(user).size(), 1);
    EXPECT_EQ(user.read("damaged/" + damaged_copies(user).first()), text);
}

TEST(SaveFaults, TheChatIsTheOneItWasOpenedAs) {
    struct Case {
        const char* what;
        // Raw JSON that is put in as the value, quotes included, so that a case can also give a
        // number.
        QByteArray name_member;
    };
    const Case cases[] = {
        {"another chat", "\"tutorial\""},
        {"a name cut by a NUL", "\"pol\\u0000ly\""},
        {"a path", "\"../../x\""},
        {"not text", "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempUserData user;
        write_polly(16);
        QByteArray text = user.read(POLLY_FILE);
        // If the encoder wrote this member differently, nothing would be replaced and the missing
        // warning would fail the test.
        text.replace("\"chat_name\":\"polly\"", "\"chat_name\":" + c.name_member);
        user.write(POLLY_FILE, text);
        platform::log::Capture log;
        ChatData chat;
        chat.chat_name = "polly";
        // A wrong name inside the file is not damage: the history still loads, and the name the
        // chat was opened under stays.
        EXPECT_TRUE(chat.load_from_file());
        EXPECT_EQ(chat.chat_name, "polly");
        EXPECT_EQ(chat.history.size(), 16);
        EXPECT_TRUE(chat.save_to_file());
        // The list is exact, so a save that followed the name in the file, for example to a chat
        // file for "tutorial", would show as a second entry.
        EXPECT_EQ(QDir(user.path("virtualphone/messenger")).entryList(QDir::Files), QStringList{"chat_polly"});
        bool warned = false;
        for (const QString& line : log.texts())
            warned = warned || line.startsWith("WARNING: save file of chat \"polly\" names the chat");
        EXPECT_TRUE(warned);
    }
}

TEST(SaveFaults, ChatNamesWithControlCharactersAreRefused) {
    // The NUL is added as a QChar because a C literal would end there. In "\x7fly" the escape
    // stops at the l, which is no hex digit, so the character is 0x7f.
    for (const QString& name : {QString("pol") + QChar(0) + "ly", QString("pol\nly"), QString("pol\x7fly")}) {
        test::TempUserData user;
        platform::log::Capture log;
        ChatData chat;
        chat.chat_name = name;
        EXPECT_FALSE(chat.save_to_file());
        EXPECT_FALSE(chat.load_from_file());
        // The empty list holds whether the folder was never made or was made and left empty.
        EXPECT_TRUE(QDir(user.path("virtualphone/messenger")).entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(log.contains("control character"));
    }
}
