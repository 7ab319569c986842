/*
 * Each test writes a save of an older build into a temporary user data folder, builds the gallery,
 * the chat app and a SaveVersionChecker on it, and lets the checker judge or convert it. Single
 * steps go through run_step(), which works whatever version is stored, and the whole chain through
 * check() followed by convert_save(). Results are read from the files, from the services' memory
 * and from the captured log, as a step has to keep memory and disk in agreement. The files have to
 * be in place before the services are built, so a test that rewrites save_info or the globals
 * afterwards calls load() again.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>

#include "core/chat_app/chat_app_constants.h"
#include "core/chat_app/chat_app_global.h"
#include "core/chat_app/chat_data.h"
#include "core/chat_app/chat_files.h"
#include "core/gallery/gallery_global.h"
#include "core/save/backup_manager.h"
#include "core/save/save_version_checker.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "support/test_support.h"

using platform::paths::asset;
using Status = SaveVersionChecker::Status;

namespace {

// The path ends in a slash because file names are appended to it directly.
const QString MESSENGER = QStringLiteral("virtualphone/messenger/");
const QString GALLERY_FILE = QStringLiteral("virtualphone/gallery/unlocked_photos");
const QString PROFILE_FILE = QStringLiteral("virtualphone/rosedrop/profile_rosedrop-juniper");
// Kept in alphabetical order: the list is compared as it stands with chat_files(), which sorts by
// name, and with the order of the log lines. A new name has to go in at its sorted place.
const QStringList PLAYED = {"alice", "cathryn", "lilith", "mabel", "naomi", "polly", "quillbee", "rachel", "tutorial"};

QJsonObject media(const QString& relative, const QString& character) {
    return {{"filepath", asset(relative)},
            {"character", character},
            {"type", 0},
            {"timestamp", 1700000000.5},
            {"chapter", 1}};
}

// A save as an older build left it: chats with a few messages, a contact list
// in which alice is unlocked and in front, persistent globals beyond the two
// that survive, a gallery with renamed and re-owned pictures and a creator profile.
void write_old_save(const test::TempUserData& user, const QString& version) {
    // A null version leaves save_info out altogether, while an empty but non-null string would
    // still write the file, with "" as its version.
    if (!version.isNull())
        user.write("save_info", QJsonDocument(QJsonObject{{"version", version}}).toJson());
    // Each chat gets a dialogue file, a message and a data entry, one for each thing is_reset()
    // looks at, so an untouched chat can't pass for a reset one.
    for (const QString& name : PLAYED) {
        ChatData chat;
        chat.chat_name = name;
        chat.dialogue_file = asset("assets/dialogue/" + name + "_chapter_1.dialogue");
        chat.current_id = "3";
        chat.next_id = "4";
        chat.append_message(ChatData::MSG_CHARACTER, "hello " + name);
        chat.set_data("met", true);
        // A failed ASSERT only leaves this function, which must return void for it to compile; the
        // calling test goes on.
        ASSERT_TRUE(chat.save_to_file());
    }
    // alice is held back from the loop and prepended after it, so that her place in front tells a
    // list that was edited in place from one that was rebuilt.
    QJsonArray contacts;
    QJsonObject alice;
    for (QJsonObject record : ChatAppConstants::characters()) {
        if (record.value("name") == QJsonValue("alice")) {
            record.insert("state", "unlocked");
            alice = record;
            continue;
        }
        contacts.append(record);
    }
    contacts.prepend(alice);
    user.write(MESSENGER + "contacts_list", QJsonDocument(contacts).toJson(QJsonDocument::Compact));
    // Five globals in all. Step 10 keeps the locale and the background and drops the other three,
    // and step 12 has to leave all five.
    user.write(MESSENGER + "persistent_data",
               R"({"user_locale":"fr","user_background_img_path":"asset://assets/images/Rachel04.jpg",)"
               R"("tutorial_done":true,"polly_met":1,"old":"x"})");
    // The order matters: the tests compare paths in this order and find the Mabel01 record, filed
    // under "mary", at index 3.
    const QJsonArray gallery{media("assets/images/Rachel7.jpg", "rachel"),
                             media("assets/images/Rachel10.jpg", "rachel"),
                             media("assets/images/Rachel1.jpg", "rachel"), media("assets/images/Mabel01.jpg", "mary"),
                             media("assets/images/Gone.jpg", "naomi")};
    user.write(GALLERY_FILE, QJsonDocument(gallery).toJson(QJsonDocument::Compact));
    user.write(PROFILE_FILE, "{\n\t\"fan_status\": true\n}");
}

QStringList chat_files(const test::TempUserData& user) {
    QStringList names = QDir(user.path(MESSENGER)).entryList({"chat_*"}, QDir::Files, QDir::Name);
    // Cuts the five characters of "chat_", so "chat_alice" becomes "alice" and the result can be
    // compared with PLAYED.
    for (QString& name : names)
        name.remove(0, 5);
    return names;
}

// Every file of the tree with its bytes, to show that nothing changed.
QMap<QString, QByteArray> snapshot(const test::TempUserData& user) {
    // Keyed by relative path, so comparing two snapshots shows an added or a missing file as well
    // as changed bytes.
    QMap<QString, QByteArray> files;
    const QDir root(user.root());
    for (const QString& relative : root.entryList(QDir::Files | QDir::Hidden)) {
        files.insert(relative, user.read(relative));
    }
    // entryList() does not descend into folders, so the ones holding save files are named here. A
    // step that writes to another folder needs that folder added, or its changes go unseen.
    const QStringList dirs{"virtualphone/messenger", "virtualphone/gallery", "virtualphone/rosedrop"};
    for (const QString& dir : dirs)
        for (const QString& name : QDir(user.path(dir)).entryList(QDir::Files))
            files.insert(dir + "/" + name, user.read(dir + "/" + name));
    files.remove("logs/zel-phone.log");
    return files;
}

// Reads the chat through a new ChatData, so the answer comes from the stored file and not from an
// object the services hold.
QJsonObject chat_state(const QString& name) {
    ChatData chat;
    chat.chat_name = name;
    chat.load_from_file();
    return {{"history", static_cast<int>(chat.history.size())},
            {"dialogue_file", chat.dialogue_file},
            {"data", chat.data_state}};
}

// Does not tell whether the chat has a file, nor look at current_id and next_id. A test that cares
// about the file checks for it separately, as the one for anna does.
bool is_reset(const QString& name) {
    const QJsonObject state = chat_state(name);
    return state.value("history").toInt() == 0 && state.value("dialogue_file").toString().isEmpty() &&
           state.value("data").toObject().isEmpty();
}

// Keeps the gallery's own order, so a comparison also catches records that changed places.
QStringList filepaths(GalleryGlobal& gallery) {
    QStringList paths;
    for (const QJsonObject& entry : gallery.state())
        paths << platform::paths::asset_relative(entry.value("filepath").toString());
    return paths;
}

// The three services and a checker on one save, as the start screen has them.
struct Save {
    // 16 is the newest version that still needs converting. The log member is already capturing
    // when this body runs, so messages from load() are in it too.
    explicit Save(const QString& version = QStringLiteral("16")) {
        write_old_save(user, version);
        load();
    }
    // The order is fixed: the chat app takes a pointer to the gallery, and the checker takes both.
    // Calling it again rebuilds all three from the files as they are then.
    void load() {
        // Maps each picture to its owner. Rachel7, Rachel1 and Gone from the old save are left out
        // on purpose for step 6 to drop, and Mabel01 belongs to mabel here though the save says
        // "mary".
        gallery.emplace(GalleryGlobal::CatalogueMap{{asset("assets/images/Rachel10.jpg"), "rachel"},
                                                    {asset("assets/images/Rachel13.jpg"), "rachel"},
                                                    {asset("assets/images/Rachel04.jpg"), "rachel"},
                                                    {asset("assets/images/Mabel01.jpg"), "mabel"}},
                        4);
        // The gallery as its file holds it, legacy records and all: a
        // restore's reload reads it without the start's clean-up, so each
        // step's own repair shows.
        BackupManager(nullptr, &*gallery).reload_globals();
        chat_app.emplace(&*gallery);
        checker.emplace(*chat_app, *gallery);
    }
    // Lines come back in the order they were logged, so comparing the whole list also checks the
    // order of a step's work.
    QStringList log_lines(const QString& prefix) const {
        QStringList lines;
        for (const QString& line : log.texts())
            if (line.startsWith(prefix))
                lines << line;
        return lines;
    }
    // An unknown contact gives a null string, which can't be mistaken for "locked".
    QString contact_state(const QString& name) const {
        const QJsonObject* record = chat_app->chats_helper.get_character(name);
        return record ? record->value("state").toString() : QString();
    }
    // The contact list must not be empty, since first() needs an element.
    QString front_contact() const { return chat_app->chats_helper.state().first().value("name").toString(); }

    // Declared first so that it is destroyed last: the services go before the folder their files
    // live in. They are optionals because they can only be built once the constructor body has
    // written the save.
    test::TempUserData user;
    std::optional<GalleryGlobal> gallery;
    std::optional<ChatAppGlobal> chat_app;
    std::optional<SaveVersionChecker> checker;
    platform::log::Capture log;
};

}  // namespace

TEST(SaveVersionChecker, NoVersionSetsUpAFreshSaveButKeepsCreatorProfiles) {
    // A version can be missing in two ways: there is no save_info at all, or the file is there
    // with other keys only. Both lead to a fresh save.
    for (const bool lost_file : {true, false}) {
        // The braces are needed: with round brackets this line would declare a function instead of
        // an object.
        Save save{QString()};
        if (!lost_file) {
            save.user.write("save_info", R"({"last_update_check_time": 5})");
            save.load();
        }
        EXPECT_EQ(save.checker->check(), Status::OK);
        EXPECT_TRUE(save.log.contains("INFO: no save found; overwriting."));
        EXPECT_TRUE(chat_files(save.user).isEmpty());
        EXPECT_TRUE(save.gallery->state().isEmpty());
        // The gallery file is emptied, not deleted: it holds an empty list afterwards.
        EXPECT_EQ(save.user.read(GALLERY_FILE), "[]");
        EXPECT_TRUE(save.chat_app->persistent_data().isEmpty());
        EXPECT_EQ(save.chat_app->chats_helper.state(), ChatAppConstants::characters());
        EXPECT_TRUE(save.user.exists(MESSENGER + "contacts_list"));
        EXPECT_TRUE(save.user.exists(PROFILE_FILE));
        const QJsonObject info = QJsonDocument::fromJson(save.user.read("save_info")).object();
        // Where save_info existed, its other keys survive and the version is added beside them.
        if (lost_file)
            EXPECT_EQ(info, (QJsonObject{{"version", "17"}}));
        else
            EXPECT_EQ(info, (QJsonObject{{"last_update_check_time", 5}, {"version", "17"}}));
    }
}

TEST(SaveVersionChecker, CurrentAndUnknownVersionsChangeNoFile) {
    struct Case {
        QByteArray save_info;
        Status status;
    };
    // Two near misses of a fresh save are in here. A version that is null is refused where a
    // missing key is accepted, and an empty save_info is refused where a missing file is accepted.
    // "05" is refused as well, although it would read as the number 5.
    const Case cases[] = {
        {R"({"version": "17"})", Status::OK},
        {R"({"version": "18"})", Status::ERROR},
        {R"({"version": "abc"})", Status::ERROR},
        {R"({"version": ""})", Status::ERROR},
        {R"({"version": "05"})", Status::ERROR},
        {R"({"version": 17.5})", Status::ERROR},
        {R"({"version": {"major": 5}})", Status::ERROR},
        {R"({"version": null})", Status::ERROR},
        {R"({"version": "17")", Status::ERROR},  // damaged: refused, not wiped
        {"[\"17\"]", Status::ERROR},
        {"", Status::ERROR},
    };
    for (const Case& c : cases) {
        Save save;
        save.user.write("save_info", c.save_info);
        save.load();
        // Taken after load(), so that only what check() itself writes can make a difference.
        const auto before = snapshot(save.user);
        EXPECT_EQ(save.checker->check(), c.status) << c.save_info.toStdString();
        EXPECT_EQ(snapshot(save.user), before) << c.save_info.toStdString();
    }
}

TEST(SaveVersionChecker, EveryOlderVersionAsksForConversion) {
    for (int v = 1; v <= 16; ++v) {
        Save save(QString::number(v));
        EXPECT_EQ(save.checker->check(), Status::CONVERT) << v;
        EXPECT_TRUE(save.log.contains(QStringLiteral("INFO: save version %1").arg(v)));
    }
}

TEST(SaveVersionChecker, EarlyStepsDeleteChatsAndRepairTheGallery) {
    {
        Save save;
        // Step 1 rebuilds the contact list: alice is locked and has also lost her place in front
        // to dev_dev_test. Compare step 10, which locks her where she stands.
        save.checker->run_step(1);
        EXPECT_TRUE(chat_files(save.user).isEmpty());
        EXPECT_TRUE(save.chat_app->persistent_data().isEmpty());
        EXPECT_EQ(save.contact_state("alice"), "locked");
        EXPECT_EQ(save.front_contact(), "dev_dev_test");
    }
    {
        Save save;
        save.checker->run_step(2);
        QStringList expected = PLAYED;
        expected.removeAll("rachel");
        expected.removeAll("quillbee");
        EXPECT_EQ(chat_files(save.user), expected);
        EXPECT_EQ(save.contact_state("alice"), "locked");
        // each entry moves once: Rachel7 stops at Rachel10, the old Rachel10 goes on to Rachel13
        EXPECT_EQ(filepaths(*save.gallery),
                  (QStringList{"assets/images/Rachel10.jpg", "assets/images/Rachel13.jpg", "assets/images/Rachel04.jpg",
                               "assets/images/Mabel01.jpg", "assets/images/Gone.jpg"}));
        // Checks that the new names reached the disk. Rachel10 would prove nothing here, as it was
        // in the file before the step.
        EXPECT_TRUE(save.user.read(GALLERY_FILE).contains("Rachel13.jpg"));
        EXPECT_FALSE(save.user.read(GALLERY_FILE).contains("Rachel7.jpg"));
    }
    // These two steps each delete a single chat and log nothing. As the capture began before
    // load(), the empty log covers loading too.
    for (const auto& [step, gone] : {std::pair{3, "naomi"}, std::pair{4, "lilith"}}) {
        Save save;
        save.checker->run_step(step);
        QStringList expected = PLAYED;
        expected.removeAll(gone);
        EXPECT_EQ(chat_files(save.user), expected) << step;
        EXPECT_TRUE(save.log.texts().isEmpty()) << step;
    }
    {
        // The steps run as 5, 7, 6 on one save. Step 6 drops three of the five records, so with it
        // last the check for "chapter" still goes over all five.
        Save save;
        save.checker->run_step(5);
        EXPECT_EQ(save.gallery->state()[3].value("character"), QJsonValue("mabel"));
        EXPECT_FALSE(save.user.read(GALLERY_FILE).contains("\"mary\""));
        save.checker->run_step(7);
        for (const QJsonObject& entry : save.gallery->state())
            EXPECT_FALSE(entry.contains("chapter"));
        EXPECT_FALSE(save.user.read(GALLERY_FILE).contains("chapter"));
        save.checker->run_step(6);  // Rachel7, Rachel1 and Gone are not in the catalogue
        EXPECT_EQ(filepaths(*save.gallery), (QStringList{"assets/images/Rachel10.jpg", "assets/images/Mabel01.jpg"}));
    }
}

TEST(SaveVersionChecker, ResetStepsClearChatsAndLockCharacters) {
    {
        Save save;
        save.checker->run_step(8);
        // A reset empties a chat but leaves its file, unlike the early steps, which delete it.
        EXPECT_EQ(chat_files(save.user), PLAYED);
        for (const QString& name : PLAYED)
            EXPECT_TRUE(is_reset(name)) << name.toStdString();
        QStringList expected;
        for (const QString& name : PLAYED)
            expected << "INFO: reset " + name + " while upgrading from save version 8 to 9";
        EXPECT_EQ(save.log_lines("INFO: reset "), expected);
    }
    {
        Save save;
        save.checker->run_step(10);
        EXPECT_TRUE(is_reset("alice") && is_reset("cathryn"));
        EXPECT_FALSE(is_reset("naomi"));
        EXPECT_EQ(save.contact_state("alice"), "locked");
        // alice is locked but still in front: step 10 edits her record and does not rebuild the
        // list.
        EXPECT_EQ(save.front_contact(), "alice");
        EXPECT_EQ(
            save.chat_app->persistent_data(),
            (QJsonObject{{"user_locale", "fr"}, {"user_background_img_path", "asset://assets/images/Rachel04.jpg"}}));
        EXPECT_EQ(QJsonDocument::fromJson(save.user.read(MESSENGER + "persistent_data")).object(),
                  save.chat_app->persistent_data());
        // The bare "INFO: " prefix takes in each info line, so this also shows that step 10
        // reports nothing else and works in this order: chats, contact, globals.
        EXPECT_EQ(save.log_lines("INFO: "),
                  (QStringList{"INFO: reset alice while upgrading from save version 10 to 11",
                               "INFO: reset cathryn while upgrading from save version 10 to 11",
                               "INFO: locked alice while upgrading from save version 10 to 11",
                               "INFO: cleaned global vars while upgrading from save version 10 to 11"}));
    }
    {
        // With neither of the two surviving globals in the file, step 10 must not make them up;
        // what is left is a plain empty object.
        Save save;
        save.user.write(MESSENGER + "persistent_data", R"({"polly_met":1})");
        save.load();
        save.checker->run_step(10);
        EXPECT_TRUE(save.chat_app->persistent_data().isEmpty());
        EXPECT_EQ(save.user.read(MESSENGER + "persistent_data"), "{}");
    }
    {
        Save save;
        save.checker->run_step(11);
        for (const QString& name : PLAYED)
            EXPECT_TRUE(is_reset(name));
        EXPECT_EQ(save.contact_state("alice"), "locked");
        EXPECT_EQ(save.front_contact(), "dev_dev_test");
        EXPECT_EQ(save.log_lines("INFO: reset contacts"),
                  QStringList{"INFO: reset contacts list while upgrading from save version 11 to 12"});
        // The contacts line begins with "INFO: reset " too, so nine chats and one contacts list
        // make ten lines.
        EXPECT_EQ(save.log_lines("INFO: reset ").size(), PLAYED.size() + 1);
    }
    {
        Save save;
        save.checker->run_step(12);
        EXPECT_EQ(save.contact_state("alice"), "locked");
        EXPECT_EQ(save.chat_app->persistent_data().size(), 5);  // the globals are left alone
        EXPECT_EQ(save.log_lines("INFO: "),
                  (QStringList{"INFO: reset alice while upgrading from save version 12 to 13",
                               "INFO: reset cathryn while upgrading from save version 12 to 13",
                               "INFO: locked alice while upgrading from save version 12 to 13"}));
    }
    {
        Save save;
        save.checker->run_step(13);
        EXPECT_TRUE(is_reset("mabel"));
        EXPECT_EQ(save.log_lines("INFO: "),
                  (QStringList{"INFO: upgrading save to save version 14", "INFO: reset mabel while upgrading save"}));
        // Taken after step 13 so that it holds that step's changes; step 14 must then leave each
        // of these files as it is.
        const auto before = snapshot(save.user);
        save.checker->run_step(14);
        EXPECT_EQ(snapshot(save.user), before);
    }
    {
        Save save;
        // Shows that step 15 creates the file. is_reset() alone could not, as it does not say
        // whether there is one.
        ASSERT_FALSE(save.user.exists(MESSENGER + "chat_anna"));
        save.checker->run_step(15);
        EXPECT_TRUE(save.user.exists(MESSENGER + "chat_anna"));
        EXPECT_TRUE(is_reset("anna") && is_reset("polly") && is_reset("group_polly's_lamp_chat"));
        EXPECT_EQ(save.contact_state("anna"), "locked");
        EXPECT_EQ(save.contact_state("group_polly's_lamp_chat"), "locked");
        // The group chat has passed alice, who was in front before the step.
        EXPECT_EQ(save.front_contact(), "group_polly's_lamp_chat");
        EXPECT_EQ(save.log_lines("INFO: reset "),
                  (QStringList{"INFO: reset polly while upgrading save", "INFO: reset anna while upgrading save",
                               "INFO: reset group_polly's_lamp_chat while upgrading save"}));
    }
}

TEST(SaveVersionChecker, TheChainRunsFromTheStoredVersionToTheEnd) {
    // Each start version gets a save of its own and runs through to 17, so the checks below
    // compare v with the last step that leaves a given mark.
    for (int v = 1; v <= 16; ++v) {
        Save save(QString::number(v));
        ASSERT_EQ(save.checker->check(), Status::CONVERT);
        save.checker->convert_save();
        EXPECT_TRUE(save.log.contains(QStringLiteral("INFO: converting save version %1 to version 17").arg(v)));
        EXPECT_EQ(QJsonDocument::fromJson(save.user.read("save_info")).object().value("version"), QJsonValue("17"));
        // A second checker on the same services has to find the new version and nothing left to
        // convert.
        EXPECT_EQ(SaveVersionChecker(*save.chat_app, *save.gallery).check(), Status::OK);

        // Which steps ran, told apart by what only they do.
        EXPECT_EQ(save.user.exists(MESSENGER + "chat_quillbee"), v > 2) << v;  // steps 1 and 2 delete it
        EXPECT_EQ(save.user.exists(MESSENGER + "chat_lilith"), v > 4) << v;    // steps 1 and 4 delete it
        // step 8 resets the chats that have files, and after step 1 there are none
        EXPECT_EQ(save.log.contains("while upgrading from save version 8 to 9"), v >= 2 && v <= 8) << v;
        EXPECT_EQ(save.log.contains("INFO: cleaned global vars while upgrading from save version 10 to 11"), v <= 10)
            << v;
        EXPECT_EQ(save.log.contains("INFO: upgrading save to save version 14"), v <= 13) << v;
        EXPECT_EQ(save.contact_state("anna"), "locked") << v;
        // Holds even for v = 16, where the steps that reset every saved chat are long past, so the
        // last stretch of the conversion must reset naomi itself.
        EXPECT_TRUE(is_reset("naomi")) << v;
        // With v = 1 the tutorial chat was deleted by step 1 and not emptied; is_reset() is true
        // for that as well.
        EXPECT_EQ(is_reset("tutorial"), v <= 11) << v;  // 8 and 11 reset every saved chat
    }
}

TEST(SaveVersionChecker, SingleChatResets) {
    Save save;
    // The hard reset deletes the chat's file. A name without a chat is passed over, and one with
    // path parts in it must not reach polly's file, so just one of the nine files goes.
    save.checker->hard_reset_character_chat("naomi");
    save.checker->hard_reset_character_chat("nobody");
    save.checker->hard_reset_character_chat("../messenger/chat_polly");
    EXPECT_FALSE(save.user.exists(MESSENGER + "chat_naomi"));
    EXPECT_TRUE(save.user.exists(MESSENGER + "chat_polly"));
    EXPECT_EQ(chat_files(save.user).size(), PLAYED.size() - 1);

    // The plain reset keeps the file and empties it. Called with a name alone, it logs no version
    // numbers.
    save.checker->reset_character_chat("rachel");
    EXPECT_TRUE(is_reset("rachel"));
    EXPECT_TRUE(save.log.contains("INFO: reset rachel while upgrading save"));
}

TEST(SaveVersionChecker, NothingOutsideTheUserDataRootIsTouched) {
    // Stands for a folder of the player's that has nothing to do with the save. It is declared
    // before both blocks so that it outlives the saves linking to it.
    QTemporaryDir outside;
    const QString victim = outside.filePath("chat_victim");
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("precious");
    }
    {
        Save save("8");
        // By its name the link looks like one more saved chat, which the steps that reset or
        // delete every chat would pick up.
        ASSERT_TRUE(QFile::link(victim, save.user.path(MESSENGER + "chat_victim")));
        // Step 8 goes first, since step 1 leaves no chats for it to reset.
        save.checker->run_step(8);
        save.checker->run_step(1);
        EXPECT_FALSE(save.log.contains("INFO: reset victim"));
    }
    {
        // the whole messenger folder replaced by a link to somewhere else
        test::TempUserData user;
        // Only the parent folder is made, because link() fails when something already has the
        // name.
        QDir().mkpath(user.path("virtualphone"));
        ASSERT_TRUE(QFile::link(outside.path(), user.path("virtualphone/messenger")));
        // Built by hand, as the Save helper would write a whole old save through the link.
        GalleryGlobal gallery;
        ChatAppGlobal chat_app(&gallery);
        SaveVersionChecker checker(chat_app, gallery);
        platform::log::Capture log;
        checker.start_fresh_save();
        checker.run_step(11);
    }
    // Opening for reading fails if the file was deleted, and the comparison catches one that was
    // emptied or rewritten.
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "precious");
}

// The contacts screen's previews lived at chat_activity, among the chat files;
// the start-up check moves them once to their own name. What is at the old
// name stays when it is not previews (a chat may be called "activity"), and a
// save this build does not know is not touched.
TEST(SaveVersionChecker, TheOldPreviewsFileMovesOnceAndARealChatStays) {
    const QString old_name = MESSENGER + "chat_activity";
    const QString new_name = MESSENGER + "previews";
    const QByteArray previews = "{\n\t\"alice\": {\n\t\t\"last_text\": \"Bye!\",\n\t\t\"new\": true\n\t}\n}";
    const QByteArray newer = "{\n\t\"alice\": {\n\t\t\"new\": false\n\t}\n}";
    const QByteArray chat = R"({"chat_name":"activity","current_id":"","data_state":{},"dialogue_file":"",)"
                            R"("history":[{"type":2,"tr_key":"hi"}],"next_id":""})";
    // A full hour apart, so the two files can't end up with equal times on a file system that
    // stores them coarsely.
    const QDateTime earlier = QDateTime::currentDateTimeUtc().addSecs(-3600);
    struct Case {
        const char* what;
        QString version;
        QByteArray at_old_name;
        QByteArray at_new_name;  // empty: no file
        // Matters only in rows that have a file at both names. There the later written one wins
        // and ends up at the new name, and the other's content is lost.
        bool new_name_is_newer;
        QByteArray old_name_after;  // empty: gone
        QByteArray new_name_after;
        bool listed_as_chat = false;
    };
    const Case cases[] = {
        {"previews at the old name", "17", previews, {}, false, {}, previews},
        {"an older save", "15", previews, {}, false, {}, previews},
        {"a chat called activity", "17", chat, {}, false, chat, {}, true},
        // Not telling what it was, it is kept as a chat file is.
        {"a damaged file", "17", "{\"alice\": {", {}, false, "{\"alice\": {", {}, true},
        {"both, the new name written last", "17", previews, newer, true, {}, newer},
        {"both, an older build ran since", "17", previews, newer, false, {}, previews},
        {"a save of a newer build", "18", previews, {}, false, previews, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Save save(c.version);
        save.user.write(old_name, c.at_old_name);
        if (!c.at_new_name.isEmpty()) {
            save.user.write(new_name, c.at_new_name);
            // The file that should count as older is set back an hour: chat_activity when the new
            // name is the newer one, previews otherwise.
            QFile file(save.user.path(c.new_name_is_newer ? old_name : new_name));
            // setFileTime() needs an open file, and ReadWrite keeps the content, which WriteOnly
            // would cut to nothing.
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(earlier, QFileDevice::FileModificationTime));
        }
        // check() does the move itself, with no conversion run, so it also happens for version 15,
        // while version 18 is left alone.
        save.checker->check();
        EXPECT_EQ(save.user.exists(old_name) ? save.user.read(old_name) : QByteArray(), c.old_name_after);
        EXPECT_EQ(save.user.exists(new_name) ? save.user.read(new_name) : QByteArray(), c.new_name_after);
        // A file at the old name is not enough to be listed: in the version 18 row the previews
        // stay there and still don't count as a chat.
        EXPECT_EQ(core::chat_files::saved_chats().contains("activity"), c.listed_as_chat);
        // Once moved, a second start finds nothing to do.
        const auto before = snapshot(save.user);
        save.checker->check();
        EXPECT_EQ(snapshot(save.user), before);
    }
}
