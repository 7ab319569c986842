#include <gtest/gtest.h>

#include "ui/locale/locale_date.h"

namespace {

struct DateCase {
    const char* locale;
    const char* expected;
};

// The lock and home screens name the day in the picked language, not the system's.
TEST(LocaleDate, NamesTheDayInThePickedLanguage) {
    const QDate date(2026, 12, 30);
    const DateCase cases[] = {
        {"C", "Wednesday, 30 December"}, {"", "Wednesday, 30 December"}, {"en", "Wednesday, 30 December"},
        {"fr", "mercredi 30 décembre"},  {"ja", "12月30日 水曜日"},
    };
    for (const DateCase& c : cases)
        EXPECT_EQ(ui::locale_date::weekday_and_day(date, QString::fromUtf8(c.locale)), QString::fromUtf8(c.expected))
            << c.locale;
}

}  // namespace
