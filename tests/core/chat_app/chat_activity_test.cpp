#include <gtest/gtest.h>

#include "core/chat_app/chat_activity.h"
#include "core/chat_app/chat_app_chats_helper.h"
#include "core/chat_app/chat_app_global.h"
#include "core/chat_app/chat_data.h"
#include "core/chat_app/chat_data_commands.h"
#include "core/chat_app/conversation_host.h"
#include "support/test_support.h"

namespace {

class NoHost : public ConversationHost {
public:
    ChatData* chat_data() override { return &chat; }
    void set_reset_button_at_end(bool) override {}
    void show_notification(const QString&, const QString&, const QString&) override { ++notifications; }
    void change_scene(const QString&) override {}
    ChatData chat;
    int notifications = 0;
};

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
    chats.update_character("rachel");
    EXPECT_FALSE(has_new("rachel"));

    NoHost host;
    ChatAppGlobal global;
    ChatDataCommands commands(&host.chat, &host, &global);
    commands.show_notification("Rachel sent a picture", "", "chatapp: Rachel ");
    commands.show_notification("Something happened", "", "asset://scenes/main_game");
    EXPECT_EQ(host.notifications, 2);
    EXPECT_TRUE(has_new("rachel"));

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
    EXPECT_EQ(core::chat_activity::load_all().value("rachel").last_text, "One more thing");
}

TEST(ChatActivity, CountsOnlyTheListedChatsWithSomethingNew) {
    test::TempUserData user;
    core::chat_activity::mark_new("rachel");
    core::chat_activity::mark_new("cathryn");
    core::chat_activity::mark_new("rosedrop-odette");
    core::chat_activity::note_left("naomi", core::chat_activity::LastMessage{"hi", "hi", "Naomi"}, false);
    const QList<QJsonObject> listed{QJsonObject{{"name", "rachel"}}, QJsonObject{{"name", "naomi"}},
                                    QJsonObject{{"name", "cathryn"}}, QJsonObject{{"name", "polly"}}};
    EXPECT_EQ(core::chat_activity::count_new(listed, core::chat_activity::load_all()), 2);
}

TEST(ChatActivity, AFileOfTheWrongShapeShowsNothingNew) {
    test::TempUserData user;
    user.write(core::chat_activity::FILE_NAME, R"({"rachel": "new", "naomi": {"new": "yes", "last_text": 4}})");
    const auto all = core::chat_activity::load_all();
    EXPECT_FALSE(all.contains("rachel"));
    EXPECT_FALSE(all.value("naomi").has_new);
    EXPECT_TRUE(all.value("naomi").last_text.isEmpty());
    core::chat_activity::mark_new("rachel");
    EXPECT_TRUE(has_new("rachel"));
}

TEST(ChatActivity, PreviewKindFollowsTheMediaPrefix) {
    using K = core::chat_activity::PreviewKind;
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
