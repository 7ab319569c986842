/*
 * Writes a date as weekday, day and month in the order the given language uses. The form without a
 * locale passes on the one the translation server holds at that moment.
 */
#include "ui/locale/locale_date.h"

#include <QLocale>

#include "platform/translation_server.h"

namespace ui::locale_date {

QString weekday_and_day(const QDate& date, const QString& locale) {
    // "C" and an empty code are the untranslated game: English names.
    const QLocale qt_locale =
        locale.isEmpty() || locale == QLatin1String("C") ? QLocale(QLocale::English) : QLocale(locale);
    // Only the language picks the pattern, so "pt_BR" takes the default one, without English's
    // comma. Korean shares the month-first order of Japanese and Chinese but has its own signs for
    // month and day.
    switch (qt_locale.language()) {
        case QLocale::Japanese:
        case QLocale::Chinese:
        case QLocale::Korean:
            return qt_locale.toString(date, qt_locale.language() == QLocale::Korean ? QStringLiteral("M월 d일 dddd")
                                                                                    : QStringLiteral("M月d日 dddd"));
        case QLocale::English:
            return qt_locale.toString(date, QStringLiteral("dddd, d MMMM"));
        default:
            return qt_locale.toString(date, QStringLiteral("dddd d MMMM"));
    }
}

QString weekday_and_day(const QDate& date) {
    return weekday_and_day(date, platform::TranslationServer::instance().locale());
}

}  // namespace ui::locale_date
