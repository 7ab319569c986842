/*
 * Checks the lock screen's cards from the stored chat summaries to the words on screen. Summaries
 * and the contact list go into chat_cards(), its cards are joined with others such as missed
 * calls, and a LockScreenCards object picks what is shown and counts the rest. Separate tests
 * cover how many waiting lines a script yields and how that number is stored with a chat's badge.
 * A count of -1 stands for "number not known" throughout, and such a card still appears, but
 * without a number.
 */
#include <gtest/gtest.h>

#include "core/chat_app/chat_activity.h"
#include "core/chat_app/chat_preview.h"
#include "core/chat_app/lock_screen_cards.h"
#include "dialogue/parser.h"
#include "platform/po_catalogue.h"
#include "platform/translation_server.h"
#include "support/test_support.h"

using core::LockScreenCard;
using core::LockScreenCards;

namespace {

// Keeps the order of shown(), so comparing the result checks both the choice of cards and their
// order.
QStringList names(const LockScreenCards& cards) {
    QStringList shown;
    for (const LockScreenCard& card : cards.shown())
        shown << card.shown_name;
    return shown;
}

// The badge is always set, even for a count of -1, which gives a chat that has news but no known
// number.
core::chat_activity::Summary waiting(int count) {
    core::chat_activity::Summary summary;
    summary.has_new = true;
    summary.new_count = count;
    return summary;
}

// The time may be a null QDateTime where only the wording matters, as in the test of spoken text.
LockScreenCard call_from(const QString& name, const QDateTime& at) {
    LockScreenCard card;
    card.kind = LockScreenCard::Kind::MISSED_CALL;
    card.chat_name = name.toLower();
    card.shown_name = name;
    card.at = at;
    return card;
}

}  // namespace

// Which chats get a card, in which order, and how many are left for "+N more".
TEST(LockScreenCards, ChatsWithLinesWaitingNewestFirstFourAtMost) {
    const QDateTime noon(QDate(2026, 5, 2), QTime(12, 0), Qt::UTC);
    const auto listed_as = [](const QStringList& chats) {
        QList<QJsonObject> listed;
        for (const QString& chat : chats)
            listed << QJsonObject{{"name", chat}, {"dialogue", "asset://assets/dialogue/" + chat + ".dialogue"}};
        return listed;
    };
    // Rachel has an entry without news and Cathryn has no entry at all, which are the two ways for
    // a listed chat to end up without a card.
    QHash<QString, core::chat_activity::Summary> summaries{
        {"polly", waiting(2)},           {"naomi", waiting(-1)}, {"rachel", core::chat_activity::Summary{}},
        {"amber", waiting(1)},           {"mabel", waiting(5)},  {"lilith", waiting(3)},
        {"rosedrop-odette", waiting(4)},
    };
    struct Case {
        const char* what;
        QStringList listed;
        QList<LockScreenCard> others;
        QStringList shown;
        int more;
    };
    // In the fourth case five chats have news: four are shown and Lilith is the 1 left over. In
    // the last, three calls and two chats make five cards: Tutorial at 12:01 leads, Cathryn and
    // Rachel tie at 12:00 and keep their given order, Polly has no time and comes after them, and
    // Naomi is the 1 left over.
    const Case cases[] = {
        {"nothing waiting", {"rachel", "cathryn"}, {}, {}, 0},
        {"the contact list's order; a chat without news or without an entry has no card",
         {"naomi", "rachel", "cathryn", "polly"},
         {},
         {"Naomi", "Polly"},
         0},
        {"only listed chats count, whatever the previews file holds", {"amber"}, {}, {"Amber"}, 0},
        {"four, and the rest counted",
         {"polly", "naomi", "amber", "mabel", "lilith"},
         {},
         {"Polly", "Naomi", "Amber", "Mabel"},
         1},
        {"cards that know their time go first, newest first; ties keep their order",
         {"polly", "naomi"},
         {call_from("Cathryn", noon), call_from("Tutorial", noon.addSecs(60)), call_from("Rachel", noon)},
         {"Tutorial", "Cathryn", "Rachel", "Polly"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<LockScreenCard> all = c.others;
        // The chat cards are appended after the others, so a timed card that leads does so in the
        // first place by its position; the calls' own order is what the sorting has to change.
        all << LockScreenCards::chat_cards(listed_as(c.listed), summaries);
        const LockScreenCards cards(all);
        EXPECT_EQ(names(cards), c.shown);
        EXPECT_EQ(cards.more(), c.more);
        EXPECT_EQ(cards.isEmpty(), c.shown.isEmpty());
    }
    const QList<LockScreenCard> polly = LockScreenCards::chat_cards(listed_as({"polly"}), summaries);
    ASSERT_EQ(polly.size(), 1);
    EXPECT_EQ(polly[0].chat_name, "polly");
    EXPECT_EQ(polly[0].dialogue_path, "asset://assets/dialogue/polly.dialogue") << "what a tap opens";
    EXPECT_EQ(polly[0].count, 2);
}

// What a card says, with a number only where the save has one, and in the
// player's language, names included.
TEST(LockScreenCards, WordingAndTranslation) {
    LockScreenCard card;
    card.shown_name = "Polly";
    // Both -1 and 0 give the wording without a number, and 1 has a singular form of its own.
    const std::pair<int, const char*> counts[] = {{-1, "New messages"},
                                                  {0, "New messages"},
                                                  {1, "1 new message"},
                                                  {2, "2 new messages"},
                                                  {12, "12 new messages"}};
    for (const auto& [count, caption] : counts) {
        card.count = count;
        EXPECT_EQ(LockScreenCards::caption(card), caption) << count;
    }
    card.count = 2;
    EXPECT_EQ(LockScreenCards::spoken(card), "Polly: 2 new messages");
    EXPECT_EQ(LockScreenCards::spoken(call_from("Naomi", {})), "Missed call from Naomi");
    EXPECT_EQ(LockScreenCards::more_text(0), "");
    EXPECT_EQ(LockScreenCards::more_text(3), "+3 more");

    platform::TranslationServer& server = platform::TranslationServer::instance();
    const auto japanese = platform::PoCatalogue::parse(
        "msgid \"\"\nmsgstr \"Language: ja\\n\"\n\n"
        "msgctxt \"lock screen\"\nmsgid \"%1 new messages\"\nmsgstr \"新着メッセージ %1 件\"\n\n"
        "msgctxt \"characters\"\nmsgid \"Polly\"\nmsgstr \"ポリー\"\n");
    ASSERT_NE(japanese, nullptr);
    // The translation server is a shared instance, so its locale is remembered here and put back
    // below for the tests that follow.
    const QString previous = server.locale();
    server.add_translation(japanese);
    server.set_locale("ja");
    const QList<LockScreenCard> cards =
        LockScreenCards::chat_cards({QJsonObject{{"name", "polly"}}}, {{"polly", waiting(3)}});
    // The caption is worded when asked for, so it must be taken while the locale is still
    // Japanese. The size is asserted only later, hence the guard against an empty list.
    const QString caption = cards.isEmpty() ? QString() : LockScreenCards::caption(cards[0]);
    // The clean-up comes before the ASSERT below, because a failing ASSERT leaves the function at
    // once and would otherwise leave the Japanese locale set.
    server.set_locale(previous);
    server.remove_translation(japanese);
    ASSERT_EQ(cards.size(), 1);
    // The name is still Japanese after the locale was put back, as it was stored in the card when
    // the card was built.
    EXPECT_EQ(cards[0].shown_name, "ポリー");
    EXPECT_EQ(caption, "新着メッセージ 3 件");
}

// The number of lines that wait is counted in the script, up to whatever the
// script decides only as it plays.
TEST(LockScreenCards, WaitingLinesStopAtWhatTheScriptDecides) {
    // The write between "Two." and "Three?" neither counts nor stops the count. The choice after
    // "Three?" does stop it, so "After." is never reached.
    const QString plain =
        "Rachel: One. [id=one]\n"
        "Rachel: Two. [id=two]\n"
        "do write(\"x\", 1)\n"
        "Rachel: Three? [id=three]\n"
        "- Yes.\n"
        "- No.\n"
        "Rachel: After.\n";
    // The goto is followed, so "Never." is passed over and "Hi." and "There." make 2. The
    // condition ends the count, even though "Surely." would come whichever way it went.
    const QString jumps =
        "Rachel: Hi.\n"
        "goto later\n"
        "section skipped\n"
        "Rachel: Never.\n"
        "section later\n"
        "Rachel: There.\n"
        "if read(\"x\"):\n"
        "    Rachel: Maybe.\n"
        "Rachel: Surely.\n";
    // The blocking line itself counts, and what follows it does not, which gives 1.
    const QString blocked = "Rachel: Ask Cathryn. [block-until=cathryn.met]\nRachel: She said yes!\n";
    struct Case {
        const QString& script;
        QString from;
        int lines;
    };
    // A bare id starts at that line and includes it, while an id with ">" starts just after it:
    // "one" gives One, Two and Three, "one>" only the last two. An id the script does not have
    // gives 0.
    const Case cases[] = {
        {plain, dialogue::NULL_LINE_ID, 3},
        {plain, "one", 3},
        {plain, "one>", 2},
        {plain, "three>", 0},
        {plain, dialogue::END_LINE_ID, 0},
        {plain, "no such id", 0},
        {jumps, dialogue::NULL_LINE_ID, 2},
        {blocked, dialogue::NULL_LINE_ID, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.left(12).toStdString() + " from " + c.from.toStdString());
        const dialogue::ScriptPtr script = dialogue::parse_script(c.script, "t.dialogue");
        EXPECT_EQ(core::chat_preview::waiting_lines(*script, c.from), c.lines);
    }
}

// The count is an additive member of the previews entry: written with the
// badge, gone with it, and absent from older files, which then show no number.
TEST(LockScreenCards, TheCountLivesAndDiesWithTheBadge) {
    test::TempUserData user;
    // Naomi has a badge but no count, Amber a count but no badge. Both must load as -1.
    user.write(core::chat_activity::FILE_NAME,
               R"({"naomi": {"new": true, "last_text": "hi"}, "amber": {"new": false, "new_count": 3}})");
    const core::chat_activity::LastMessage hi{"hi", "hi", "Polly"};
    core::chat_activity::note_left("polly", hi, true, QString(), 2);
    auto all = core::chat_activity::load_all();
    EXPECT_EQ(all.value("polly").new_count, 2);
    EXPECT_EQ(all.value("naomi").new_count, -1) << "an older build's entry";
    EXPECT_EQ(all.value("amber").new_count, -1) << "no badge, no count";
    core::chat_activity::mark_new("naomi");
    EXPECT_EQ(core::chat_activity::load_all().value("naomi").new_count, -1) << "a notification says no number";
    // Opening the chat drops the badge and its count of 2, so the badge set next starts without a
    // number.
    core::chat_activity::mark_opened("polly");
    core::chat_activity::mark_new("polly");
    EXPECT_EQ(core::chat_activity::load_all().value("polly").new_count, -1) << "the old count is not revived";
    core::chat_activity::note_left("polly", hi, true, QString(), 2);
    // The same count of 2 is passed again, but without the badge, so it must not be kept.
    core::chat_activity::note_left("polly", hi, false, QString(), 2);
    EXPECT_EQ(core::chat_activity::load_all().value("polly").new_count, -1);
}
