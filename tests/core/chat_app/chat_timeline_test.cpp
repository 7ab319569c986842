/*
 * Checks how a chat's timeline is split into days and runs of messages, and how its times are
 * worded. The tests pass small items (a sender, an optional time, a time-skip flag) straight to
 * the functions of core::chat_timeline, so no chat has to be opened. The first two walk tables of
 * neighbouring items, where the result turns on senders, time skips and the day a time falls on in
 * the given zone. The last passes the current time, locale and zone in, so its labels don't depend
 * on the machine's settings.
 */
#include <gtest/gtest.h>

#include "core/chat_app/chat_timeline.h"

using core::chat_timeline::Item;
namespace timeline = core::chat_timeline;

namespace {

// 2027-01-05 00:00 UTC; Tokyo is 9 hours ahead.
constexpr qint64 JAN_5 = 1799107200;
constexpr qint64 HOUR = 3600;
const QTimeZone UTC_ZONE = QTimeZone::utc();
const QTimeZone TOKYO_ZONE(QByteArrayLiteral("Asia/Tokyo"));
// The timeline functions take the zone by pointer, so these point at the two constants above,
// which live as long as the program.
const QTimeZone* const UTC = &UTC_ZONE;
const QTimeZone* const TOKYO = &TOKYO_ZONE;

}  // namespace

TEST(ChatTimeline, DayDividersAndRunEnds) {
    struct Case {
        const char* what;
        std::optional<Item> before;
        Item item;
        const QTimeZone* zone;
        bool divider;
    };
    // Without a time an item belongs to no known day: it gets no divider itself, but the first
    // timed item after it does.
    const Item untimed{"cathryn", std::nullopt};
    // In the Tokyo row 14:00 UTC is 23:00 on the 5th and 16:00 UTC is 01:00 on the 6th, so a
    // divider is due though the UTC date stays the same.
    const Case cases[] = {
        {"top of the chat", std::nullopt, {"cathryn", JAN_5 + 10 * HOUR}, UTC, true},
        {"same day", Item{"player", JAN_5 + 1 * HOUR}, {"cathryn", JAN_5 + 23 * HOUR}, UTC, false},
        {"past midnight", Item{"cathryn", JAN_5 - 1}, {"cathryn", JAN_5}, UTC, true},
        {"same UTC day, two Tokyo days",
         Item{"cathryn", JAN_5 + 14 * HOUR},
         {"cathryn", JAN_5 + 16 * HOUR},
         TOKYO,
         true},
        {"first timed after an older file's entries", untimed, {"cathryn", JAN_5}, UTC, true},
        {"an older file's entry", Item{"cathryn", JAN_5}, untimed, UTC, false},
        {"a time skip the same day", Item{"cathryn", JAN_5}, {"system", JAN_5 + 60, true}, UTC, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(timeline::divider_before(c.before, c.item, c.zone), c.divider);
    }

    struct RunCase {
        const char* what;
        Item item;
        std::optional<Item> after;
        // Not simply the opposite of a run going on: a time skip or an untimed item shows no time
        // even as the newest entry.
        bool shows_time;
    };
    // Hour 25 is 01:00 on the 6th, so midnight ends a run even when the sender stays the same.
    const RunCase runs[] = {
        {"newest", {"cathryn", JAN_5}, std::nullopt, true},
        {"run goes on", {"cathryn", JAN_5}, Item{"cathryn", JAN_5 + 5}, false},
        {"other sender", {"cathryn", JAN_5}, Item{"player", JAN_5 + 5}, true},
        {"other group member", {"polly", JAN_5}, Item{"mabel", JAN_5 + 5}, true},
        {"time skip after", {"cathryn", JAN_5}, Item{"system", JAN_5 + 5, true}, true},
        {"next day, same sender", {"cathryn", JAN_5 + 23 * HOUR}, Item{"cathryn", JAN_5 + 25 * HOUR}, true},
        {"a time skip itself", {"system", JAN_5, true}, std::nullopt, false},
        {"no time", untimed, std::nullopt, false},
    };
    for (const RunCase& c : runs) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(timeline::ends_run(c.item, c.after, UTC), c.shows_time);
    }
}

// A group chat's pictures and spacing follow runs even where no time shows:
// an older file's untimed lines still run together.
TEST(ChatTimeline, RunsGoOnWithTheSameSenderOnTheSameDay) {
    struct Case {
        const char* what;
        Item item;
        Item after;
        bool continues;
    };
    // Missing times are not symmetric: a timed item after an untimed one starts a new run, just
    // where the first table expects a divider, while an untimed item after a timed one carries the
    // run on. Two time skips never form a run, though their sender matches.
    const Case cases[] = {
        {"same sender", {"polly", JAN_5}, {"polly", JAN_5 + 5}, true},
        {"same sender, no times", {"polly", std::nullopt}, {"polly", std::nullopt}, true},
        {"another member", {"polly", JAN_5}, {"rachel", JAN_5 + 5}, false},
        {"the player between", {"polly", JAN_5}, {"player", JAN_5 + 5}, false},
        {"a time skip after", {"polly", JAN_5}, {"system", JAN_5 + 5, true}, false},
        {"two time skips", {"system", JAN_5, true}, {"system", JAN_5 + 5, true}, false},
        {"next day", {"polly", JAN_5 - 60}, {"polly", JAN_5 + 60}, false},
        {"first timed after untimed", {"polly", std::nullopt}, {"polly", JAN_5}, false},
        {"untimed after timed", {"polly", JAN_5}, {"polly", std::nullopt}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(timeline::continues_run(c.item, c.after, UTC), c.continues);
    }
}

TEST(ChatTimeline, LabelsFollowTheLocale) {
    const QLocale en(QLocale::English, QLocale::UnitedKingdom);
    const QLocale ja(QLocale::Japanese, QLocale::Japan);
    // 14:05 UTC on the 5th, the moment the labels below are measured from.
    const qint64 now = JAN_5 + 14 * HOUR + 5 * 60;
    EXPECT_EQ(timeline::time_label(now, en, UTC), "14:05");
    EXPECT_EQ(timeline::day_label(now - HOUR, now, en, UTC), "Today");
    EXPECT_EQ(timeline::day_label(now - 24 * HOUR, now, en, UTC), "Yesterday");
    // Three days back is past "Yesterday", so the full date is expected; taking it from QLocale
    // avoids fixing Qt's Japanese date format here.
    EXPECT_EQ(timeline::day_label(now - 72 * HOUR, now, ja, UTC), ja.toString(QDate(2027, 1, 2), QLocale::LongFormat));
    // Tokyo's 23:05 on the 5th is UTC's 14:05: "today" is the player's day.
    EXPECT_EQ(timeline::day_label(now, JAN_5 + 15 * HOUR + 30 * 60, en, TOKYO), "Yesterday");

    EXPECT_EQ(timeline::seen_label(now, now + 20, en, UTC), "Seen");
    // The time printed is the second argument, 14:05 plus three hours; a gap of 20 seconds adds
    // none.
    EXPECT_EQ(timeline::seen_label(now, now + 3 * HOUR, en, UTC), "Seen 17:05");
    EXPECT_EQ(timeline::seen_label(std::nullopt, std::nullopt, en, UTC), "Seen");

    using timeline::Presence;
    // Typing wins over online, and online over a last-seen time, which counts only when both flags
    // are false.
    EXPECT_EQ(timeline::presence(true, true, now), Presence::TYPING);
    EXPECT_EQ(timeline::presence(false, true, now), Presence::ONLINE);
    EXPECT_EQ(timeline::presence(false, false, now), Presence::LAST_SEEN);
    EXPECT_EQ(timeline::presence(false, false, std::nullopt), Presence::NONE);
    // Within the same day the clock time is enough; seen from the next day the label needs the
    // date too, day first in the UK locale.
    EXPECT_EQ(timeline::presence_label(Presence::LAST_SEEN, now, now + HOUR, en, UTC), "last seen 14:05");
    EXPECT_EQ(timeline::presence_label(Presence::LAST_SEEN, now, now + 24 * HOUR, en, UTC),
              "last seen 05/01/2027 14:05");
    EXPECT_EQ(timeline::presence_label(Presence::TYPING, now, now, en, UTC), "typing...");
    EXPECT_EQ(timeline::presence_label(Presence::NONE, std::nullopt, now, en, UTC), "");
}
