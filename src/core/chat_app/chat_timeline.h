#pragma once

#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

// When the messages of a chat arrived, as a messenger shows it: the time at
// the end of each run of messages from one sender, a divider wherever the day
// changes, "Seen" under the player's last reply and the character's presence
// in the header. Times are seconds since the Unix epoch as the history keeps
// them (ChatHistory); an entry of an older file has none and shows none.
// Days are the calendar days of `zone`, or of the player's local time when it
// is null.
namespace core::chat_timeline {

// One shown bubble as these rules see it. `sender` tells runs apart: "player",
// "system", or the speaking character's name.
struct Item {
    QString sender;
    std::optional<qint64> time;
    bool time_skip = false;
};

// Whether a day divider stands above `item`, given the bubble shown before
// it (none at the top of the chat). A bubble with no time has none; the first
// timed bubble of a chat, or the first after bubbles without times, gets one,
// like every bubble whose day is not the day of the bubble before.
bool divider_before(const std::optional<Item>& before, const Item& item, const QTimeZone* zone = nullptr);

// Whether `after`, the bubble shown just after `item`, goes on with its run of
// messages: the same sender, neither of them a time skip, and no day divider
// between them. A group chat draws the sender's picture beside a run's last
// bubble and spaces runs apart by this rule, the one the times follow too.
bool continues_run(const Item& item, const Item& after, const QTimeZone* zone = nullptr);

// Whether `item` shows its time: it has one, is no time skip, and ends a run,
// which the bubble after it (none for the newest) does not continue: another
// sender, a time skip or a new day.
bool ends_run(const Item& item, const std::optional<Item>& after, const QTimeZone* zone = nullptr);

// "Today", "Yesterday" (translated), else the date in the locale's long format.
QString day_label(qint64 time, qint64 now, const QLocale& locale, const QTimeZone* zone = nullptr);
// The time of day in the locale's short format ("14:05", "2:05 PM").
QString time_label(qint64 time, const QLocale& locale, const QTimeZone* zone = nullptr);

// What stands under the player's last reply once the character read it:
// "Seen", with the time it was read when that is not the minute the reply was
// sent (a reply read at once needs no second time).
QString seen_label(std::optional<qint64> reply_time, std::optional<qint64> seen_time, const QLocale& locale,
                   const QTimeZone* zone = nullptr);

// The header's line under a one-to-one chat's name.
enum class Presence { TYPING, ONLINE, LAST_SEEN, NONE };
// Typing while the typing bubble shows; online while the character's lines
// keep coming by themselves; otherwise last seen at the character's last
// message, or nothing when no message of theirs has a time.
Presence presence(bool typing, bool lines_coming, std::optional<qint64> last_message_time);
// "typing...", "online", "last seen 14:05" (a date before the time when it
// is not today), or empty.
QString presence_label(Presence presence, std::optional<qint64> last_message_time, qint64 now, const QLocale& locale,
                       const QTimeZone* zone = nullptr);

// The locale the game shows its texts in, for dates and times.
QLocale game_locale();

}  // namespace core::chat_timeline
