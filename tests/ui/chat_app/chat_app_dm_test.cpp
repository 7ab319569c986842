#include <gtest/gtest.h>

#include <QScrollBar>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <limits>
#include <memory>

#include "core/chat_app/chat_app_global.h"
#include "core/chat_app/chat_data.h"
#include "core/chat_app/chat_timeline.h"
#include "core/chat_app/live_reload.h"
#include "core/dialogue_resources.h"
#include "dialogue/dialogue.h"
#include "core/locale/util_locale.h"
#include "dialogue/parser.h"
#include "platform/po_catalogue.h"
#include "platform/scene_tree.h"
#include "support/eventually.h"
#include "zel-dialogue/dialogue_tool.h"
#include "platform/translation_server.h"
#include "core/gallery/gallery_global.h"
#include "core/services.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/save_files.h"
#include "support/dialogue_scripts.h"
#include "support/test_support.h"
#include "ui/chat_app/chat_app_dm.h"
#include "ui/chat_app/dm_choices.h"
#include "ui/chat_app/dm_jump_popup.h"
#include "ui/chat_app/dm_scroll_container.h"
#include "ui/chat_app/msg_bubble_generic.h"
#include "ui/chat_app/notification_popup.h"
#include "ui/chat_app/reset_popup.h"
#include "../ui_test_helpers.h"
#include "ui/gallery/media_viewer.h"

using platform::log::Level;

namespace {

constexpr int DISABLED = -1;
constexpr int RESET = -2;
constexpr int ADVANCE = 0;

// One conversation played through the real controller on the event loop, with
// every game wait shrunk a hundredfold. Scripts are written into an asset root
// of the test's own, so a test can change one between two sessions.
class ChatAppDMTest : public ::testing::Test {
protected:
    void SetUp() override { platform::clock::set_time_scale(0.01); }
    void TearDown() override {
        dm.reset();
        platform::clock::set_time_scale(1.0);
    }

    QString write_script(const QString& name, const QString& text) {
        return test::write_dialogue_script(assets.root(), name, text);
    }

    // Saves `chat` as if it had shown every line of a script without
    // responses (the first `limit` of them), the player's lines as the
    // player's; gives the history size.
    qsizetype save_played_through(const QString& chat_name, const QString& script, int limit = -1) {
        const dialogue::ScriptPtr parsed = core::dialogue_resources::load_now(script);
        dialogue::DialogueRuntime runtime;
        ChatData chat;
        chat.chat_name = chat_name;
        chat.dialogue_file = script;
        auto line = runtime.line_at(parsed, dialogue::NULL_LINE_ID, {});
        while (line && chat.history.size() != limit) {
            chat.current_id = line->id;
            chat.next_id = line->next_id;
            chat.append_message(line->character == "Player" ? ChatData::MSG_PLAYER : ChatData::MSG_CHARACTER,
                                line->translation_key);
            std::optional<dialogue::LineRecord> next;
            runtime.next_line(parsed, line->next_id, {}, dialogue::Mode::SKIP_MUTATIONS,
                              [&](std::optional<dialogue::LineRecord> r) { next = std::move(r); });
            line = std::move(next);
        }
        EXPECT_TRUE(chat.save_to_file());
        return chat.history.size();
    }

    // Opens `chat` on a fresh screen (the previous one leaves and saves) and
    // waits until the conversation stands still.
    ChatAppDM& open(const QString& chat, const QString& script, const std::function<void(ChatAppDM&)>& setup = {},
                    bool wait = true) {
        if (dm)
            dm->on_screen_exited();
        dm = std::make_unique<ChatAppDM>(services);
        states.clear();
        waits.clear();
        QObject::connect(dm.get(), &ChatAppDM::choices_shown, dm.get(), [this](int amount) { states.append(amount); });
        QObject::connect(dm.get(), &ChatAppDM::autoadvance_started, dm.get(), [this](double s) { waits.append(s); });
        dm->resize(360, 640);
        if (setup)
            setup(*dm);
        dm->show();
        dm->initialize(chat, script);
        if (wait)
            settle();
        return *dm;
    }

    // Idle: the script is in, no step is pending, no timer runs.
    void settle() {
        const bool idle = QTest::qWaitFor(
            [&] { return dm->resumed() && dm->tasks().size() == 0 && !dm->autoadvance_timer()->isActive(); }, 5000);
        ASSERT_TRUE(idle) << "the conversation never came to rest";
        // The dialogue-ended event and the end-of-frame reset come just after.
        QTest::qWait(5);
    }

    QStringList bubbles() const {
        QStringList out;
        auto* view = dm->scroll_container();
        for (int p = 0; p < view->bubble_count(); ++p) {
            auto* bubble = static_cast<msg_bubble_generic*>(view->bubble_at(p));
            out.append(bubble->img_path.isEmpty() ? bubble->text_label()->text() : "img " + bubble->img_path);
        }
        return out;
    }
    int history_size() const { return static_cast<int>(dm->chat_data()->history.size()); }
    int state() const { return dm->choices_state().value_or(-99); }

    void reply(int id) {
        QPushButton* button = dm->choices()->shown_button(id);
        ASSERT_NE(button, nullptr) << "no button for reply " << id;
        button->click();
        settle();
    }

    test::TempUserData user;
    test::TempAssetRoot assets;
    GalleryGlobal gallery{{}, 0};
    ChatAppGlobal global{&gallery};
    Services services{global, gallery};
    std::unique_ptr<ChatAppDM> dm;
    QList<int> states;
    QList<double> waits;
};

const char* COFFEE = R"(Rachel: Hi there!
Rachel: Good to see you again.
Rachel: Coffee or tea?
- Player: Coffee, please.
    Rachel: Strong, then.
- Tea.
    Rachel: Tea it is.
Rachel: Here you go.
Player: Thanks!
Player: Really.
Rachel: IMG: "asset://assets/images/cup.png"
Rachel: img-no-unlock: asset://assets/images/saucer.png
Rachel: img-pixelated: asset://assets/images/secret.png
)";

TEST_F(ChatAppDMTest, ANewChatPlaysThroughRepliesAndEndsWithTheResetControl) {
    const QString script = write_script("coffee", COFFEE);
    platform::log::Capture log;
    open("Rachel", script);

    // The first lines came by themselves and stopped at the choice.
    EXPECT_EQ(bubbles(), QStringList({"Hi there!", "Good to see you again.", "Coffee or tea?"}));
    EXPECT_EQ(state(), 2);
    EXPECT_TRUE(log.contains("INFO: dialogue file: " + script + " ID: "));
    // Pace: the wait before a line grows with the line ahead.
    ASSERT_GE(waits.size(), 2);
    EXPECT_DOUBLE_EQ(waits[0], 22 * 0.02 + 0.25);  // "Good to see you again."

    // A response with a speaker shows as the player's bubble, then the
    // script goes on; the next line is the player's, so it waits for a press.
    reply(1);
    EXPECT_EQ(bubbles().mid(3), QStringList({"Coffee, please.", "Strong, then.", "Here you go."}));
    EXPECT_EQ(state(), ADVANCE);

    // The second player line follows the first by itself; then the media and the end.
    reply(0);
    EXPECT_EQ(bubbles().mid(6),
              QStringList({"Thanks!", "Really.", "img asset://assets/images/cup.png",
                           "img asset://assets/images/saucer.png", "img asset://assets/images/secret.png"}));
    EXPECT_EQ(state(), RESET);

    // Only the plain "img:" line unlocked its picture, whatever its letter case.
    ASSERT_EQ(gallery.state().size(), 1);
    EXPECT_EQ(gallery.state()[0].value("filepath").toString(), "asset://assets/images/cup.png");
    EXPECT_EQ(gallery.state()[0].value("character").toString(), "rachel");

    // Reopened: the same last line, the end handling again, nothing repeated.
    const int entries = history_size();
    open("rachel", script);
    EXPECT_EQ(history_size(), entries);
    EXPECT_EQ(bubbles().last(), "img asset://assets/images/secret.png");
    EXPECT_EQ(bubbles().count("Hi there!"), 1);
    EXPECT_EQ(state(), RESET);
}

// Played over two days: each run ends in its time, the days are divided, the
// time skip is a divider of its own, the reply the character answered says
// "Seen", and the header follows the character.
TEST_F(ChatAppDMTest, TimesDaysSeenAndPresenceFollowTheConversation) {
    namespace timeline = core::chat_timeline;
    const QString script = write_script("later",
                                        "Rachel: See you tomorrow\n"
                                        "- Player: Bye!\n"
                                        "time-skip: The next day\n"
                                        "Rachel: Morning!\n"
                                        "Rachel: Coffee?\n"
                                        "- Player: Yes\n"
                                        "Rachel: Here.\n");
    const qint64 day1 = QDateTime(QDate(2027, 1, 4), QTime(10, 0)).toSecsSinceEpoch();
    const qint64 day2 = day1 + 86400 + 3600;
    platform::clock::set_fixed(static_cast<double>(day1));
    const QLocale locale = timeline::game_locale();
    const auto bubble = [&](int p) { return static_cast<msg_bubble_generic*>(dm->scroll_container()->bubble_at(p)); };

    open("rachel", script);
    EXPECT_EQ(bubble(0)->day_divider(), "Today");
    EXPECT_EQ(bubble(0)->time_caption(), timeline::time_label(day1, locale));
    EXPECT_EQ(dm->presence_label()->text(), "last seen " + timeline::time_label(day1, locale));
    reply(1);

    // The next day the same chat shows yesterday's messages as yesterday's.
    platform::clock::set_fixed(static_cast<double>(day2));
    open("rachel", script);
    ASSERT_EQ(bubbles(), QStringList({"See you tomorrow", "Bye!", "The next day", "Morning!", "Coffee?"}));
    EXPECT_EQ(bubble(0)->day_divider(), "Yesterday");
    EXPECT_EQ(bubble(0)->time_caption(), timeline::time_label(day1, locale));
    EXPECT_EQ(bubble(1)->time_caption(), timeline::time_label(day1, locale));
    EXPECT_EQ(bubble(1)->seen_caption(), "Seen");
    EXPECT_TRUE(bubble(2)->is_time_skip());
    EXPECT_EQ(bubble(2)->time_caption(), "");
    EXPECT_EQ(bubble(2)->day_divider(), "");
    EXPECT_EQ(bubble(3)->time_caption(), "") << "the run goes on";
    EXPECT_EQ(bubble(4)->time_caption(), timeline::time_label(day1, locale));
    EXPECT_EQ(dm->presence_label()->text(), "last seen " + locale.toString(QDate(2027, 1, 4), QLocale::ShortFormat) +
                                                ' ' + timeline::time_label(day1, locale));

    // Today's reply starts a day; "Seen" moves to it; typing is the header's.
    reply(1);
    ASSERT_EQ(bubbles().mid(5), QStringList({"Yes", "Here."}));
    EXPECT_EQ(bubble(5)->day_divider(), "Today");
    EXPECT_EQ(bubble(1)->seen_caption(), "");
    EXPECT_EQ(bubble(5)->seen_caption(), "Seen");
    dm->show_typing(QString());
    EXPECT_EQ(dm->presence_label()->text(), "typing...");
    dm->start_autoadvance(60);
    dm->stop_autoadvance();
    EXPECT_EQ(dm->presence_label()->text(), "last seen " + timeline::time_label(day2, locale));
    platform::clock::use_system();
}

TEST_F(ChatAppDMTest, ConfirmingTheJumpPopupGoesOnFromTheTappedMessage) {
    open("rachel", write_script("coffee", COFFEE));
    reply(1);
    ASSERT_EQ(bubbles()[4], "Strong, then.");
    const int tapped = static_cast<msg_bubble_generic*>(dm->scroll_container()->bubble_at(4))->history_index;
    dm->jump_popup()->show_popup(tapped, dm.get());
    dm->jump_popup()->button_yes()->click();
    settle();
    EXPECT_EQ(bubbles().mid(3), QStringList({"Coffee, please.", "Strong, then.", "Here you go."}));
    EXPECT_EQ(bubbles().count("Strong, then."), 1);
}

TEST_F(ChatAppDMTest, AScreenFullOfUnreadLinesWaitsForThePlayer) {
    QString text;
    for (int i = 0; i < 30; ++i)
        text += QString("Rachel: Line %1 with enough words to wrap into two rows on a narrow phone screen.\n").arg(i);
    open("rachel", write_script("long", text), [](ChatAppDM& c) { c.resize(360, 400); });
    EXPECT_EQ(state(), ADVANCE);
    EXPECT_LT(history_size(), 30);
    // The line the player pressed for is still on screen after the press.
    const int before = history_size();
    reply(0);
    EXPECT_GT(history_size(), before + 1);
}

// A bubble that grows after it was placed (its picture arrived) keeps the
// newest messages in view for a player at the end, and leaves alone a player
// who scrolled back to read.
TEST_F(ChatAppDMTest, TheNewestMessagesStayInViewWhenABubbleGrows) {
    QString text;
    for (int i = 0; i < 30; ++i)
        text += QString("Rachel: Line %1 with enough words to wrap into two rows on a narrow phone screen.\n").arg(i);
    open("rachel", write_script("long", text), [](ChatAppDM& c) { c.resize(360, 400); });
    QScrollBar* bar = dm->scroll_container()->verticalScrollBar();
    ASSERT_EVENTUALLY(bar->maximum() > 0 && bar->value() == bar->maximum())
        << "value " << bar->value() << " of " << bar->maximum();
    const auto bubbles = dm->scroll_container()->findChildren<msg_bubble_generic*>();
    ASSERT_GE(bubbles.size(), 2);
    auto grow = [](msg_bubble_generic* bubble) {
        bubble->setMinimumHeight(bubble->height() + 300);
        bubble->updateGeometry();
    };
    const int before = bar->maximum();
    grow(bubbles.last());
    ASSERT_EVENTUALLY(bar->maximum() > before);
    ASSERT_EVENTUALLY_EQ(bar->value(), bar->maximum());

    bar->setValue(bar->maximum() / 2);
    const int reading = bar->value();
    grow(bubbles.first());
    settle();
    EXPECT_EQ(bar->value(), reading);
}

TEST_F(ChatAppDMTest, KeysDriveTheInputActions) {
    open("rachel", write_script("coffee", COFFEE));
    QTest::keyClick(dm.get(), Qt::Key_3);  // no third response: nothing happens
    EXPECT_EQ(state(), 2);
    QTest::keyClick(dm.get(), Qt::Key_1);
    settle();
    EXPECT_EQ(state(), ADVANCE);
    QTest::keyClick(dm.get(), Qt::Key_Space);
    settle();
    EXPECT_EQ(state(), RESET);
    QTest::keyClick(dm.get(), Qt::Key_S);
    EXPECT_TRUE(dm->controller().skip_mode_enabled);
    QTest::keyClick(dm.get(), Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_TRUE(dm->reset_popup_widget()->isVisible());
}

TEST_F(ChatAppDMTest, AnOpenPopupHoldsTheKeysAndEscapeCancelsIt) {
    open("rachel", write_script("coffee", COFFEE));
    const int before = history_size();
    QTest::keyClick(dm.get(), Qt::Key_Backspace, Qt::ControlModifier);
    ASSERT_TRUE(dm->reset_popup_widget()->isVisible());
    QTest::keyClick(dm.get(), Qt::Key_1);
    QTest::keyClick(dm.get(), Qt::Key_S);
    settle();
    EXPECT_EQ(history_size(), before) << "a reply chosen under the popup";
    EXPECT_FALSE(dm->controller().skip_mode_enabled);
    QTest::keyClick(dm.get(), Qt::Key_Escape);
    EXPECT_FALSE(dm->reset_popup_widget()->isVisible());
    QTest::keyClick(dm.get(), Qt::Key_1);
    settle();
    EXPECT_EQ(state(), ADVANCE);
}

// Both popups answer the keyboard as they answer taps, the keys going where
// a real keyboard sends them: the popup takes the focus onto its Yes, Tab
// and the arrows move it, and the chat has the keys again once it closes.
TEST_F(ChatAppDMTest, ThePopupsAnswerTheKeyboard) {
    using Keys = QList<std::pair<Qt::Key, Qt::KeyboardModifiers>>;
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const struct {
        const char* name;
        bool jump;  // else the reset popup
        Keys keys;
        bool confirmed;
    } cases[] = {
        {"Return starts over", false, {{Qt::Key_Return, none}}, true},
        {"Enter starts over", false, {{Qt::Key_Enter, none}}, true},
        {"Space starts over", false, {{Qt::Key_Space, none}}, true},
        {"Escape cancels", false, {{Qt::Key_Escape, none}}, false},
        {"Tab to Cancel, Return", false, {{Qt::Key_Tab, none}, {Qt::Key_Return, none}}, false},
        {"Left to Cancel, Space", false, {{Qt::Key_Left, none}, {Qt::Key_Space, none}}, false},
        {"Tab twice comes back to Yes",
         false,
         {{Qt::Key_Tab, none}, {Qt::Key_Tab, none}, {Qt::Key_Return, none}},
         true},
        {"Shift+Tab to Cancel", false, {{Qt::Key_Backtab, Qt::ShiftModifier}, {Qt::Key_Return, none}}, false},
        {"Return jumps back", true, {{Qt::Key_Return, none}}, true},
        {"Space jumps back", true, {{Qt::Key_Space, none}}, true},
        {"Escape keeps the chat", true, {{Qt::Key_Escape, none}}, false},
        {"Right to Cancel, Return", true, {{Qt::Key_Right, none}, {Qt::Key_Return, none}}, false},
    };
    const QString script = write_script("coffee", COFFEE);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (dm)
            dm->on_screen_exited();
        dm.reset();
        platform::save_files::wait_for_background_writes();
        QFile::remove(user.path("virtualphone/messenger/chat_rachel"));  // each case from the first line
        open("rachel", script);
        reply(1);
        reply(0);
        ASSERT_EQ(state(), RESET);
        QApplication::setActiveWindow(dm.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(dm.get()));
        dm->setFocus();
        const int played = history_size();
        ConfirmPopup* popup = nullptr;
        if (c.jump) {
            popup = dm->jump_popup();
            dm->jump_popup()->show_popup(
                static_cast<msg_bubble_generic*>(dm->scroll_container()->bubble_at(4))->history_index, dm.get());
        } else {
            popup = dm->reset_popup_widget();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace, Qt::ControlModifier);
        }
        ASSERT_TRUE(popup->isVisible());
        EXPECT_TRUE(popup->button_yes()->hasFocus());
        for (const auto& [key, modifiers] : c.keys)
            QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        settle();
        EXPECT_FALSE(popup->isVisible());
        EXPECT_EQ(history_size() < played, c.confirmed) << history_size() << " of " << played;
        EXPECT_EQ(QApplication::focusWidget(), dm.get()) << "the chat's keys are lost";
    }
}

// The end's "Restart conversation" control takes Space or Return like the
// continue control it replaces, and asks first.
TEST_F(ChatAppDMTest, AtTheEndAKeyAsksToStartOver) {
    open("rachel", write_script("coffee", COFFEE));
    reply(1);
    reply(0);
    ASSERT_EQ(state(), RESET);
    QTest::keyClick(dm.get(), Qt::Key_Space);
    ASSERT_TRUE(dm->reset_popup_widget()->isVisible());
    QTest::keyClick(dm.get(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(dm->reset_popup_widget()->isVisible());
    EXPECT_EQ(bubbles(), QStringList({"Hi there!", "Good to see you again.", "Coffee or tea?"}));
}

// A message is tapped from the keyboard too: Tab reaches the messages on
// screen and the answers under them, Return asks to jump back to a text,
// opens a picture or presses an answer, Escape gives the keys back to the
// chat, and the chat's own keys still work meanwhile.
TEST_F(ChatAppDMTest, TabReachesTheMessagesAndReturnTapsThem) {
    open("rachel", write_script("coffee", COFFEE));
    QApplication::setActiveWindow(dm.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dm.get()));
    dm->setFocus();
    auto bubble = [&](int position) {
        return static_cast<msg_bubble_generic*>(dm->scroll_container()->bubble_at(position));
    };
    auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, modifiers);
    };

    key(Qt::Key_Tab);
    EXPECT_TRUE(bubble(0)->hasFocus());
    key(Qt::Key_Tab);
    EXPECT_TRUE(bubble(1)->hasFocus());
    key(Qt::Key_Return);
    ASSERT_TRUE(dm->jump_popup()->isVisible());
    EXPECT_EQ(dm->jump_popup()->marked_bubble(), bubble(1));
    key(Qt::Key_Escape);
    EXPECT_FALSE(dm->jump_popup()->isVisible());
    EXPECT_TRUE(bubble(1)->hasFocus()) << "the popup gives the focus back to the message it asked about";

    key(Qt::Key_1);  // the chat's keys pass a focused message by
    settle();
    EXPECT_EQ(state(), ADVANCE);
    key(Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), dm.get());
    EXPECT_TRUE(dm->isVisible()) << "Escape on a message left the chat";

    // Shift+Tab from the chat reaches the answers first, then the messages;
    // past the answers the chat has the keys again.
    QPushButton* go_on = dm->choices()->shown_button(0);
    ASSERT_NE(go_on, nullptr);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(go_on->hasFocus());
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(bubble(dm->scroll_container()->bubble_count() - 1)->hasFocus());
    key(Qt::Key_Tab);
    EXPECT_TRUE(go_on->hasFocus());
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dm.get());
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    key(Qt::Key_Return);  // a focused answer is pressed
    settle();
    ASSERT_EQ(state(), RESET);
    EXPECT_EQ(QApplication::focusWidget(), dm.get()) << "the answered control took the keys away";

    msg_bubble_generic* picture = nullptr;
    for (int p = 0; p < dm->scroll_container()->bubble_count(); ++p)
        if (bubble(p)->img_path == "asset://assets/images/cup.png")
            picture = bubble(p);
    ASSERT_NE(picture, nullptr);
    picture->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    EXPECT_TRUE(dm->findChild<MediaViewer*>("MediaViewer")->isVisible());
}

TEST_F(ChatAppDMTest, TheChatIsSavedWhenTheScreenGoesOrTheGameIsPaused) {
    open("rachel", write_script("coffee", COFFEE));
    ASSERT_FALSE(user.exists("virtualphone/messenger/chat_rachel"));
    dm->on_app_paused();
    EXPECT_TRUE(user.exists("virtualphone/messenger/chat_rachel"));
    reply(1);
    const QByteArray paused = user.read("virtualphone/messenger/chat_rachel");
    dm->on_close_request();
    EXPECT_NE(user.read("virtualphone/messenger/chat_rachel"), paused);
}

TEST_F(ChatAppDMTest, ALineChangedFarBackIsFoundWhenScrollingUpBuildsIt) {
    QString text;
    for (int i = 0; i < 40; ++i)
        text += QString("Rachel: Line %1.\n").arg(i);
    const QString script = write_script("far", text);
    // A saved chat that has shown all forty lines.
    ASSERT_EQ(save_played_through("rachel", script), 40);
    write_script("far", QString(text).replace("Line 5.", "Line five."));
    platform::log::Capture log;
    open("rachel", script, [](ChatAppDM& c) { c.controller().auto_advance_enabled = false; });
    // The window fills upwards frame by frame until it meets the changed line.
    ASSERT_TRUE(QTest::qWaitFor([&] { return history_size() == 5; }, 3000)) << history_size();
    settle();
    EXPECT_TRUE(log.has_fragment(Level::Error, "dialogue line not found in load_bubble_from_history_index! index: 5 "));
    EXPECT_EQ(bubbles().last(), "Line 4.");
    EXPECT_EQ(state(), ADVANCE);
}

// The screen's part of an unreadable script: the notice under the history,
// the waiting panel, and a save file left as it was.
TEST_F(ChatAppDMTest, AnUnreadableScriptShowsTheNoticeAndKeepsTheFile) {
    const QString script = write_script("short", "Rachel: Hello.\nRachel: Bye.\n");
    ASSERT_EQ(save_played_through("rachel", script), 2);
    const QByteArray saved = user.read("virtualphone/messenger/chat_rachel");
    write_script("short", "Rachel: Hello.\nRachel: Bye.\nif (\n");
    open("rachel", script);
    EXPECT_TRUE(dm->read_only_notice()->isVisible());
    EXPECT_EQ(bubbles(), QStringList({"Hello.", "Bye."}));
    EXPECT_EQ(state(), DISABLED);
    EXPECT_TRUE(dm->trigger_action(ChatAppDM::Action::RESET_CHAT));
    EXPECT_FALSE(dm->reset_popup_widget()->isVisible());
    dm->on_screen_exited();
    EXPECT_EQ(user.read("virtualphone/messenger/chat_rachel"), saved);
}

// A chat file larger than the game opens: the notice says so in the player's
// language, nothing can be played, and the file is left as it was.
TEST_F(ChatAppDMTest, AChatTooLargeToOpenShowsItsNoticeInEveryLanguageAndKeepsTheFile) {
    const QString script = write_script("short", "Rachel: Hello.\nRachel: Bye.\n");
    ASSERT_EQ(save_played_through("rachel", script), 2);
    const QByteArray saved = user.read("virtualphone/messenger/chat_rachel");
    platform::save_files::set_max_file_size_in_runs(saved.size() - 1);
    // The packaged catalogues, beside this test's scripts.
    const QDir packaged(QStringLiteral(ZEL_CONTENT_DIR "/assets/localization_export"));
    QDir().mkpath(assets.path("assets/localization_export"));
    for (const QString& po : packaged.entryList({"*.po"}, QDir::Files))
        ASSERT_TRUE(QFile::copy(packaged.filePath(po), assets.path("assets/localization_export/" + po)));
    platform::TranslationServer& server = platform::TranslationServer::instance();
    const QString previous = server.locale();
    const QString english =
        "This chat has grown larger than the game can open. Its saved file is kept exactly as it "
        "is and nothing in it is changed.";
    QSet<QString> notices;
    for (const QString locale : {"en", "ru", "pt_BR", "es", "zh_CN", "fr", "ja", "it", "tr"}) {
        SCOPED_TRACE(locale.toStdString());
        util_locale::load_translation_files(locale, server);
        server.set_locale(locale);
        open("rachel", script);
        EXPECT_TRUE(dm->read_only_notice()->isVisible());
        const QString notice = dm->read_only_notice()->text_label()->text();
        EXPECT_EQ(notice == english, locale == u"en") << notice.toStdString();
        notices.insert(notice);
        EXPECT_EQ(bubbles(), QStringList());
        EXPECT_EQ(state(), DISABLED);
        dm->on_screen_exited();
        dm.reset();
        platform::save_files::wait_for_background_writes();
        EXPECT_EQ(user.read("virtualphone/messenger/chat_rachel"), saved);
    }
    EXPECT_EQ(notices.size(), 9);
    server.clear();
    server.set_locale(previous);
    platform::save_files::set_max_file_size_in_runs(platform::save_files::default_max_file_size_in_runs());
    EXPECT_FALSE(user.exists("damaged"));
}

TEST_F(ChatAppDMTest, TheRestartControlAtTheEndAsksFirst) {
    open("rachel", write_script("short", "Rachel: Hello.\nRachel: Bye.\n"));
    ASSERT_EQ(state(), RESET);
    QPushButton* restart = dm->choices()->findChild<QWidget*>("Reset")->findChild<QPushButton*>();
    restart->click();
    ASSERT_TRUE(dm->reset_popup_widget()->isVisible());
    EXPECT_EQ(history_size(), 2) << "restarted before the question was answered";
    dm->reset_popup_widget()->button_no()->click();
    settle();
    EXPECT_EQ(history_size(), 2);
    waits.clear();
    restart->click();
    dm->reset_popup_widget()->button_yes()->click();
    settle();
    EXPECT_EQ(waits.size(), 1) << "the chat did not play again from its first line";
    EXPECT_EQ(bubbles(), QStringList({"Hello.", "Bye."}));
    EXPECT_EQ(state(), RESET);
}

TEST_F(ChatAppDMTest, HoldingTheJumpBackButtonAsksBeforeRestarting) {
    open("rachel", write_script("coffee", COFFEE));
    QTest::mousePress(dm->jump_back_button(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dm->reset_popup_widget()->isVisible(); }, 2000));
    QTest::mouseRelease(dm->jump_back_button(), Qt::LeftButton);
    settle();
    EXPECT_EQ(history_size(), 3) << "releasing after the long press jumps nowhere";
    dm->reset_popup_widget()->button_no()->click();
    EXPECT_FALSE(dm->reset_popup_widget()->isVisible());
}

// The bubbles in the list must be consecutive shown entries, oldest first.
void expect_contiguous(dm_scroll_container* view, const char* where) {
    for (int p = 1; p < view->bubble_count(); ++p)
        ASSERT_EQ(view->get_next_visible_history_index(view->history_index_at(p - 1)), view->history_index_at(p))
            << where << ": gap before position " << p;
}

// Scrolled far back, the windowing has let the newest bubbles go; a line that
// arrives by itself meanwhile must not be put after a gap.
TEST_F(ChatAppDMTest, ALineArrivingWhileScrolledFarBackLeavesNoGap) {
    QString text;
    for (int i = 0; i < 399; ++i)
        text += QString("Rachel: Line %1.\n").arg(i);
    text += "do hold()\nRachel: The new one.\n";
    const QString script = write_script("long", text);
    ASSERT_EQ(save_played_through("rachel", script, 399), 399);
    std::shared_ptr<dialogue::PendingCommand> pending;
    dialogue::CommandTable holder = test::hold_command(pending);
    open(
        "rachel", script,
        [&](ChatAppDM& c) {
            c.controller().command_objects.append(&holder);
            c.controller().last_manual_advance_history_index = 398;  // the player has just pressed
        },
        false);
    dm_scroll_container* view = dm->scroll_container();
    view->set_frame_driven(false);
    view->prepend_budget_us = std::numeric_limits<qint64>::max();
    // The auto-advance walks into the hold and waits there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pending != nullptr; }, 3000));

    const auto frame = [&](int delta, const char* where) {
        view->set_scroll_offset(view->scroll_offset() + delta);
        view->process_frame();
        QTest::qWait(1);
        expect_contiguous(view, where);
    };
    // Up to the top, then on until the bottom bubbles have been let go.
    for (int frames = 0; view->history_index_at(view->bubble_count() - 1) >= 300 && frames < 3000; ++frames)
        frame(-300, "on the way up");
    ASSERT_LT(view->history_index_at(view->bubble_count() - 1), 300) << "the bottom bubbles were never let go";

    pending->finish();
    settle();
    expect_contiguous(view, "after the new line");
    EXPECT_EQ(bubbles().last(), "The new one.");
    EXPECT_EQ(view->history_index_at(view->bubble_count() - 1), 399);
    for (int frames = 0; frames < 50; ++frames)
        frame(-300, "scrolling up again");
}

TEST(ChatAppDMScreens, ANotificationOpensAnotherChatAndTheFirstIsSaved) {
    test::TempUserData user;
    test::TempAssetRoot assets;
    platform::clock::set_time_scale(0.01);
    GalleryGlobal gallery{{}, 0};
    ChatAppGlobal global{&gallery};
    Services services{global, gallery};
    assets.write("assets/dialogue/note.dialogue",
                 "Rachel: Look at this.\ndo show_notification(\"Cathryn wrote\", \"\", \"chatapp:cathryn\")\n");
    platform::TranslationServer& server = platform::TranslationServer::instance();
    const QString previous_locale = server.locale();
    const auto catalogue = platform::PoCatalogue::parse(
        "msgid \"\"\nmsgstr \"Language: fr\\n\"\n\n"
        "msgctxt \"notifications\"\nmsgid \"Cathryn wrote\"\nmsgstr \"Cathryn a écrit\"\n");
    ASSERT_NE(catalogue, nullptr);
    server.add_translation(catalogue);
    server.set_locale("fr");
    {
        platform::SceneTree tree;
        test::GameNavigator navigator(services, tree);
        tree.show();
        auto* rachel = new ChatAppDM(services);
        rachel->initialize("rachel", "asset://assets/dialogue/note.dialogue");
        tree.change_screen(rachel);
        ASSERT_TRUE(QTest::qWaitFor([&] { return rachel->notification_popup_widget()->isVisible(); }, 3000));
        EXPECT_EQ(rachel->notification_popup_widget()->scene_target, "chatapp:cathryn");
        EXPECT_EQ(rachel->notification_popup_widget()->label()->text(), "Cathryn a écrit")
            << "the text is looked up among the notifications";

        rachel->open_chat("Cathryn");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                auto* current = qobject_cast<ChatAppDM*>(tree.current_screen());
                return current && current->chat_data()->chat_name == "cathryn";
            },
            2000));
        EXPECT_TRUE(user.exists("virtualphone/messenger/chat_rachel"));
        EXPECT_EQ(global.chats_helper.state().first().value("name").toString(), "cathryn")
            << "the opened chat is the most recent contact";
    }
    server.remove_translation(catalogue);
    server.set_locale(previous_locale);
    platform::clock::set_time_scale(1.0);
}

// A banner hangs under the conversation's header, and slides in behind it:
// while it shows, the header's buttons stay in sight and a tap reaches them.
TEST(ChatAppDMScreens, ABannerLeavesTheHeadersButtonsInSightAndInReach) {
    test::TempUserData user;
    test::TempAssetRoot assets;
    GalleryGlobal gallery{{}, 0};
    ChatAppGlobal global{&gallery};
    Services services{global, gallery};
    assets.write("assets/dialogue/note.dialogue", "Rachel: Look at this.\n");
    platform::SceneTree tree;
    test::GameNavigator navigator(services, tree);
    tree.resize(360, 640);
    tree.show();
    auto* dm = new ChatAppDM(services);
    dm->initialize("rachel", "asset://assets/dialogue/note.dialogue");
    tree.change_screen(dm);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dm->resumed(); }, 3000));
    notification_popup* banner = dm->notification_popup_widget();
    QWidget* window = &tree;
    QPushButton* leave = dm->findChild<QPushButton*>("LeaveButton");
    ASSERT_NE(leave, nullptr);
    const QList<QPushButton*> buttons{leave, dm->skip_mode_button(), dm->jump_back_button()};

    auto expect_buttons_free = [&](const char* when, bool in_sight = true) {
        SCOPED_TRACE(when);
        ASSERT_TRUE(banner->isVisible());
        const QRegion drawn =
            (banner->mask().isEmpty() ? QRegion(banner->rect()) : banner->mask().intersected(banner->rect()))
                .translated(banner->mapTo(window, QPoint()));
        for (QPushButton* button : buttons) {
            SCOPED_TRACE(button->objectName().toStdString());
            const QRect where(button->mapTo(window, QPoint()), button->size());
            EXPECT_FALSE(drawn.intersects(where)) << "the banner covers the button";
            QWidget* hit = window->childAt(where.center());
            EXPECT_TRUE(hit == button || button->isAncestorOf(hit))
                << "a tap lands on " << (hit ? hit->objectName().toStdString() : "");
        }
        const QRegion on_screen = drawn.intersected(QRect(QPoint(), window->size()));
        EXPECT_EQ(on_screen.isEmpty(), !in_sight);
    };

    // Long enough to wrap: a tall banner reaches down the furthest.
    banner->show_notification(
        "Polly added you to Polly's Lamp Chat, where Rachel, Amber and Rachel's Bull are already "
        "voting on the lamp's stripes",
        "", "chatapp:group_polly's_lamp_chat");
    banner->slide_in()->pause();
    banner->slide_in()->setCurrentTime(0);
    expect_buttons_free("starting to slide in", false);
    banner->slide_in()->setCurrentTime(banner->slide_in()->duration() / 2);
    expect_buttons_free("sliding in");
    banner->slide_in()->setCurrentTime(banner->slide_in()->duration());
    ASSERT_TRUE(QTest::qWaitFor([&] { return banner->timer()->isActive(); }, 2000));
    expect_buttons_free("shown");

    // A tap on a header button while the banner shows presses it.
    const QPoint skip = dm->skip_mode_button()->mapTo(window, dm->skip_mode_button()->rect().center());
    QWidget* hit = window->childAt(skip);
    ASSERT_NE(hit, nullptr);
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(window, skip));
    EXPECT_TRUE(dm->skip_mode_button()->isChecked());
    EXPECT_TRUE(banner->isVisible());
}

// The packaged tutorial plays through to its end, each choice answered with
// its first response, and leaves the marker other chats wait for.
TEST_F(ChatAppDMTest, ThePackagedTutorialPlaysThrough) {
    const test::TempAssetRoot content(ZEL_CONTENT_DIR);
    open("tutorial", global.chats_helper.get_character("tutorial")->value("dialogue").toString());
    for (int step = 0; step < 300 && state() != RESET; ++step) {
        ASSERT_NE(state(), DISABLED) << "stuck after " << bubbles().join(" | ").toStdString();
        reply(state() > 0 ? 1 : 0);
    }
    EXPECT_EQ(state(), RESET);
    EXPECT_TRUE(gallery.is_image_unlocked("asset://assets/images/chat/tutorial_sunset.jpg"));
    EXPECT_TRUE(gallery.is_image_unlocked("asset://assets/audio/tutorial_voice.ogg"));
    dm->on_screen_exited();
    EXPECT_TRUE(global.chat_has_marker("tutorial", "finished_tutorial"));

    // Opened again: the end runs again without adding to the history.
    const int entries = history_size();
    open("tutorial", QString());
    EXPECT_EQ(history_size(), entries);
    EXPECT_EQ(state(), RESET);
}

// Tagging a script that players already have gives its lines keys but keeps
// their ids, so a chat played before reopens where it stood: no line goes
// back, none is added again.
TEST_F(ChatAppDMTest, TaggingAPlayedScriptKeepsWhereTheChatStands) {
    const QString script = write_script("tagged", QString(COFFEE) + "Rachel: Here you go.\nRachel: Bye!\n");
    open("rachel", script);
    reply(1);
    reply(0);
    const int entries = history_size();
    const QStringList shown = bubbles();
    ASSERT_GT(entries, 5);
    dm->on_screen_exited();

    QString out, err;
    QTextStream out_stream(&out), err_stream(&err);
    ASSERT_EQ(dialogue_tool::tag({assets.path("assets/dialogue/tagged.dialogue")}, out_stream, err_stream), 0)
        << err.toStdString();
    QFile tagged(assets.path("assets/dialogue/tagged.dialogue"));
    ASSERT_TRUE(tagged.open(QIODevice::ReadOnly));
    ASSERT_TRUE(QString::fromUtf8(tagged.readAll()).contains("[key=tagged.")) << "the script was tagged";

    open("rachel", script);
    EXPECT_EQ(history_size(), entries);
    EXPECT_EQ(bubbles(), shown);
}

// A packaged chat plays through both its chapters in French and in Japanese,
// and no line of it is shown in English: each line's key finds its
// translation in the packaged catalogue.
TEST_F(ChatAppDMTest, APackagedStoryPlaysThroughInFrenchAndJapanese) {
    const test::TempAssetRoot content(ZEL_CONTENT_DIR);
    QSet<QString> english;
    for (const char* chapter : {"cathryn_chapter_1", "cathryn_chapter_2"}) {
        QFile file(content.path(QStringLiteral("assets/dialogue/%1.dialogue").arg(chapter)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto script = dialogue::parse_script(QString::fromUtf8(file.readAll()), file.fileName());
        for (const dialogue::Node& n : script->nodes()) {
            if (n.kind == dialogue::Node::Kind::Line)
                english.insert(n.text);
            for (const dialogue::Response& r : n.responses)
                english.insert(r.text);
        }
    }
    platform::TranslationServer& server = platform::TranslationServer::instance();
    const QString previous = server.locale();
    for (const QString locale : {"fr", "ja"}) {
        SCOPED_TRACE(locale.toStdString());
        util_locale::load_translation_files(locale, server);
        server.set_locale(locale);
        global.chats_helper.unlock_character("cathryn");
        open("cathryn", global.chats_helper.get_character("cathryn")->value("dialogue").toString());
        // The bubble list keeps only the newest bubbles, so they are read as
        // the chat goes.
        QStringList shown;
        for (int step = 0; step < 300 && state() != RESET; ++step) {
            ASSERT_NE(state(), DISABLED) << "stuck after " << bubbles().join(" | ").toStdString();
            for (const QString& text : bubbles())
                if (!shown.contains(text))
                    shown << text;
            reply(state() > 0 ? 1 : 0);
        }
        EXPECT_EQ(state(), RESET);
        for (const QString& text : bubbles())
            if (!shown.contains(text))
                shown << text;
        EXPECT_GT(shown.size(), 30) << "both chapters were shown: " << shown.join(" | ").toStdString();
        for (const QString& text : shown)
            EXPECT_FALSE(english.contains(text)) << "shown in English: " << text.toStdString();
        // For a person to look at: build/test/tests/output/screens/.
        EXPECT_TRUE(dm->grab().toImage().save(test::output_path("screens/" + locale + "_conversation.png")));
        dm->on_screen_exited();
        EXPECT_TRUE(global.chat_has_marker("cathryn", "stall_ready")) << "the second chapter was played";
        dm.reset();
        platform::save_files::wait_for_background_writes();
        QFile::remove(user.path("virtualphone/messenger/chat_cathryn"));
    }
    server.clear();
    server.set_locale(previous);
}

TEST_F(ChatAppDMTest, GroupChatsNameTheirSpeakers) {
    const QString script = write_script("group", "Polly: Hi all!\nmia: Hey.\nSystem: Mia joined.\nPlayer: Hello!\n");
    open("dev_group_friends", script);
    ASSERT_TRUE(dm->controller().is_group_chat);
    reply(0);  // the player's line waits for the advance control
    QStringList names;
    for (int p = 0; p < dm->scroll_container()->bubble_count(); ++p) {
        auto* bubble = static_cast<msg_bubble_generic*>(dm->scroll_container()->bubble_at(p));
        names.append(bubble->name_label()->isVisibleTo(bubble) ? bubble->name_label()->text() : "-");
    }
    EXPECT_EQ(names, QStringList({"Polly", "Mia", "-", "-"}));

    open("rachel", script);
    EXPECT_FALSE(dm->controller().is_group_chat);
    EXPECT_FALSE(static_cast<msg_bubble_generic*>(dm->scroll_container()->bubble_at(0))
                     ->name_label()
                     ->isVisibleTo(dm->scroll_container()->bubble_at(0)));
}

// A group chat reads like a messenger's: each speaker's name is a caption
// smaller than the message, their picture stands beside the last bubble of
// each of their runs, in one column with the rest of the run, and a run's
// bubbles stand closer together than two runs do.
TEST_F(ChatAppDMTest, GroupChatsShowRunsWithTheSendersPicture) {
    std::optional<test::ThemedApp> theme;
    {
        const test::TempAssetRoot packaged{QStringLiteral(ZEL_CONTENT_DIR)};
        theme.emplace();
    }
    const QString script =
        write_script("group",
                     "Polly: Hi all!\nPolly: Lamp time.\nmia: Hey.\nmia: Me too.\nmia: Third.\nPolly: Bye.\n"
                     "Player: Hello!\n");
    open("dev_group_friends", script);
    reply(0);
    dm_scroll_container* view = dm->scroll_container();
    view->ensure_layout();
    ASSERT_EQ(view->bubble_count(), 7);
    QList<msg_bubble_generic*> shown;
    for (int p = 0; p < view->bubble_count(); ++p)
        shown.append(static_cast<msg_bubble_generic*>(view->bubble_at(p)));

    for (int p = 0; p < 6; ++p) {
        SCOPED_TRACE(p);
        const QFontInfo name(shown[p]->name_label()->font());
        const QFontInfo text(shown[p]->text_label()->font());
        EXPECT_LT(name.pixelSize(), text.pixelSize());
        EXPECT_LE(name.pixelSize(), 12);
    }

    QList<bool> pictures;
    for (msg_bubble_generic* bubble : shown)
        pictures.append(bubble->sender_picture_shown());
    EXPECT_EQ(pictures, QList<bool>({false, true, false, false, true, true, false}));
    EXPECT_EQ(shown[6]->sender_picture(), nullptr);  // the player's own bubble

    // The picture's column keeps a run's bubbles in line, shown or not.
    const auto frame_left = [&](int p) { return shown[p]->frame()->mapTo(view->bubble_list(), QPoint()).x(); };
    for (int p = 1; p < 6; ++p)
        EXPECT_EQ(frame_left(p), frame_left(0)) << p;
    QWidget* picture = shown[1]->sender_picture();
    EXPECT_LE(picture->mapTo(view->bubble_list(), QPoint(picture->width(), 0)).x(), frame_left(1));
    EXPECT_EQ(picture->mapTo(shown[1], QPoint(0, picture->height())).y(),
              shown[1]->frame()->mapTo(shown[1], QPoint(0, shown[1]->frame()->height())).y());

    const auto gap = [&](int p) {
        const int bottom =
            shown[p - 1]->frame()->mapTo(view->bubble_list(), QPoint(0, shown[p - 1]->frame()->height())).y();
        return shown[p]->frame()->mapTo(view->bubble_list(), QPoint()).y() - bottom;
    };
    const int inside = gap(1);
    EXPECT_EQ(gap(3), inside);
    EXPECT_EQ(gap(4), inside);
    for (int p : {2, 5})
        EXPECT_GT(gap(p), inside + 4) << p;
}

}  // namespace

namespace {

// Scrolling a long chat to the top and back unloads bubbles and gives them
// other entries: each shows its own line, at its own size, and a tap on it
// jumps back to its own entry.
TEST_F(ChatAppDMTest, BubblesUnloadedWhileScrollingShowTheirNewEntryWhenUsedAgain) {
    QStringList lines;
    QString text;
    for (int i = 0; i < 600; ++i) {
        const QString line = i % 7 == 3 ? QStringLiteral("\U0001F44D") : QString("Line %1 of the long chat.").arg(i);
        lines.append(line);
        text += QString("%1: %2\n").arg(i % 3 == 2 ? "Player" : "Rachel", line);
    }
    const QString script = write_script("long", text);
    ASSERT_EQ(save_played_through("rachel", script), 600);
    open("rachel", script, [](ChatAppDM& c) { c.controller().auto_advance_enabled = false; });
    dm_scroll_container* view = dm->scroll_container();
    view->set_frame_driven(false);

    const auto pixels = [](QLabel* label) {
        label->ensurePolished();
        const QFont font = label->font();
        return font.pixelSize() > 0 ? double(font.pixelSize()) : font.pointSizeF() * 96.0 / 72.0;
    };
    const double base = pixels(static_cast<msg_bubble_generic*>(view->last_bubble())->text_label());
    const auto check_shown = [&](const char* where) {
        for (int p = 0; p < view->bubble_count(); ++p) {
            auto* bubble = static_cast<msg_bubble_generic*>(view->bubble_at(p));
            const int index = view->history_index_at(p);
            ASSERT_EQ(bubble->history_index, index) << where;
            ASSERT_EQ(bubble->text_label()->text(), lines[index]) << where << " index " << index;
            ASSERT_EQ(bubble->get_type(), index % 3 == 2 ? msg_bubble_generic::PLAYER : msg_bubble_generic::CHARACTER)
                << where;
            ASSERT_NEAR(pixels(bubble->text_label()), index % 7 == 3 ? 3 * base : base, 0.5)
                << where << " index " << index;
        }
    };
    const auto frame = [&](int delta) {
        view->set_scroll_offset(view->scroll_offset() + delta);
        view->process_frame();
        QTest::qWait(1);
    };
    int frames = 0;
    while (!(view->history_index_at(0) == 0 && view->scroll_offset() == 0) && ++frames < 5000)
        frame(-300);
    check_shown("at the top");
    // The newest bubbles went out of the window on the way up.
    ASSERT_LT(view->history_index_at(view->bubble_count() - 1), 590);
    while (!(view->history_index_at(view->bubble_count() - 1) == 599 &&
             view->scroll_offset() >= view->content_height() - view->view_height()) &&
           ++frames < 10000)
        frame(300);
    check_shown("back at the end");
    ASSERT_GT(view->history_index_at(0), 10);

    // A tap on a bubble that had shown another entry before jumps to its own.
    int tapped = -1;
    for (int p = view->bubble_count() - 1; p >= 0 && tapped < 0; --p)
        if (view->history_index_at(p) % 7 != 3 && view->history_index_at(p) < 590)
            tapped = p;
    auto* bubble = static_cast<msg_bubble_generic*>(view->bubble_at(tapped));
    const int index = bubble->history_index;
    view->set_scroll_offset(bubble->y() - 10);
    QTest::qWait(5);
    const QPoint centre = bubble->frame()->geometry().center();
    QTest::mousePress(bubble, Qt::LeftButton, {}, centre);
    QTest::mouseRelease(bubble, Qt::LeftButton, {}, centre);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dm->jump_popup()->isVisible(); }, 2000));
    dm->jump_popup()->button_yes()->click();
    settle();
    EXPECT_EQ(history_size(), index + 1);
    EXPECT_EQ(bubbles().last(), lines[index]);
}

}  // namespace

// A writer's saved edit shows in the open chat, with a notice, in a developer
// build only.
TEST_F(ChatAppDMTest, ScriptsReloadWhenSavedOnlyInADeveloperBuild) {
    for (const bool dev : {false, true}) {
        SCOPED_TRACE(dev ? "developer build" : "release build");
        test::DevBuild build(dev);
        const QString script =
            write_script("live", "Rachel: Hello.\nRachel: Pick one.\n- Player: Yes.\n- Player: No.\n");
        open("rachel", script);
        ASSERT_EQ(bubbles(), QStringList({"Hello.", "Pick one."}));
        EXPECT_EQ(dm->findChild<LiveReload*>() != nullptr, dev);
        write_script("live", "Rachel: Hello.\nRachel: Pick one.\n- Player: Yes, edited.\n- Player: No.\n");
        if (!dev)
            continue;
        ASSERT_TRUE(QTest::qWaitFor([&] { return dm->notification_popup_widget()->isVisible(); }, 5000));
        QStringList notice;
        for (const QLabel* label : dm->notification_popup_widget()->findChildren<QLabel*>())
            notice << label->text();
        EXPECT_TRUE(notice.contains("script reloaded")) << notice.join(", ").toStdString();
        settle();
        EXPECT_EQ(bubbles(), QStringList({"Hello.", "Pick one."}));
        const auto& line = dm->controller().dialogue_line;
        ASSERT_TRUE(line.has_value());
        ASSERT_EQ(line->responses.size(), 2);
        EXPECT_EQ(line->responses[0].text, "Yes, edited.");
        EXPECT_EQ(state(), 2);
    }
}
