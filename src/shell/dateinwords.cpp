/*
 * Writes a date out as weekday, day, month and year in Brazilian Portuguese words.
 */
#include "shell/dateinwords.h"

#include <QLocale>

namespace brasalis::shell {

QString dateInWords(const QDate& date) {
    const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    QString weekday = locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
    // Only the first letter is raised, so "segunda-feira" becomes "Segunda-feira". The month stays
    // as the locale writes it.
    if (!weekday.isEmpty()) weekday[0] = weekday[0].toUpper();
    // The day always has two digits, and the year is zero-padded to four: year 987 gives "0987".
    return QStringLiteral("%1, %2 de %3 de %4")
        .arg(weekday, date.toString(QStringLiteral("dd")),
             locale.monthName(date.month(), QLocale::LongFormat),
             QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0')));
}

} // namespace brasalis::shell
