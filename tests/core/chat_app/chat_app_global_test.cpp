/*
 * Exercises ChatAppGlobal as the service that ties together persistent values, the contact list,
 * creator profiles, the gallery and saved chats. Tests often act through the service and read the
 * result by another route, from the raw file or through a newly built ChatData or
 * CreatorProfileData, to see what reached the disk. Chats are prepared by saving a ChatData first,
 * because the service finds them by name in the user data folder. Rolling a chat back to a marker
 * restores its earlier content and runs its recorded actions, which may call the service again.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

#include "core/chat_app/chat_app_global.h"
#include "core/chat_app/chat_data.h"
#include "core/gallery/gallery_global.h"
#include "core/rosedrop/creator_profile_data.h"
#include "core/save/backup_manager.h"
#include "platform/json.h"
#include "platform/log.h"
#include "support/test_support.h"

using platform::log::Stream;

namespace {

const QString GLOBALS = "virtualphone/messenger/persistent_data";

// A saved chat whose history holds `entries` messages before the marker.
void save_chat_with_marker(const QString& name, int entries, const QString& marker) {
    // The ids run from 0 to entries - 1, and the last one stays in next_id. after_marker is set
    // once the marker exists, so a rollback can be seen to drop it. The ASSERT needs a void
    // function, and its failure leaves this helper, not the calling test.
    ChatData chat;
    chat.chat_name = name;
    chat.dialogue_file = "asset://assets/dialogue/" + name + "_chapter_1.dialogue";
    for (int i = 0; i < entries; ++i) {
        chat.current_id = chat.next_id = QString::number(i);
        chat.append_message(ChatData::MSG_CHARACTER, "line " + QString::number(i));
    }
    chat.set_history_marker(marker);
    chat.set_data("after_marker", true);
    ASSERT_TRUE(chat.save_to_file());
}

std::unique_ptr<ChatData> load_chat(const QString& name) {
    auto chat = std::make_unique<ChatData>();
    chat->chat_name = name;
    chat->load_from_file();
    return chat;
}

// Both members are built before a test's body runs, so the temporary folder and the capture are in
// place when ChatAppGlobal loads its values in its constructor.
class ChatAppGlobalTest : public ::testing::Test {
protected:
    test::TempUserData data;
    platform::log::Capture quiet;
};

}  // namespace

TEST_F(ChatAppGlobalTest, GlobalsAreWrittenThroughCompactAndSorted) {
    ChatAppGlobal global;
    global.write_global("user_locale", "de");
    global.write_global("b", QJsonArray{1, "x"});
    global.init_global("a", true);
    EXPECT_EQ(data.read(GLOBALS), R"({"a":true,"b":[1,"x"],"user_locale":"de"})");
    EXPECT_EQ(global.read_global("user_locale"), QJsonValue("de"));
    EXPECT_TRUE(global.global_exists("a"));

    // A write would replace this text, so finding it intact shows that init_global left the file
    // alone; the value in memory stays true as well.
    data.write(GLOBALS, "sentinel");
    global.init_global("a", false);  // already set: nothing written
    EXPECT_EQ(data.read(GLOBALS), "sentinel");
    EXPECT_EQ(global.read_global("a"), QJsonValue(true));

    platform::log::Capture capture;
    EXPECT_EQ(global.read_global("missing"), QJsonValue());
    EXPECT_EQ(capture.texts(Stream::Out),
              QStringList{"INFO: returning null from read_global mutation - key missing hasn't been set yet."});

    global.reset_globals();
    EXPECT_EQ(data.read(GLOBALS), "{}");
    EXPECT_FALSE(global.global_exists("a"));
}

TEST_F(ChatAppGlobalTest, LoadsGlobalsAtStartAndSurvivesBadFiles) {
    {
        platform::log::Capture capture;
        ChatAppGlobal fresh;
        EXPECT_TRUE(capture.contains(
            "INFO: no save file found for persistent data. (this is normal if nothing has been saved yet)"));
        EXPECT_TRUE(fresh.persistent_data().isEmpty());
    }
    data.write(GLOBALS, R"({"user_locale":"fr","n":2})");
    ChatAppGlobal global;
    EXPECT_EQ(global.read_global("n").toDouble(), 2);

    const std::pair<QByteArray, const char*> bad[] = {
        {"{\"user_locale\": ", "JSON Parse Error: "},
        {"[1,2]", "ERROR: persistent data file is not a JSON object"},
        {"\"text\"", "ERROR: persistent data file is not a JSON object"},
    };
    for (const auto& [text, logged] : bad) {
        data.write(GLOBALS, text);
        platform::log::Capture capture;
        // A restore is what reads the file again under a running service.
        BackupManager(&global).reload_globals();
        EXPECT_TRUE(capture.contains(logged)) << text.constData();
        // Despite the ERROR prefix on some of them, these messages go to the Out stream, so Err
        // stays empty. The value fr from the first load survives the failed reload.
        EXPECT_TRUE(capture.texts(Stream::Err).isEmpty());
        EXPECT_EQ(global.read_global("user_locale"), QJsonValue("fr")) << text.constData();
    }
}

TEST_F(ChatAppGlobalTest, LockingACreatorEndsTheFandomButKeepsThePictures) {
    ChatAppGlobal global;
    const QString creator = "rosedrop-juniper";
    global.unlock_character(creator);
    EXPECT_TRUE(global.is_character_unlocked(creator));
    global.rd_add_img_permanent(creator, "asset://assets/images/J1.jpg");
    CreatorProfileData(creator).set_fan_status(true);

    global.lock_character(creator);
    EXPECT_FALSE(global.is_character_unlocked(creator));
    // A new profile object reads the stored state again: locking has cleared the fan status but
    // kept the picture.
    CreatorProfileData profile(creator);
    EXPECT_FALSE(profile.get_fan_status());
    EXPECT_EQ(profile.get_image_paths(), QStringList{"asset://assets/images/J1.jpg"});
    EXPECT_EQ(global.chats_helper.state().front().value("name").toString(), creator);

    global.lock_character("rachel");
    EXPECT_FALSE(data.exists("virtualphone/rosedrop/profile_rachel"));
}

TEST_F(ChatAppGlobalTest, CreatorPictureCommands) {
    ChatAppGlobal global;
    global.rd_add_img_permanent("rosedrop-sienna", "asset://a.jpg");
    global.rd_add_img_permanent("rosedrop-sienna", "asset://b.jpg");
    global.rd_remove_img_permanent("rosedrop-sienna", "asset://a.jpg");
    EXPECT_EQ(CreatorProfileData("rosedrop-sienna").get_image_paths(), QStringList{"asset://b.jpg"});
    global.rd_reset_images("rosedrop-sienna");
    EXPECT_TRUE(CreatorProfileData("rosedrop-sienna").get_image_paths().isEmpty());
}

TEST_F(ChatAppGlobalTest, AsksTheGalleryAboutPictures) {
    GalleryGlobal gallery({{"asset://x.jpg", "rachel"}}, 1);
    ChatAppGlobal global(&gallery);
    EXPECT_FALSE(global.is_image_unlocked("asset://x.jpg"));
    // The unlock is recorded as VIDEO and is_image_unlocked still answers true, so the answer goes
    // by the path and not by the media type.
    gallery.unlock_media("asset://x.jpg", "rachel", GalleryMediaType::VIDEO);
    EXPECT_TRUE(global.is_image_unlocked("asset://x.jpg"));
}

TEST_F(ChatAppGlobalTest, ReadsOtherChatsByTheirLowerCaseName) {
    save_chat_with_marker("cathryn", 2, "met");
    ChatAppGlobal global;
    EXPECT_EQ(global.read_chat("Cathryn", "after_marker"), QJsonValue(true));
    EXPECT_TRUE(global.chat_has_marker("CATHRYN", "met"));
    EXPECT_FALSE(global.chat_has_marker("cathryn", "other"));

    platform::log::Capture capture;
    // A missing key and a missing chat both give null and a warning. The warning repeats the name
    // as the caller wrote it, not in lower case.
    EXPECT_EQ(global.read_chat("Cathryn", "nope"), QJsonValue());
    EXPECT_EQ(global.read_chat("Nobody", "x"), QJsonValue());
    const QStringList out = capture.texts(Stream::Out);
    EXPECT_TRUE(out.contains("WARNING: could not load nope from chat Cathryn in read_chat mutation. returning null."));
    EXPECT_TRUE(out.contains("WARNING: could not load x from chat Nobody in read_chat mutation. returning null."));
}

TEST_F(ChatAppGlobalTest, RollbackToAMarkerCutsTheHistoryBeforeIt) {
    save_chat_with_marker("naomi", 12, "date");
    ChatAppGlobal global;
    platform::log::Capture capture;
    global.rollback_character_to_marker("Naomi", "date");
    EXPECT_TRUE(capture.contains("INFO: rolling back Naomi to marker date"));

    const auto chat = load_chat("naomi");
    // The 12 messages, ids 0 to 11, were there before the marker and stay, so next_id is 11. The
    // marker and the data set after it are gone.
    EXPECT_EQ(chat->history.size(), 12);
    EXPECT_FALSE(chat->history_markers_state.contains("date"));
    EXPECT_FALSE(chat->data_state.contains("after_marker"));
    EXPECT_EQ(chat->next_id, "11");

    const QByteArray saved = data.read("virtualphone/messenger/chat_naomi");
    capture.clear();
    // The first rollback removed the marker, so a second one finds nothing to return to and must
    // leave the saved bytes unchanged.
    global.rollback_character_to_marker("Naomi", "date");
    EXPECT_TRUE(capture.contains("INFO: Naomi does not have history marker date"));
    EXPECT_EQ(data.read("virtualphone/messenger/chat_naomi"), saved);
}

TEST_F(ChatAppGlobalTest, RollbackRunsTheRecordedActions) {
    ChatAppGlobal global;
    global.unlock_character("alice");
    global.rd_add_img_permanent("rosedrop-odette", "asset://o.jpg");
    {
        ChatData chat;
        chat.chat_name = "polly";
        // The marker is set first, so the two actions recorded after it belong to the part being
        // undone. They name service commands with their arguments and reverse the unlock and the
        // added picture above.
        chat.set_history_marker("start");
        chat.add_on_rollback("lock_character", {"alice"});
        chat.add_on_rollback("rd_remove_img_permanent", {"rosedrop-odette", "asset://o.jpg"});
        ASSERT_TRUE(chat.save_to_file());
    }
    global.rollback_character_to_marker("polly", "start");
    EXPECT_FALSE(global.is_character_unlocked("alice"));
    EXPECT_TRUE(CreatorProfileData("rosedrop-odette").get_image_paths().isEmpty());
    EXPECT_TRUE(load_chat("polly")->history.isEmpty());
}

TEST_F(ChatAppGlobalTest, ChatsRollingEachOtherBackInACycleStop) {
    test::DevBuild dev(true);
    for (const auto& [name, other] : {std::pair{"amber", "mabel"}, std::pair{"mabel", "amber"}}) {
        ChatData chat;
        chat.chat_name = name;
        chat.set_history_marker("m");
        // Rolling amber back triggers mabel's rollback, which triggers amber's again, and so on
        // until the nesting check stops the chain with an error at 8 deep.
        chat.add_on_rollback("rollback_character_to_marker", {other, "m"});
        ASSERT_TRUE(chat.save_to_file());
    }
    ChatAppGlobal global;
    platform::log::Capture capture;
    global.rollback_character_to_marker("amber", "m");
    const QStringList errors = capture.texts(Stream::Err);
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.front().startsWith("ERROR: rollback of ")) << errors.front().toStdString();
    EXPECT_TRUE(errors.front().contains("nested 8 deep"));
    EXPECT_EQ(dev.assertions().size(), errors.size());
    EXPECT_TRUE(load_chat("amber")->history.isEmpty());
}

TEST_F(ChatAppGlobalTest, DamagedChatFilesAreLeftAlone) {
    ChatAppGlobal global;
    const QString file = "virtualphone/messenger/chat_lilith";
    // The first text breaks off inside the history list. The second parses and even has the marker
    // m, but its history is a string, so finding the marker must not be enough to roll back and
    // save over the file.
    const QByteArray damaged[] = {
        "{\"chat_name\": \"lilith\", \"history\": [",
        R"({"chat_name":"lilith","current_id":"","next_id":"","dialogue_file":"","data_state":{},)"
        R"("history":"not a list","history_markers_state":{"m":0}})",
    };
    for (const QByteArray& text : damaged) {
        data.write(file, text);
        platform::log::Capture capture;
        global.rollback_character_to_marker("lilith", "m");
        EXPECT_EQ(data.read(file), text);
        EXPECT_EQ(global.read_chat("lilith", "x"), QJsonValue());
        EXPECT_EQ(data.read(file), text);
    }
}

TEST_F(ChatAppGlobalTest, AnswersScriptsByName) {
    ChatAppGlobal global;
    EXPECT_TRUE(global.has_command("write_global"));
    EXPECT_FALSE(global.has_command("write"));  // the open chat's command
    EXPECT_EQ(global.arity("rollback_character_to_marker")->max, 2);
    // Calls by name take their arguments as a list and act on the same state as the direct
    // methods, so the 3 can be read back and anna ends up unlocked.
    global.call("write_global", {"k", 3});
    EXPECT_EQ(global.call("read_global", {"k"}).value().toDouble(), 3);
    EXPECT_EQ(global.call("is_character_unlocked", {"tutorial"}).value(), QJsonValue(true));
    global.call("unlock_character", {"anna"});
    EXPECT_TRUE(global.is_character_unlocked("anna"));
}
