#include "core/chat_app/chat_timeline.h"

#include <QDateTime>
#include <QHash>

#include "platform/translation_server.h"

namespace core::chat_timeline {

namespace {

// The player's own days come from local time, which costs far less than a
// time zone object (bubbles are decorated as they are built).
QDateTime at(qint64 time, const QTimeZone* zone) {
    return zone ? QDateTime::fromSecsSinceEpoch(time, *zone) : QDateTime::fromSecsSinceEpoch(time);
}

QDate day_of(qint64 time, const QTimeZone* zone) {
    if (zone)
        return at(time, zone).date();
    // Each bubble asks for a few days, and every local conversion consults
    // the system's zone rules anew. Local midnight and every change of the
    // offset fall on a quarter hour of the epoch, so a quarter hour is one day.
    static QHash<qint64, QDate> days;
    const qint64 quarter = time >= 0 ? time / 900 : (time - 899) / 900;
    const auto found = days.constFind(quarter);
    if (found != days.constEnd())
        return *found;
    if (days.size() >= 4096)
        days.clear();
    const QDate day = at(time, zone).date();
    days.insert(quarter, day);
    return day;
}

}  // namespace

bool divider_before(const std::optional<Item>& before, const Item& item, const QTimeZone* zone) {
    if (!item.time)
        return false;
    if (!before || !before->time)
        return true;
    return day_of(*before->time, zone) != day_of(*item.time, zone);
}

bool continues_run(const Item& item, const Item& after, const QTimeZone* zone) {
    return !item.time_skip && !after.time_skip && after.sender == item.sender && !divider_before(item, after, zone);
}

bool ends_run(const Item& item, const std::optional<Item>& after, const QTimeZone* zone) {
    if (!item.time || item.time_skip)
        return false;
    return !after || !continues_run(item, *after, zone);
}

QString day_label(qint64 time, qint64 now, const QLocale& locale, const QTimeZone* zone) {
    const QDate day = day_of(time, zone);
    const QDate today = day_of(now, zone);
    if (day == today)
        return platform::tr_ctx("Today", "chat");
    if (day == today.addDays(-1))
        return platform::tr_ctx("Yesterday", "chat");
    return locale.toString(day, QLocale::LongFormat);
}

QString time_label(qint64 time, const QLocale& locale, const QTimeZone* zone) {
    if (zone)
        return locale.toString(at(time, zone).time(), QLocale::ShortFormat);
    // Every run of a chat shows one, and formatting a time by the locale's
    // pattern costs more than finding the minute's text again.
    static QHash<std::pair<qint64, QString>, QString> made;
    std::pair<qint64, QString> key{time / 60, locale.name()};
    const auto found = made.constFind(key);
    if (found != made.constEnd())
        return *found;
    if (made.size() >= 4096)
        made.clear();
    const QString text = locale.toString(at(time, zone).time(), QLocale::ShortFormat);
    made.insert(std::move(key), text);
    return text;
}

QString seen_label(std::optional<qint64> reply_time, std::optional<qint64> seen_time, const QLocale& locale,
                   const QTimeZone* zone) {
    if (!seen_time || (reply_time && *reply_time / 60 == *seen_time / 60))
        return platform::tr_ctx("Seen", "chat");
    return platform::tr_ctx("Seen %1", "chat").arg(time_label(*seen_time, locale, zone));
}

Presence presence(bool typing, bool lines_coming, std::optional<qint64> last_message_time) {
    if (typing)
        return Presence::TYPING;
    if (lines_coming)
        return Presence::ONLINE;
    return last_message_time ? Presence::LAST_SEEN : Presence::NONE;
}

QString presence_label(Presence presence, std::optional<qint64> last_message_time, qint64 now, const QLocale& locale,
                       const QTimeZone* zone) {
    switch (presence) {
        case Presence::TYPING:
            return platform::tr_ctx("typing...", "chat");
        case Presence::ONLINE:
            return platform::tr_ctx("online", "chat");
        case Presence::LAST_SEEN: {
            QString when = time_label(*last_message_time, locale, zone);
            if (day_of(*last_message_time, zone) != day_of(now, zone))
                when = locale.toString(day_of(*last_message_time, zone), QLocale::ShortFormat) + u' ' + when;
            return platform::tr_ctx("last seen %1", "chat").arg(when);
        }
        case Presence::NONE:
            break;
    }
    return {};
}

QLocale game_locale() {
    // Asked for every bubble built; the locale changes rarely.
    static QString made_for;
    static QLocale locale;
    const QString& name = platform::TranslationServer::instance().locale();
    if (name != made_for) {
        made_for = name;
        locale = name.isEmpty() ? QLocale() : QLocale(name);
    }
    return locale;
}

}  // namespace core::chat_timeline
