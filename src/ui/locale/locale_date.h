#pragma once

#include <QDate>
#include <QString>

// Dates as the phone shows them on its lock and home screens, in the
// language the player picked rather than the system's.
namespace ui::locale_date {

// Weekday, day and month, e.g. "Wednesday, 30 December", "mercredi 30 décembre",
// "12月30日 水曜日"; locale is a game locale code ("en", "pt_BR", "ja", "C").
QString weekday_and_day(const QDate& date, const QString& locale);

// The same in the locale the game runs with now.
QString weekday_and_day(const QDate& date);

}  // namespace ui::locale_date
