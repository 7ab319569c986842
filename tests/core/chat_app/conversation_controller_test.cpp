#include <gtest/gtest.h>

#include "core/chat_app/chat_activity.h"
#include "core/settings/user_settings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <deque>
#include <functional>
#include <memory>

#include "core/chat_app/chat_app_global.h"
#include "core/chat_app/chat_data.h"
#include "core/chat_app/chat_preview.h"
#include "core/chat_app/conversation_controller.h"
#include "core/chat_app/conversation_view.h"
#include "core/dialogue_resources.h"
#include "core/gallery/gallery_global.h"
#include "dialogue/dialogue.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/po_catalogue.h"
#include "platform/save_files.h"
#include "platform/task_scope.h"
#include "platform/translation_server.h"
#include "recording_view.h"
#include "support/dialogue_scripts.h"
#include "support/test_support.h"

using platform::log::Level;

namespace {

// One conversation driven step by step: the script arrives at once, the
// runtime's queued end event and end-of-frame work are let through by
// draining the event queue, and the auto-advance timer fires only in play().
class ConversationControllerTest : public ::testing::Test {
protected:
    void TearDown() override { close(); }

    QString write_script(const QString& name, const QString& text) {
        return test::write_dialogue_script(assets.root(), name, text);
    }

    // The previous conversation leaves (and saves); a new one opens the chat
    // and plays until it waits for the player.
    ConversationController& open(const QString& chat, const QString& script,
                                 const std::function<void(ConversationController&)>& setup = {}) {
        close();
        view = RecordingView();
        c = std::make_unique<ConversationController>(view, scope, &global, &gallery);
        c->set_script_loader([](const QString& path) -> platform::Task<dialogue::ScriptPtr> {
            co_return core::dialogue_resources::load_now(path);
        });
        if (setup)
            setup(*c);
        c->open(chat, script);
        play();
        return *c;
    }
    void close() {
        if (!c)
            return;
        c->save();
        scope.clear();
        c.reset();
        // As the game does before it ends: the save worker has written the chat.
        platform::save_files::wait_for_background_writes();
    }

    // Queued work may queue more (an end event, then its end-of-frame reset).
    void drain() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // Lets every pending step run, the timer firing as often as it is started.
    void play() {
        drain();
        for (int i = 0; i < 1000 && view.timer_running; ++i) {
            view.timer_running = false;
            c->on_autoadvance_timeout();
            drain();
        }
    }
    void reply(int id) {
        c->reply(id);
        play();
    }
    int history_size() const { return static_cast<int>(c->chat_data()->history.size()); }

    test::TempUserData user;
    test::TempAssetRoot assets;
    GalleryGlobal gallery{{}, 0};
    ChatAppGlobal global{&gallery};
    RecordingView view;
    platform::TaskScope scope;
    std::unique_ptr<ConversationController> c;
    std::shared_ptr<dialogue::PendingCommand> pending;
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
)";

TEST_F(ConversationControllerTest, RepliesPaceAndTheEnd) {
    const QString script = write_script("coffee", COFFEE);
    open("Rachel", script);
    EXPECT_EQ(view.texts(), QStringList({"Hi there!", "Good to see you again.", "Coffee or tea?"}));
    EXPECT_EQ(view.panel(), 2);
    EXPECT_EQ(view.responses, QStringList({"Coffee, please.", "Tea."}));
    // The wait before a line grows with the line ahead.
    EXPECT_EQ(view.timers, QList<double>({22 * 0.02 + 0.25, 14 * 0.02 + 0.25}));

    // A reply with a speaker is a bubble and a pause as long as the answer's
    // wait ("Strong, then.", 13 characters); the next line is the player's,
    // so it waits for the advance control.
    reply(1);
    EXPECT_EQ(view.texts().mid(3), QStringList({"Coffee, please.", "Strong, then.", "Here you go."}));
    EXPECT_EQ(view.pauses, QList<double>({13 * 0.02 + 0.25}));
    EXPECT_EQ(view.panel(), ADVANCE);
    reply(0);
    EXPECT_EQ(view.texts().mid(6).size(), 4);
    EXPECT_EQ(view.panel(), RESET);
    ASSERT_EQ(gallery.state().size(), 1);
    EXPECT_EQ(gallery.state()[0].value("filepath").toString(), "asset://assets/images/cup.png");

    // Reopened at its end: the same last line, the end again, nothing repeated.
    const int entries = history_size();
    open("rachel", script);
    EXPECT_EQ(history_size(), entries);
    EXPECT_EQ(view.texts().count("Hi there!"), 1);
    EXPECT_EQ(view.panel(), RESET);
}

TEST_F(ConversationControllerTest, AResponseWithoutSpeakerShowsNoBubbleAndNoPause) {
    open("rachel", write_script("coffee", COFFEE));
    reply(2);
    EXPECT_EQ(view.texts().mid(3, 2), QStringList({"Tea it is.", "Here you go."}));
    EXPECT_TRUE(view.pauses.isEmpty());
    EXPECT_EQ(history_size(), 6);  // three lines, the choice, two lines
}

TEST_F(ConversationControllerTest, AFullScreenWaitsForThePlayer) {
    open("rachel", write_script("coffee", COFFEE), [this](ConversationController&) { view.filled = true; });
    // The first line came by itself (an empty list never waits); then the full
    // screen holds the second.
    EXPECT_EQ(view.texts(), QStringList({"Hi there!"}));
    EXPECT_EQ(view.panel(), ADVANCE);
}

TEST_F(ConversationControllerTest, JumpingBackOffersTheLastChoiceAgainOrRestarts) {
    open("rachel", write_script("coffee", COFFEE));
    reply(1);
    c->jump_back();
    play();
    EXPECT_EQ(view.texts(), QStringList({"Hi there!", "Good to see you again.", "Coffee or tea?"}));
    EXPECT_EQ(history_size(), 3);
    EXPECT_EQ(view.panel(), 2);

    // Without a choice behind it, jumping back restarts the chat.
    c->roll_back_to_history_index(1);
    play();
    c->roll_back_to_last_choice();
    play();
    EXPECT_EQ(view.texts(), QStringList({"Hi there!", "Good to see you again.", "Coffee or tea?"}));
    EXPECT_EQ(history_size(), 3);
}

// A time skip is kept in the history as the system's entry, so it comes back
// after a restart and goes with a rollback to before it; nobody types it.
TEST_F(ConversationControllerTest, ATimeSkipIsAHistoryEntryThatRollsBackWithTheLinesAfterIt) {
    const QString script = write_script("later",
                                        "Rachel: See you tomorrow\n"
                                        "- Player: Bye!\n"
                                        "time-skip: The next day\n"
                                        "Rachel: Morning!\n"
                                        "- Player: Hi\n"
                                        "Rachel: Coffee?\n");
    open("rachel", script);
    reply(1);
    EXPECT_EQ(view.texts(), QStringList({"See you tomorrow", "Bye!", "The next day", "Morning!"}));
    ASSERT_EQ(history_size(), 4);
    const ChatHistory& history = c->chat_data()->history;
    EXPECT_EQ(history.type(2), ChatData::MSG_SYSTEM);
    EXPECT_EQ(history.tr_key(2), "The next day");
    EXPECT_TRUE(history.has_time(2));
    EXPECT_EQ(view.bubbles[2].speaker, "time-skip");
    EXPECT_EQ(view.typing, QStringList({QString()})) << "typed: the line after the time skip, not the time skip";

    open("rachel", script);
    EXPECT_EQ(view.texts(), QStringList({"See you tomorrow", "Bye!", "The next day", "Morning!"}));
    EXPECT_EQ(view.bubbles[2].speaker, "time-skip");
    c->jump_back();
    play();
    EXPECT_EQ(view.texts(), QStringList({"See you tomorrow"}));
    EXPECT_EQ(history_size(), 1);
}

// The past of a friendship: written once when the chat first opens, timed
// from that opening, and never undone by a jump back, Backspace or a restart.
TEST_F(ConversationControllerTest, TheBacklogIsWrittenOnceAtTheFirstOpeningAndNeverRolledBack) {
    const QString script = write_script("past",
                                        "backlog\n"
                                        "    -2d 21:40 Naomi: Home safe?\n"
                                        "    -2d 21:52 Player: Yes, thanks for the ride!\n"
                                        "    -3h Naomi: IMG: \"asset://assets/images/past.png\"\n"
                                        "    -1h Naomi: img: asset://assets/images/kept.png [unlock]\n"
                                        "Naomi: Are you up?\n"
                                        "- Player: Sort of.\n"
                                        "    Naomi: Coffee, then.\n"
                                        "Naomi: See you.\n");
    struct FixedClock {
        ~FixedClock() { platform::clock::use_system(); }
    } restore;
    const qint64 opened = 1767300000;  // 2026-01-01T20:40:00Z
    platform::clock::set_fixed(static_cast<double>(opened));
    open("naomi", script);
    const ChatHistory& history = c->chat_data()->history;
    const QStringList past{"Home safe?", "Yes, thanks for the ride!", "IMG: \"asset://assets/images/past.png\"",
                           "img: asset://assets/images/kept.png"};
    EXPECT_EQ(view.texts(), past + QStringList{"Are you up?"});
    ASSERT_EQ(history_size(), 6) << "four lines, the marker, the first live line";
    const QDateTime now = QDateTime::fromSecsSinceEpoch(opened);
    const qint64 first = QDateTime(now.date().addDays(-2), QTime(21, 40)).toSecsSinceEpoch();
    EXPECT_EQ(history.time(0), first);
    EXPECT_EQ(history.time(1), QDateTime(now.date().addDays(-2), QTime(21, 52)).toSecsSinceEpoch());
    EXPECT_EQ(history.time(2), opened - 3 * 3600);
    EXPECT_EQ(history.time(3), opened - 3600);
    EXPECT_EQ(history.type(0), ChatData::MSG_CHARACTER);
    EXPECT_EQ(history.type(1), ChatData::MSG_PLAYER);
    EXPECT_EQ(history.type(4), ChatData::SET_MARKER);
    EXPECT_EQ(history.time(5), opened);
    EXPECT_EQ(c->chat_data()->backlog_end(), 5);
    EXPECT_EQ(view.bubbles[0].speaker, "Naomi");
    ASSERT_EQ(gallery.state().size(), 1) << "the past unlocks only what is marked [unlock]";
    EXPECT_EQ(gallery.state()[0].value("filepath").toString(), "asset://assets/images/kept.png");

    // Reopened a day later: the same past, not a second copy with new times.
    platform::clock::set_fixed(static_cast<double>(opened + 86400));
    open("naomi", script);
    EXPECT_EQ(view.texts(), past + QStringList{"Are you up?"});
    EXPECT_EQ(history_size(), 6);
    // The chat reopened on a controller of its own: its history is that one's.
    EXPECT_EQ(c->chat_data()->history.time(0), first);

    // No tapped message of the past can be gone back to; Backspace, the jump
    // back and a restart all stop just below it.
    EXPECT_FALSE(c->can_roll_back_to(4));
    EXPECT_TRUE(c->can_roll_back_to(5));
    reply(1);
    ASSERT_EQ(view.texts().size(), 8);
    c->jump_back();
    play();
    EXPECT_EQ(history_size(), 6);
    c->roll_back_to_previous_history_index();
    play();
    c->roll_back_to_previous_history_index();
    play();
    EXPECT_EQ(history_size(), 6);
    EXPECT_EQ(view.texts(), past + QStringList{"Are you up?"});
    c->restart();
    play();
    EXPECT_EQ(view.texts(), past + QStringList{"Are you up?"});
    EXPECT_EQ(c->chat_data()->history.tr_key(0), "Home safe?");
    EXPECT_EQ(c->chat_data()->backlog_end(), 5);
}

TEST_F(ConversationControllerTest, SkipModeRunsThroughSeenLinesOnly) {
    open("rachel", write_script("coffee", COFFEE));
    reply(1);
    reply(0);
    c->restart();
    drain();
    // The first line is unseen from the start; switching skip mode on while
    // its successor waits cuts the wait short, and the replay goes at skip pace.
    ASSERT_TRUE(view.timer_running);
    view.timers.clear();
    c->set_skip_mode(true);
    play();
    EXPECT_EQ(view.texts(), QStringList({"Hi there!", "Good to see you again.", "Coffee or tea?"}));
    EXPECT_EQ(view.timers,
              QList<double>({ConversationController::SKIP_CATCH_UP_DELAY, ConversationController::SKIP_MODE_DELAY}));

    // The seen continuation of a response skips on; the unseen one does not.
    view.timers.clear();
    reply(2);
    EXPECT_FALSE(c->skip_flow);
    EXPECT_EQ(view.timers.value(0), 0.5) << "normal pace after the first unseen line";
}

TEST_F(ConversationControllerTest, DeveloperBuildsSkipUnseenLinesToo) {
    test::DevBuild dev(true);
    open("rachel", write_script("coffee", COFFEE), [](ConversationController& c) {
        c.skip_mode_enabled = true;
        c.skip_flow = true;
    });
    EXPECT_EQ(view.timers,
              QList<double>({ConversationController::SKIP_MODE_DELAY, ConversationController::SKIP_MODE_DELAY}));
}

struct EditCase {
    const char* name;
    const char* edited;
    QStringList expected;
    const char* log_line;
};
// Test lists and failures show the case by its name, not as bytes.
void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

class ScriptEditedTest : public ConversationControllerTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(ScriptEditedTest, TheHistoryIsCutWhereTheScriptChanged) {
    const char* original = "Rachel: One.\nRachel: Two.\nRachel: Three. [id=three]\nRachel: Four.\n";
    const auto manual = [](ConversationController& c) { c.auto_advance_enabled = false; };
    const QString script = write_script("edit", original);
    open("rachel", script, manual);
    reply(0);
    reply(0);
    ASSERT_EQ(view.texts(), QStringList({"One.", "Two.", "Three."}));

    write_script("edit", GetParam().edited);
    platform::log::Capture log;
    open("rachel", script, manual);
    EXPECT_EQ(view.texts(), GetParam().expected);
    EXPECT_EQ(history_size(), GetParam().expected.size());
    EXPECT_EQ(view.panel(), ADVANCE);
    EXPECT_TRUE(log.contains(GetParam().log_line));
}

INSTANTIATE_TEST_SUITE_P(Edits, ScriptEditedTest,
                         ::testing::Values(
                             // same id, new key: the translation keys differ
                             EditCase{"ThirdKeyChanged",
                                      "Rachel: One.\nRachel: Two.\nRachel: Three, now. [id=three]\nRachel: Four.\n",
                                      {"One.", "Two."},
                                      "ERROR: translation keys don't match! rolling back to previous history index"},
                             EditCase{"SecondChanged",
                                      "Rachel: One.\nRachel: Two, now.\nRachel: Three. [id=three]\nRachel: Four.\n",
                                      {"One."},
                                      "ERROR: dialogue line not found in load_bubble_from_history_index! index: 1"},
                             EditCase{"FirstDeleted",
                                      "Rachel: Two.\nRachel: Three. [id=three]\nRachel: Four.\n",
                                      {"Two."},
                                      "ERROR: dialogue line not found in load_bubble_from_history_index! index: 0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A writer saves the script while the chat is open: the open chat is checked
// again as if it had just been opened.
TEST_F(ConversationControllerTest, ReloadingScriptsChecksTheOpenHistoryAgain) {
    const QString script = write_script("edit", "Rachel: One.\nRachel: Two.\nRachel: Three.\n");
    open("rachel", script, [](ConversationController& c) { c.auto_advance_enabled = false; });
    reply(0);
    ASSERT_EQ(view.texts(), QStringList({"One.", "Two."}));
    write_script("edit", "Rachel: One.\nRachel: Two, now.\nRachel: Three.\n");
    c->reload_scripts();
    play();
    EXPECT_EQ(view.texts(), QStringList({"One."}));
    EXPECT_EQ(history_size(), 1);
    EXPECT_EQ(view.panel(), ADVANCE);
    reply(0);
    EXPECT_EQ(view.texts(), QStringList({"One.", "Two, now."}));
}

TEST_F(ConversationControllerTest, AStaleSuccessorIsRefetched) {
    const auto manual = [](ConversationController& c) { c.auto_advance_enabled = false; };
    const QString script = write_script("stale", "Rachel: One.\nRachel: Two.\n");
    open("rachel", script, manual);
    // Line two goes away while the chat stands on line one.
    write_script("stale", "Rachel: One.\nRachel: Three.\n");
    open("rachel", script, manual);
    reply(0);
    EXPECT_EQ(view.texts(), QStringList({"One.", "Three."}));
    EXPECT_EQ(history_size(), 2);
}

// The player's chat speed scales every wait, instant leaving none, while a
// choice still waits; the character is shown typing before each of its lines,
// and the contacts screen learns the last message and whether more is to come.
TEST_F(ConversationControllerTest, ChatSpeedTypingAndWhatTheContactsScreenSees) {
    const QString script = write_script("coffee", COFFEE);
    struct Case {
        const char* chat;
        core::user_settings::ChatSpeed speed;
        double factor;
    };
    for (const Case& speed : {Case{"naomi", core::user_settings::ChatSpeed::FAST, 0.5},
                              Case{"cathryn", core::user_settings::ChatSpeed::INSTANT, 0.0},
                              Case{"rachel", core::user_settings::ChatSpeed::SLOW, 1.6}}) {
        SCOPED_TRACE(speed.chat);
        core::user_settings::set_chat_speed(speed.speed);
        open(speed.chat, script);
        EXPECT_EQ(view.texts(), QStringList({"Hi there!", "Good to see you again.", "Coffee or tea?"}));
        ASSERT_EQ(view.timers.size(), 2);
        EXPECT_DOUBLE_EQ(view.timers[0], (22 * 0.02 + 0.25) * speed.factor);
        EXPECT_EQ(view.panel(), 2) << "the choice waits for the player";
        EXPECT_EQ(view.typing.size(), speed.factor > 0 ? 2 : 0);
    }
    core::user_settings::set_chat_speed(core::user_settings::ChatSpeed::NORMAL);

    c->save();
    core::chat_activity::Summary left = core::chat_activity::load_all().value("rachel");
    EXPECT_EQ(left.last_text, "Coffee or tea?");
    EXPECT_EQ(left.last_speaker, "Rachel");
    reply(1);
    reply(0);
    EXPECT_EQ(view.panel(), RESET);
    c->save();
    left = core::chat_activity::load_all().value("rachel");
    EXPECT_EQ(left.last_text, "img-no-unlock: asset://assets/images/saucer.png");
    EXPECT_FALSE(left.has_new) << "the chat has ended for now";
}

TEST_F(ConversationControllerTest, BlockUntilWaitsForTheOtherChatsSavedMarker) {
    const QString script =
        write_script("blocked", "Rachel: Ask Cathryn first. [block-until=cathryn.met]\nRachel: She said yes!\n");
    open("rachel", script);
    EXPECT_EQ(view.texts(), QStringList({"Ask Cathryn first."}));
    EXPECT_EQ(view.panel(), DISABLED);
    EXPECT_FALSE(view.timer_running);
    EXPECT_EQ(view.blocked_hints, 1);  // says why, and nobody is typing
    EXPECT_TRUE(view.typing.isEmpty());

    ChatData other;
    other.chat_name = "cathryn";
    other.set_history_marker("met");
    ASSERT_TRUE(other.save_to_file());
    open("rachel", script);
    EXPECT_EQ(view.texts(), QStringList({"Ask Cathryn first.", "She said yes!"}));
}

TEST_F(ConversationControllerTest, AChapterJumpAtTheEndGoesOnInTheNextScript) {
    const QString second = write_script("second", "Rachel: Chapter two.\n");
    const QString first = write_script("first", "Rachel: Chapter one.\ndo jump_chapter(\"" + second + "\")\n");
    open("rachel", first);
    EXPECT_EQ(view.texts(), QStringList({"Chapter one.", "Chapter two."}));
    EXPECT_EQ(c->chat_data()->dialogue_file, second);
    EXPECT_TRUE(view.timers.contains(ConversationController::CHAPTER_JUMP_DELAY));
    // Only the end of the second chapter offered a restart.
    EXPECT_EQ(view.panels.count(RESET), 1);
    EXPECT_EQ(view.panel(), RESET);
}

TEST_F(ConversationControllerTest, NoResetButtonHoldsForOneEnd) {
    // Globals are not undone by a restart, so only the first end asks for it.
    open("rachel", write_script("final", R"(Rachel: The end.
if not global_exists("told"):
    do write_global("told", true)
    do no_reset_chat_button()
)"));
    EXPECT_EQ(view.panel(), DISABLED);
    EXPECT_TRUE(c->reset_button_at_end);
    c->restart();
    play();
    EXPECT_EQ(view.texts(), QStringList({"The end."}));
    EXPECT_EQ(view.panel(), RESET);
}

TEST_F(ConversationControllerTest, JumpingBackUndoesWhatTheScriptDidToOtherChats) {
    global.chats_helper.lock_character("alice");
    open("rachel", write_script("unlock", R"(Rachel: Want to meet Alice?
- Player: Sure.
    do unlock_character("alice")
    do on_rollback("lock_character", ["alice"])
    Rachel: She's in your contacts now.
- Player: No.
    Rachel: Fine.
)"));
    reply(1);
    ASSERT_TRUE(global.is_character_unlocked("alice"));
    c->jump_back();
    play();
    EXPECT_FALSE(global.is_character_unlocked("alice"));
    EXPECT_EQ(view.panel(), 2);
}

TEST_F(ConversationControllerTest, AnAdvanceOvertakenByARollbackDropsWhatItFound) {
    const QString script = write_script("hold", R"(Rachel: Before.
- Player: Go on.
    do hold()
    Rachel: After the hold.
- Player: Other.
    Rachel: Other way.
Rachel: End.
)");
    dialogue::CommandTable holder = test::hold_command(pending);
    open("rachel", script, [&](ConversationController& c) { c.command_objects.append(&holder); });
    ASSERT_EQ(view.panel(), 2);

    c->reply(1);
    drain();
    ASSERT_NE(pending, nullptr);
    // While the walk waits, the player jumps back and the choice is offered again.
    c->jump_back();
    drain();
    ASSERT_EQ(view.panel(), 2);
    pending->finish();
    play();
    EXPECT_EQ(view.texts(), QStringList({"Before."}));
    EXPECT_EQ(history_size(), 1);
    EXPECT_EQ(view.panel(), 2);
}

TEST_F(ConversationControllerTest, AnEndOvertakenByARollbackLeavesTheChoiceStanding) {
    const QString script = write_script("tail", R"(Rachel: Before.
- Player: Go on.
    Rachel: After.
- Player: Other.
    Rachel: Other way.
do hold()
)");
    dialogue::CommandTable holder = test::hold_command(pending);
    open("rachel", script, [&](ConversationController& c) { c.command_objects.append(&holder); });
    c->reply(1);
    drain();
    ASSERT_NE(pending, nullptr);
    // The walk runs off the end and its end signal is queued; before the
    // event loop delivers it, the player jumps back to the choice.
    pending->finish();
    c->jump_back();
    ASSERT_EQ(view.panel(), 2);
    play();
    EXPECT_EQ(view.texts(), QStringList({"Before."}));
    EXPECT_EQ(view.panel(), 2) << "the stale end must not put up the reset control";
}

struct EndWalkCase {
    const char* name;
    const char* tail;  // after "Rachel: Hi."
    QStringList expected;
    int final_panel;
};
void PrintTo(const EndWalkCase& c, std::ostream* os) {
    *os << c.name;
}

class EndWalkTest : public ConversationControllerTest, public ::testing::WithParamInterface<EndWalkCase> {};

// The look-ahead passes over mutations, so it misses a line behind a condition
// on what they write; the end walk that runs them must show that line.
TEST_P(EndWalkTest, ALineTheEndWalkReachesIsShownAndTheChatEndsNormally) {
    write_script("next", "Rachel: Next chapter.\n");
    open("rachel", write_script("end", QString("Rachel: Hi.\n") + GetParam().tail));
    EXPECT_EQ(view.texts(), GetParam().expected);
    EXPECT_EQ(view.panel(), GetParam().final_panel);
    if (GetParam().final_panel == RESET) {
        // Reopened, it stands at the same end.
        const int entries = history_size();
        open("rachel", c->chat_data()->dialogue_file);
        EXPECT_EQ(view.texts(), GetParam().expected);
        EXPECT_EQ(history_size(), entries);
        EXPECT_EQ(view.panel(), RESET);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tails, EndWalkTest,
    ::testing::Values(EndWalkCase{"LineBehindVariable",
                                  "do write(\"met\", true)\nif read(\"met\"):\n    Rachel: We met.\n",
                                  {"Hi.", "We met."},
                                  RESET},
                      EndWalkCase{"TwoLinesBehindVariables",
                                  "do write(\"met\", true)\nif read(\"met\"):\n    Rachel: We met.\n"
                                  "do write(\"again\", true)\nif read(\"again\"):\n    Rachel: Again.\n",
                                  {"Hi.", "We met.", "Again."},
                                  RESET},
                      EndWalkCase{
                          "ChoiceBehindVariable",
                          "do write(\"met\", true)\nif read(\"met\"):\n    - Player: Yes.\n        Rachel: Good.\n"
                          "    - Player: No.\n        Rachel: Oh.\n",
                          {"Hi."},
                          2},
                      EndWalkCase{"JumpToAnotherScript",
                                  "do write(\"met\", true)\nif read(\"met\"):\n"
                                  "    do jump_chapter(\"asset://assets/dialogue/next.dialogue\")\n",
                                  {"Hi.", "Next chapter."},
                                  RESET},
                      EndWalkCase{"MarkerThenEnd", "do register_marker(\"met\")\n", {"Hi."}, RESET}),
    [](const auto& info) { return std::string(info.param.name); });

struct UnreadableCase {
    const char* name;
    // What becomes of the script file; empty: deleted.
    const char* broken;
    const char* log_fragment;
};
void PrintTo(const UnreadableCase& c, std::ostream* os) {
    *os << c.name;
}

class UnreadableScriptTest : public ConversationControllerTest, public ::testing::WithParamInterface<UnreadableCase> {};

// A script that no longer parses must not count the history as stale: the
// chat shows what it had, undoes nothing and keeps its file as it was.
TEST_P(UnreadableScriptTest, TheHistoryIsShownAsSavedAndNothingIsUndone) {
    global.chats_helper.lock_character("alice");
    const char* source = R"(Rachel: Want to meet Alice?
- Player: Sure.
    do unlock_character("alice")
    do on_rollback("lock_character", ["alice"])
    Rachel: She's in your contacts now.
- Player: No.
    Rachel: Fine.
Rachel: See you.
)";
    const QString script = write_script("alice", source);
    open("rachel", script);
    reply(1);
    ASSERT_EQ(view.panel(), RESET);
    const QStringList played = view.texts();
    const int entries = history_size();
    close();
    const QByteArray saved = user.read("virtualphone/messenger/chat_rachel");

    if (*GetParam().broken)
        write_script("alice", QString(source) + GetParam().broken);
    else
        QFile::remove(assets.path("assets/dialogue/alice.dialogue"));
    platform::log::Capture log;
    open("rachel", script);
    EXPECT_TRUE(c->read_only());
    EXPECT_EQ(view.texts(), played);
    EXPECT_EQ(history_size(), entries);
    EXPECT_TRUE(global.is_character_unlocked("alice")) << "a rollback action ran";
    EXPECT_TRUE(view.notice_shown);
    EXPECT_EQ(view.panel(), DISABLED);
    EXPECT_TRUE(log.has_fragment(Level::Error, "dialogue file " + script + " could not be read"));
    EXPECT_TRUE(log.contains(GetParam().log_fragment)) << log.texts().join('\n').toStdString();

    // Nothing the player does moves it, and leaving writes nothing.
    c->jump_back();
    c->restart();
    c->reply(0);
    play();
    EXPECT_EQ(history_size(), entries);
    close();
    EXPECT_EQ(user.read("virtualphone/messenger/chat_rachel"), saved);
}

INSTANTIATE_TEST_SUITE_P(Scripts, UnreadableScriptTest,
                         ::testing::Values(UnreadableCase{"SyntaxError", "if (\n", "alice.dialogue:9:"},
                                           UnreadableCase{"BadIndent", "    Rachel: Too deep.\n",
                                                          "alice.dialogue:9:5: error indent"},
                                           UnreadableCase{"Missing", "", "the file is missing"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A chat whose file is larger than the game opens is shown read-only with its
// notice, and nothing the player does there, nor leaving, writes over the
// file or copies it away.
TEST_F(ConversationControllerTest, AChatFileOverTheBoundIsKeptAsItIsAfterPlayingOn) {
    const QString script = write_script("coffee", COFFEE);
    open("rachel", script);
    reply(1);
    ASSERT_GT(history_size(), 4);
    close();
    const QByteArray saved = user.read("virtualphone/messenger/chat_rachel");
    ASSERT_GT(saved.size(), 1024);

    platform::save_files::set_max_file_size_in_runs(1024);
    platform::log::Capture log;
    open("rachel", script);
    EXPECT_TRUE(c->read_only());
    EXPECT_EQ(view.read_only_reason, ConversationView::ReadOnly::CHAT_TOO_LARGE);
    EXPECT_EQ(view.panel(), DISABLED);
    EXPECT_EQ(view.texts(), QStringList());
    EXPECT_EQ(history_size(), 0);
    c->jump_back();
    c->restart();
    c->reply(0);
    c->reply(1);
    play();
    EXPECT_EQ(history_size(), 0);
    close();
    platform::save_files::set_max_file_size_in_runs(platform::save_files::default_max_file_size_in_runs());
    EXPECT_EQ(user.read("virtualphone/messenger/chat_rachel"), saved);
    EXPECT_FALSE(QFileInfo::exists(user.path("damaged"))) << log.texts().join('\n').toStdString();

    // Under the bound again (a build that opens more), it is all there.
    open("rachel", script);
    EXPECT_FALSE(c->read_only());
    EXPECT_GT(history_size(), 4);
}

// An earlier chapter's script broke while the chat is in a later one: the
// check of an old entry must not cut the history into it either.
TEST_F(ConversationControllerTest, AnUnreadableEarlierChapterCutsNothing) {
    const QString second = write_script("second", "Rachel: Chapter two.\nRachel: Still two.\n");
    const QString first = write_script("first", "Rachel: Chapter one.\ndo jump_chapter(\"" + second + "\")\n");
    open("rachel", first, [](ConversationController& c) { c.auto_advance_enabled = false; });
    ASSERT_EQ(view.texts(), QStringList({"Chapter one.", "Chapter two."}));
    const int entries = history_size();
    write_script("first", "Rachel: Chapter one.\nif (\n");
    open("rachel", first, [](ConversationController& c) { c.auto_advance_enabled = false; });
    EXPECT_TRUE(c->read_only());
    EXPECT_EQ(view.texts(), QStringList({"Chapter one.", "Chapter two."}));
    EXPECT_EQ(history_size(), entries);
}

}  // namespace

// The contacts screen's preview is what the chat ends with now, kept as the
// line's key and its script's own text, so a rollback never leaves the undone
// line behind and the screen can show it in whatever language is chosen.
TEST_F(ConversationControllerTest, ThePreviewFollowsTheHistoryAndTheLanguage) {
    const QString script = write_script("coffee", COFFEE);
    const auto preview = [] { return core::chat_activity::load_all().value("rachel"); };
    open("rachel", script);
    reply(1);
    c->save();
    EXPECT_EQ(preview().last_text, "Here you go.");
    // Jumping back (the button, or Backspace) undoes the reply and what came after.
    c->jump_back();
    play();
    c->save();
    EXPECT_EQ(preview().last_text, "Coffee or tea?");
    EXPECT_EQ(preview().last_speaker, "Rachel");

    // Played in French, previewed in the language chosen when it is shown.
    platform::TranslationServer& server = platform::TranslationServer::instance();
    const auto french = platform::PoCatalogue::parse(
        "msgid \"\"\nmsgstr \"Language: fr\\n\"\n\n"
        "msgid \"Coffee or tea?\"\nmsgstr \"Café ou thé ?\"\n");
    ASSERT_NE(french, nullptr);
    const QString previous = server.locale();
    server.add_translation(french);
    server.set_locale("fr");
    open("naomi", script);
    ASSERT_EQ(view.texts().value(2), "Café ou thé ?");
    c->save();
    const core::chat_activity::Summary left = core::chat_activity::load_all().value("naomi");
    const QString in_french = core::chat_preview::shown_text(left);
    server.set_locale(previous);
    const QString in_english = core::chat_preview::shown_text(left);
    server.remove_translation(french);
    EXPECT_EQ(in_french, "Café ou thé ?");
    EXPECT_EQ(in_english, "Coffee or tea?");
    EXPECT_EQ(left.last_text, "Coffee or tea?") << "the script's own text, not the French of the moment";
}

// The badge means a line the player has not read is waiting: a chat that stops
// at the player's choices has none, at the next start either; one left before
// its next line came has one, and so has one whose held line is let through.
TEST_F(ConversationControllerTest, OnlyAChatWithAnUnreadLineKeepsItsBadge) {
    const QString script = write_script("coffee", COFFEE);
    open("rachel", script);
    ASSERT_EQ(view.panel(), 2);
    open("cathryn", script, [this](ConversationController&) { view.filled = true; });
    ASSERT_EQ(view.panel(), ADVANCE);
    close();
    // What the next start reads.
    const QHash<QString, core::chat_activity::Summary> read = core::chat_activity::load_all();
    EXPECT_FALSE(read.value("rachel").has_new);
    EXPECT_TRUE(read.value("cathryn").has_new);
    EXPECT_EQ(read.value("cathryn").new_count, 2) << "the lines up to the choice, for the lock screen";
    EXPECT_EQ(read.value("rachel").new_count, -1);

    // A line held back for another chat's marker is one to read once the
    // marker is there, though the player left the chat long before.
    open("naomi", write_script("held", "Naomi: Ask Polly first. [block-until=polly.asked]\nNaomi: She did!\n"));
    close();
    const QList<QJsonObject> naomi{QJsonObject{{"name", "naomi"}}};
    EXPECT_FALSE(core::chat_activity::shown_summaries(naomi).value("naomi").has_new);
    ChatData polly;
    polly.chat_name = "polly";
    polly.set_history_marker("asked");
    ASSERT_TRUE(polly.save_to_file());
    EXPECT_TRUE(core::chat_activity::shown_summaries(naomi).value("naomi").has_new);
}
