/*
 * Builds the fixed-width fields of text records and the bytes of a record file. formatField picks
 * a formatter by Prim: pad helpers for texts, FixedDecimal for decimals without a point,
 * RecordDate for dates, and digitsField for whole numbers and hundredths. digitsField throws
 * FieldOverflow instead of cutting a number that does not fit. recordBytes encodes the finished
 * lines.
 */
#include "common/record.h"

#include "common/decimal.h"
#include "common/displaymask.h"
#include "common/funcoes.h"
#include "common/textencoding.h"

#include <cmath>
#include <optional>

namespace brasalis::common {

// In all three pad helpers, a longer text is cut to its first n characters.
QString PadText(const QString& s, int n) {
    return s.size() >= n ? s.left(n) : s + QString(n - s.size(), QLatin1Char(' '));
}

QString PadZeroLeft(const QString& s, int n) {
    return s.size() >= n ? s.left(n) : QString(n - s.size(), QLatin1Char('0')) + s;
}

QString PadZeroRight(const QString& s, int n) {
    return s.size() >= n ? s.left(n) : s + QString(n - s.size(), QLatin1Char('0'));
}

QString FixedDecimal(double x, int a, int b) {
    if (x == 0.0) return QString(a + b, QLatin1Char('0'));
    // The value is rounded to five decimals and then cut to b: 3.14159265 with a=3 and b=2 gives
    // "003" + "14".
    const DecimalDigits d = roundToDecimals(decimalDigits(x), 5, Rounding::HalfAwayFromZero);
    QString integer, decimals;
    if (d.exponent > 0) {
        integer = d.digits.left(d.exponent);
        // Digits ending before the point are filled with zeros: 1200 has digits "12" and exponent
        // 4.
        integer += QString(std::max<qsizetype>(0, d.exponent - d.digits.size()), QLatin1Char('0'));
        decimals = d.digits.mid(d.exponent);
    } else {
        integer = QStringLiteral("0");
        // 0.05 has digits "5" and exponent -1, so the decimals are "05".
        decimals = QString(-d.exponent, QLatin1Char('0')) + d.digits;
    }
    if (d.isZero()) integer = QStringLiteral("0"), decimals.clear();
    if (d.negative && !d.isZero()) integer.prepend(QLatin1Char('-'));
    return PadZeroLeft(integer, a) + PadZeroRight(decimals.left(b), b);
}

QString RecordDate(const QDate& date) {
    // A year of more than four digits would lengthen the record.
    const bool fits = date.isValid() && date.year() >= 1 && date.year() <= 9999;
    return fits ? date.toString(QStringLiteral("ddMMyyyy")) : QString(8, QLatin1Char('0'));
}

namespace {

// The value in whole hundredths, halves to even, from the digits the value shows (1.005 is 1.005);
// nothing for a value no field holds (more than 18 digits, infinite, not a number).
std::optional<qint64> hundredths(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const DecimalDigits d = roundToDecimals(decimalDigits(value), 2, Rounding::HalfEven);
    if (d.isZero()) return 0;
    // exponent + 2 is the number of digits in the hundredths, and 18 digits always fit a qint64.
    if (d.exponent + 2 > 18) return std::nullopt;
    qint64 result = 0;
    for (QChar c : d.digits)
        result = result * 10 + c.digitValue();
    // 1200 has digits "12", exponent 4 and shift 4, giving 120000. 12.345 rounds half to even to
    // 1234.
    for (int shift = d.exponent + 2 - int(d.digits.size()); shift > 0; --shift)
        result *= 10;
    return d.negative ? -result : result;
}

// A whole number as stored: a text or a fraction is not one.
std::optional<qint64> wholeNumber(const QVariant& value) {
    // A double must be whole and below 9e18 in size. Anything else is read from its trimmed text,
    // so "1.0" fails.
    if (value.isNull()) return 0;
    bool ok = false;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double x = value.toDouble();
        if (!std::isfinite(x) || x != std::trunc(x) || std::fabs(x) >= 9.0e18) return std::nullopt;
        return qint64(x);
    }
    const qint64 n = value.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// How a message names an amount: as the windows show it, or in words when it is no number.
QString shownAmount(double value) {
    if (std::isnan(value)) return QStringLiteral("indefinido (NaN)");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("infinito") : QStringLiteral("-infinito");
    return formatDisplayMask(QStringLiteral("###,###,##0.00"), value);
}

QString digitsField(std::optional<qint64> number, int width, const QString& shown) {
    const QString digits = number ? QString::number(*number) : QString();
    // 42 in width 5 gives "00042". A negative number or one too wide throws, naming the amount as
    // the user sees it.
    if (!number || *number < 0 || digits.size() > width) throw FieldOverflow{shown};
    return digits.rightJustified(width, QLatin1Char('0'));
}

} // namespace

QByteArray recordBytes(const QStringList& lines, TextEncoding encoding) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += encodeText(line, encoding) + "\r\n";
    return bytes;
}

QString formatField(Prim prim, int width, int intDigits, int decDigits, const QVariant& value,
                    const QString& mask) {
    switch (prim) {
    case Prim::Text:
        return PadText(blankControls(value.toString()), width);
    case Prim::ZeroLeft:
        return PadZeroLeft(blankControls(value.toString()), width);
    case Prim::ZeroRight:
        return PadZeroRight(blankControls(value.toString()), width);
    case Prim::Decimal:
        // The width comes from intDigits plus decDigits here; Literal and Masked ignore width.
        return FixedDecimal(value.toDouble(), intDigits, decDigits);
    case Prim::Date:
        return RecordDate(value.toDate());
    case Prim::Whole:
        return digitsField(wholeNumber(value), width, blankControls(value.toString()));
    case Prim::Hundredths:
        return digitsField(hundredths(value.toDouble()), width, shownAmount(value.toDouble()));
    case Prim::Padded:
        return CompletaBrancos(value.toString(), width);
    case Prim::Literal:
        return value.toString();
    case Prim::Masked:
        return FormataAlinhado(mask, value.toDouble());
    case Prim::Blank:
        return QString(width, QLatin1Char(' '));
    }
    return PadText({}, width);
}

} // namespace brasalis::common
