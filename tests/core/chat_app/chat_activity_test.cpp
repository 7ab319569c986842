/*
 * Checks what the chat list shows for a chat: its badge and a preview of its last message. The
 * first group changes the stored entries by unlocking, notifying, opening and leaving, and tests
 * the rule that makes a badge out of entry, saved chat and marker. The second builds chat
 * histories against a small script and checks which bubble becomes the preview, in which language
 * it is shown, and how it follows a rollback or an entry of an older shape. Tests that store
 * entries create a TempUserData first, since entries and chats go to files.
 */
#include <gtest/gtest.h>

#include "core/chat_app/chat_activity.h"
#include "core/chat_app/chat_app_chats_helper.h"
#include "core/chat_app/chat_app_global.h"
#include "core/chat_app/chat_data.h"
#include "core/chat_app/chat_data_commands.h"
#include "core/chat_app/chat_preview.h"
#include "core/chat_app/conversation_host.h"
#include "core/dialogue_resources.h"
#include "platform/po_catalogue.h"
#include "platform/translation_server.h"
#include "support/dialogue_scripts.h"
#include "support/test_support.h"

namespace {

// A conversation without a screen: it lends its own chat to the commands and counts the
// notifications instead of showing them.
class NoHost : public ConversationHost {
public:
    ChatData* chat_data() override { return &chat; }
    void set_reset_button_at_end(bool) override {}
    void show_notification(const QString&, const QString&, const QString&) override { ++notifications; }
    void change_scene(const QString&) override {}
    ChatData chat;
    int notifications = 0;
};

// Loads the entries from their file at each call, so it sees what was stored rather than a copy in
// memory. A chat without an entry gives a default summary, which is not new.
bool has_new(const QString& chat_name) {
    return core::chat_activity::load_all().value(chat_name).has_new;
}

}  // namespace

// A badge comes from an unlock, a notification naming the chat, or leaving
// before the next line; opening the chat clears it.
TEST(ChatActivity, WhatMakesAChatNewAndWhatClearsIt) {
    test::TempUserData user;
    ChatAppChatsHelper chats;
    chats.unlock_character("alice");
    EXPECT_TRUE(has_new("alice"));
    core::chat_activity::mark_opened("alice");
    chats.unlock_character("alice");  // already unlocked: nothing new
    EXPECT_FALSE(has_new("alice"));
    // Unlike an unlock, updating a character gives no badge by itself.
    chats.update_character("rachel");
    EXPECT_FALSE(has_new("rachel"));

    NoHost host;
    ChatAppGlobal global;
    ChatDataCommands commands(&host.chat, &host, &global);
    // The target names the chat with a capital and stray spaces, and still marks the entry
    // "rachel". The next notification leads to a scene, so it is shown without marking a chat; the
    // host counts both.
    commands.show_notification("Rachel sent a picture", "", "chatapp: Rachel ");
    commands.show_notification("Something happened", "", "asset://scenes/main_game");
    EXPECT_EQ(host.notifications, 2);
    EXPECT_TRUE(has_new("rachel"));

    // The last argument says whether a line is still unread. Passing false here also takes away
    // the badge that the notification has just set.
    core::chat_activity::note_left(
        "rachel", core::chat_activity::LastMessage{"See you there!", "See you there!", "Rachel"}, false);
    const core::chat_activity::Summary left = core::chat_activity::load_all().value("rachel");
    EXPECT_EQ(left.last_text, "See you there!");
    EXPECT_EQ(left.last_speaker, "Rachel");
    EXPECT_FALSE(left.has_new);
    core::chat_activity::note_left(
        "rachel", core::chat_activity::LastMessage{"One more thing", "One more thing", "Rachel"}, true);
    EXPECT_TRUE(has_new("rachel"));
    core::chat_activity::mark_opened("rachel");
    EXPECT_FALSE(has_new("rachel"));
    // Opening a chat clears its badge but keeps the recorded message, so the list still has a
    // preview to show.
    EXPECT_EQ(core::chat_activity::load_all().value("rachel").last_text, "One more thing");
}

TEST(ChatActivity, CountsOnlyTheListedChatsWithSomethingNew) {
    test::TempUserData user;
    core::chat_activity::mark_new("rachel");
    core::chat_activity::mark_new("cathryn");
    core::chat_activity::mark_new("rosedrop-odette");
    core::chat_activity::note_left("naomi", core::chat_activity::LastMessage{"hi", "hi", "Naomi"}, false);
    // Of the three chats marked new, rosedrop-odette is not listed; naomi is listed but read, and
    // polly has no entry. That leaves rachel and cathryn, so the count is 2.
    const QList<QJsonObject> listed{QJsonObject{{"name", "rachel"}}, QJsonObject{{"name", "naomi"}},
                                    QJsonObject{{"name", "cathryn"}}, QJsonObject{{"name", "polly"}}};
    EXPECT_EQ(core::chat_activity::count_new(listed, core::chat_activity::load_all()), 2);
}

// The one rule behind the dots and the count: a line the player has not seen.
TEST(ChatActivity, AChatIsNewExactlyWhenItHoldsALineThePlayerHasNotSeen) {
    using core::chat_activity::Summary;
    // The fields are the line's key, its text, its speaker, the unread flag and the marker the
    // next line waits for, written as chat, dot, marker.
    const Summary left_unread{"k", "Hi", "Rachel", true, {}};
    const Summary read_all{"k", "Pick one", "Rachel", false, {}};
    const Summary held{"k", "Ask Cathryn", "Rachel", true, "cathryn.met"};
    const Summary held_and_read{"k", "Ask Cathryn", "Rachel", false, "cathryn.met"};
    // Without a dot the wait cannot be split into chat and marker, so it must not hide the unread
    // line.
    const Summary held_badly{"k", "Ask", "Rachel", true, "nomarker"};
    // A null entry stands for a chat nothing is stored about. Then the saved chat decides: without
    // one its first line is still to be read, with one its lines count as read.
    const struct {
        const char* what;
        const Summary* entry;
        bool saved;
        bool marker_there;
        bool expected;
    } cases[] = {
        {"never opened: its first line is to read", nullptr, false, false, true},
        {"started over, or played before entries were kept: what it showed was read", nullptr, true, false, false},
        {"left before its next line came", &left_unread, true, false, true},
        {"waiting at the player's choices, or at its end", &read_all, true, false, false},
        {"its next line waits for a marker not there yet", &held, true, false, false},
        {"the marker it waits for came since, in another chat", &held, true, true, true},
        {"the held line was read already (the chat was replayed)", &held_and_read, true, true, false},
        {"a wait that names no marker holds nothing back", &held_badly, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList asked;
        // Stands in for the lookup of saved markers and notes each question, so the test can also
        // check how the wait was split.
        const auto registered = [&](const QString& chat, const QString& marker) {
            asked << chat + "." + marker;
            return c.marker_there;
        };
        EXPECT_EQ(core::chat_activity::has_unseen_lines(c.entry, c.saved, registered), c.expected);
        // For a held line the lookup is asked exactly once, with "cathryn" and "met" as separate
        // arguments.
        if (c.entry == &held) {
            EXPECT_EQ(asked, QStringList{"cathryn.met"});
        }
    }
}

// The screens read the rule off the files: a restart sees what the last run
// left, and a marker registered after a chat was left lets its line through.
TEST(ChatActivity, TheShownSummariesFollowTheFilesAsTheyAreNow) {
    test::TempUserData user;
    using core::chat_activity::LastMessage;
    // An ASSERT that fails inside this lambda ends only the lambda, not the test, and the failure
    // is still recorded.
    auto save_chat = [](const QString& name, const QString& marker = QString()) {
        ChatData chat;
        chat.chat_name = name;
        if (!marker.isEmpty())
            chat.set_history_marker(marker);
        ASSERT_TRUE(chat.save_to_file());
    };
    save_chat("rachel");
    save_chat("naomi");
    save_chat("polly");
    // The unread line waits for a marker in cathryn's chat, which has not been saved yet, so
    // rachel starts without a badge.
    core::chat_activity::note_left("rachel", LastMessage{"Ask", "Ask Cathryn", "Rachel"}, true, "cathryn.met");
    core::chat_activity::note_left("naomi", LastMessage{"Pick", "Pick one", "Naomi"}, false);
    // Drops the entry while the saved chat stays, which is the case of a null entry with a saved
    // chat in the table above.
    core::chat_activity::forget("polly");  // started over
    const QList<QJsonObject> listed{QJsonObject{{"name", "rachel"}}, QJsonObject{{"name", "naomi"}},
                                    QJsonObject{{"name", "polly"}}, QJsonObject{{"name", "amber"}}};
    // Collects the names with a badge in the order of the list. It also checks that each listed
    // chat gets a summary, even one without an entry, and that count_new agrees with the badges.
    auto shown_new = [&] {
        QStringList names;
        const auto shown = core::chat_activity::shown_summaries(listed);
        EXPECT_EQ(shown.size(), listed.size());
        for (const QJsonObject& character : listed)
            if (shown.value(character.value("name").toString()).has_new)
                names << character.value("name").toString();
        EXPECT_EQ(core::chat_activity::count_new(listed, shown), names.size());
        return names;
    };
    EXPECT_EQ(shown_new(), QStringList{"amber"}) << "only the chat never opened";
    // Only cathryn's file changes here; rachel's badge appears because the marker is looked up
    // again whenever the summaries are made.
    save_chat("cathryn", "met");
    EXPECT_EQ(shown_new(), (QStringList{"rachel", "amber"}));
    EXPECT_EQ(core::chat_activity::shown_summaries(listed).value("rachel").last_text, "Ask Cathryn");

    // Unlocked again or named by a banner again on a replay: what was read stays read.
    core::chat_activity::mark_new("naomi");
    core::chat_activity::mark_new("amber");
    // naomi has a saved chat and was left with nothing unread, so marking it adds no badge. amber
    // has never been opened and was new before, so the list stays the same.
    EXPECT_EQ(shown_new(), (QStringList{"rachel", "amber"}));
}

TEST(ChatActivity, AFileOfTheWrongShapeShowsNothingNew) {
    test::TempUserData user;
    // The entry for rachel is a string instead of an object and is dropped whole. The one for
    // naomi is an object with wrongly typed values, so the entry is read but each value falls back
    // to its default.
    user.write(core::chat_activity::FILE_NAME, R"({"rachel": "new", "naomi": {"new": "yes", "last_text": 4}})");
    const auto all = core::chat_activity::load_all();
    EXPECT_FALSE(all.contains("rachel"));
    EXPECT_FALSE(all.value("naomi").has_new);
    EXPECT_TRUE(all.value("naomi").last_text.isEmpty());
    // A damaged entry must not block later writing: marking the chat new puts a proper one in its
    // place.
    core::chat_activity::mark_new("rachel");
    EXPECT_TRUE(has_new("rachel"));
}

TEST(ChatActivity, PreviewKindFollowsTheMediaPrefix) {
    using K = core::chat_activity::PreviewKind;
    // A prefix counts in upper or lower case, after leading spaces and with suffixes such as
    // "-no-unlock". The "images:" line shows that a word with a colon is not enough to make a
    // picture.
    const std::pair<const char*, K> cases[] = {
        {"img: \"asset://assets/images/a.jpg\"", K::PICTURE},
        {"IMG-Pixelated:asset://x.jpg", K::PICTURE},
        {"img-no-unlock:asset://x.jpg", K::PICTURE},
        {"audio:asset://a.ogg", K::VOICE},
        {"Audio-no-unlock: asset://a.ogg", K::VOICE},
        {"video:asset://v.ogv", K::VIDEO},
        {"  video-no-unlock:asset://v.ogv", K::VIDEO},
        {"images: are nice", K::TEXT},
        {"Hello!", K::TEXT},
    };
    for (const auto& [text, kind] : cases)
        EXPECT_EQ(core::chat_activity::preview_kind(text), kind) << text;
}

namespace {

// The first line has no key, so its text serves as one, while the second is recorded as
// "pick_key". The red reply names a speaker and is therefore spoken as a bubble; the blue one
// names none and stays silent. The indented lines belong to the reply above them.
const char* PICK = R"(Rachel: Hello. [id=hello]
Rachel: Pick one. [id=pick] [key=pick_key]
- Player: The red one. [id=red]
    Rachel: Nice.
- The blue one. [id=blue]
    Rachel: Fine.
)";

// One history entry to write. What key holds depends on the type: the text of a choice, the name
// of a variable, or the key of a message.
struct Step {
    int type;
    const char* id;
    const char* key;
};

// Writes a history directly, without running the script, so a test can record lines that the
// script does not hold.
void play(ChatData& chat, const QString& script, const QList<Step>& steps) {
    chat.chat_name = "rachel";
    chat.dialogue_file = script;
    for (const Step& step : steps) {
        // The append calls take no id, so the line's id has to be in place before each of them.
        chat.current_id = step.id;
        if (step.type == ChatData::CHOICE)
            chat.append_choice(step.key);
        else if (step.type == ChatData::DATA_CHANGED)
            chat.set_data(step.key, true);
        else
            chat.append_message(static_cast<ChatData::HistoryType>(step.type), step.key);
    }
}

// Loads a script at once when it is asked for, so the preview tests need no event loop.
core::chat_preview::ScriptSource scripts() {
    return [](const QString& path) { return core::dialogue_resources::load_now(path); };
}

}  // namespace

// The preview is the newest bubble the conversation would show: its key, its
// script's text and speaker; what the script no longer holds is taken as
// recorded.
TEST(ChatPreview, TheLastBubbleOfTheHistoryAsItsScriptHasIt) {
    test::TempAssetRoot assets;
    const QString script = test::write_dialogue_script(assets.root(), "pick", PICK);
    using M = core::chat_activity::LastMessage;
    const int CHARACTER = ChatData::MSG_CHARACTER;
    const Step hello{CHARACTER, "hello", "Hello."};
    const Step pick{CHARACTER, "pick", "pick_key"};
    struct Case {
        const char* what;
        QList<Step> steps;
        std::optional<M> expected;
        QString file = {};
    };
    // Entries that show no bubble are passed over: after the silent blue choice the preview is
    // still "Pick one.", and after a variable is written it is still "Hello.". A line that no
    // longer matches the script keeps its recorded key, with text and speaker empty. Without the
    // script the speaker can still be "player", taken from the kind of entry.
    const Case cases[] = {
        {"nothing played", {}, std::nullopt},
        {"one line", {hello}, M{"Hello.", "Hello.", "Rachel"}},
        {"a line with its own key", {hello, pick}, M{"pick_key", "Pick one.", "Rachel"}},
        {"a spoken reply",
         {hello, pick, {ChatData::CHOICE, "red", "The red one."}},
         M{"The red one.", "The red one.", "Player"}},
        {"a silent choice",
         {hello, pick, {ChatData::CHOICE, "blue", "The blue one."}},
         M{"pick_key", "Pick one.", "Rachel"}},
        {"a variable written last", {hello, {ChatData::DATA_CHANGED, "hello", "met"}}, M{"Hello.", "Hello.", "Rachel"}},
        {"a line since reworded", {{CHARACTER, "hello", "Hello there."}}, M{"Hello there.", "", ""}},
        {"the player's line, script gone",
         {{ChatData::MSG_PLAYER, "x", "Hi!"}},
         M{"Hi!", "", "player"},
         QStringLiteral("asset://assets/dialogue/gone.dialogue")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChatData chat;
        play(chat, c.file.isEmpty() ? script : c.file, c.steps);
        EXPECT_EQ(core::chat_preview::last_message(chat.history, scripts()), c.expected);
    }
}

TEST(ChatPreview, ShownInTheLanguageChosenNow) {
    using S = core::chat_activity::Summary;
    // The key is translated first. If the catalogue lacks it the recorded text is shown, so
    // "pick_key" reads "Pick one." in English and never appears itself. With no text the key
    // serves as one, and with no key the text stays as it was in both languages.
    const struct Case {
        const char* what;
        S summary;
        const char* english;
        const char* french;
    } cases[] = {
        {"a line", S{"Hello.", "Hello.", "Rachel"}, "Hello.", "Bonjour."},
        {"its own key", S{"pick_key", "Pick one.", "Rachel"}, "Pick one.", "Choisis-en un."},
        {"not in the catalogue", S{"Bye.", "Bye.", "Rachel"}, "Bye.", "Bye."},
        {"a picture", S{"img: asset://a.jpg", "img: asset://a.jpg", "Rachel"}, "img: asset://a.jpg",
         "img: asset://a.jpg"},
        {"taken as recorded", S{"Hello.", "", ""}, "Hello.", "Bonjour."},
        {"left by an older build", S{"", "Salut !", "Rachel"}, "Salut !", "Salut !"},
    };
    platform::TranslationServer& server = platform::TranslationServer::instance();
    const auto french = platform::PoCatalogue::parse(
        "msgid \"\"\nmsgstr \"Language: fr\\n\"\n\n"
        "msgid \"Hello.\"\nmsgstr \"Bonjour.\"\n\n"
        "msgid \"pick_key\"\nmsgstr \"Choisis-en un.\"\n");
    // Stops the test before the shared server has been changed.
    ASSERT_NE(french, nullptr);
    const QString previous = server.locale();
    server.add_translation(french);
    QStringList english, in_french;
    for (const Case& c : cases) {
        // The locale is switched for each case, so one summary is read in both languages without
        // being stored again in between.
        server.set_locale(previous);
        english << core::chat_preview::shown_text(c.summary);
        server.set_locale("fr");
        in_french << core::chat_preview::shown_text(c.summary);
    }
    // The server is shared by the whole process, so its locale and catalogue are put back before
    // the results are compared.
    server.set_locale(previous);
    server.remove_translation(french);
    for (int i = 0; i < english.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(english[i], cases[i].english);
        EXPECT_EQ(in_french[i], cases[i].french);
    }
}

// Another chat's script rolls this one back to a marker: its preview follows
// the saved history and its badge stays.
TEST(ChatPreview, FollowsARollbackToAMarker) {
    test::TempUserData user;
    test::TempAssetRoot assets;
    const QString script = test::write_dialogue_script(assets.root(), "pick", PICK);
    ChatData chat;
    play(chat, script, {{ChatData::MSG_CHARACTER, "hello", "Hello."}});
    // The marker is set between the two lines, so going back to it keeps "Hello." and drops
    // "pick_key".
    chat.set_history_marker("greeted");
    chat.current_id = "pick";
    chat.append_message(ChatData::MSG_CHARACTER, "pick_key");
    ASSERT_TRUE(chat.save_to_file());
    core::chat_activity::note_left("rachel", core::chat_activity::LastMessage{"pick_key", "Pick one.", "Rachel"}, true);
    ChatAppGlobal global;
    // The call gets only names, no chat object, so the history and the marker have to be saved
    // before it.
    global.rollback_character_to_marker("rachel", "greeted");
    const core::chat_activity::Summary after = core::chat_activity::load_all().value("rachel");
    // The entry named the dropped line until now; it has to move back to the last line that is
    // left, without losing its unread flag.
    EXPECT_EQ(after.last_key, "Hello.");
    EXPECT_TRUE(after.has_new);
}

// Moved from the file of older builds, an entry that holds only the text of
// its moment is taken again from its chat where the scripts allow.
TEST(ChatPreview, OlderEntriesAreRenewedFromTheirChats) {
    test::TempUserData user;
    test::TempAssetRoot assets;
    const QString script = test::write_dialogue_script(assets.root(), "pick", PICK);
    ChatData rachel;
    play(rachel, script, {{ChatData::MSG_CHARACTER, "hello", "Hello."}});
    ASSERT_TRUE(rachel.save_to_file());
    ChatData cathryn;
    // This script does not exist, so there is nothing to take the line's text from again.
    play(cathryn, "asset://assets/dialogue/gone.dialogue", {{ChatData::MSG_CHARACTER, "x", "Later."}});
    // play names every chat "rachel", so the name is changed after it and before saving; otherwise
    // this chat would be stored under the first one's name.
    cathryn.chat_name = "cathryn";
    ASSERT_TRUE(cathryn.save_to_file());
    // The entries hold a text but no key. They cover three cases: a chat with its script, a chat
    // whose script is gone, and an entry without a saved chat.
    user.write(core::chat_activity::FILE_NAME, R"({"rachel": {"last_text": "Bonjour.", "new": true},
        "cathryn": {"last_text": "À plus."}, "naomi": {"last_text": "Salut !", "new": true}})");
    core::chat_preview::renew_older_entries();
    const auto all = core::chat_activity::load_all();
    // The French text gives way to the script's own line and its key, so it can be translated
    // again, and the unread flag is carried over.
    EXPECT_EQ(all.value("rachel").last_key, "Hello.");
    EXPECT_EQ(all.value("rachel").last_text, "Hello.");
    EXPECT_TRUE(all.value("rachel").has_new);
    EXPECT_EQ(all.value("cathryn").last_text, "À plus.") << "its script is gone: the old text stays";
    EXPECT_TRUE(all.value("naomi").last_text.isEmpty()) << "no chat file: reset since";
}
