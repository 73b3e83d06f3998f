/*
 * Converts typed text to integers, Brazilian-notation floats, dates and date-times. Each function
 * first matches the whole text against a regular expression, then lets Qt parse a normalized form,
 * and throws ConversionError quoting the text on any failure. toDate and toDateTime share
 * parseDate, which returns whatever follows the date. toDate demands that this remainder be blank,
 * while toDateTime reads it as a time.
 */
#include "common/conversion.h"

#include <QRegularExpression>
#include <limits>

namespace brasalis::common {

namespace {

[[noreturn]] void fail(const char* pattern, const QString& text) {
    throw ConversionError(QString::fromLatin1(pattern).arg(text));
}

// Parses the date part; the time part, if any, is what follows it.
bool parseDate(const QString& text, QDate& date, QString& rest) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4}|\\d{2})(?!\\d)(.*)$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return false;
    int year = m.captured(3).toInt();
    // Two-digit years pivot at 50, so "49" is 2049 and "50" is 1950.
    if (m.captured(3).size() == 2) year += year < 50 ? 2000 : 1900;
    date = QDate(year, m.captured(2).toInt(), m.captured(1).toInt());
    rest = m.captured(4);
    // QDate rejects impossible days, so 31/02/2024 fails here.
    return date.isValid();
}

} // namespace

int toInteger(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
    if (!re.match(text).hasMatch()) fail("'%1' is not a valid integer value", text);
    bool ok = false;
    // The text is read as 64-bit first, then range-checked. "2147483648" parses, but it exceeds
    // int and fails.
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        fail("'%1' is not a valid integer value", text);
    return int(value);
}

double toFloat(const QString& text) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*([+-]?)(\\d{1,3}(?:\\.\\d{3})+|\\d*)(?:,(\\d*))?(?:[eE]([+-]?\\d+))?\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    // Thousand dots are removed from the integer part, so "1.234,56" gives "1234" and "56". The
    // pattern also matches empty parts, which is why "" and "," alone are caught by the check
    // below.
    const QString integer = m.captured(2).remove(QLatin1Char('.'));
    const QString fraction = m.captured(3);
    if (!m.hasMatch() || (integer.isEmpty() && fraction.isEmpty()))
        fail("'%1' is not a valid floating point value", text);
    QString plain = m.captured(1) + (integer.isEmpty() ? QStringLiteral("0") : integer);
    if (!fraction.isEmpty()) plain += QLatin1Char('.') + fraction;
    if (m.hasCaptured(4)) plain += QLatin1Char('e') + m.captured(4);
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok) fail("'%1' is not a valid floating point value", text);
    return value;
}

QDate toDate(const QString& text) {
    QDate date;
    QString rest;
    if (!parseDate(text, date, rest) || !rest.trimmed().isEmpty()) fail("'%1' is not a valid date", text);
    return date;
}

QDateTime toDateTime(const QString& text) {
    static const QRegularExpression timeRe(QStringLiteral("^\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?\\s*$"));
    QDate date;
    QString rest;
    if (!parseDate(text, date, rest)) fail("'%1' is not a valid date", text);
    if (rest.trimmed().isEmpty()) return QDateTime(date, QTime(0, 0));
    const QRegularExpressionMatch m = timeRe.match(rest);
    const QTime time =
        m.hasMatch() ? QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()) : QTime();
    if (!time.isValid()) fail("'%1' is not a valid date", text);
    return QDateTime(date, time);
}

QString formatDate(const QDate& date) {
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace brasalis::common
