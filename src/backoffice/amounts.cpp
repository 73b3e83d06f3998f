/*
 * Converts stored numbers and products of amounts into Currency values at cents, half away from
 * zero. product, percentOf and rateOf multiply raw values in 128-bit integers and divide once,
 * through centsOf, so no intermediate product overflows or is rounded twice.
 */
#include "backoffice/amounts.h"

#include "common/decimal.h"

#include <QString>

namespace brasalis::backoffice {

using common::Currency;
using common::Rounding;

namespace {

using Wide = __int128;

// numerator / denominator, half away from zero.
Wide divideHalfAway(Wide numerator, Wide denominator) {
    // Moving the sign to the numerator keeps the denominator positive for the comparison below.
    if (denominator < 0) numerator = -numerator, denominator = -denominator;
    const Wide q = numerator / denominator, r = numerator % denominator;
    const Wide twice = 2 * (r < 0 ? -r : r);
    // Below half a step stays with the truncated quotient, half or more moves away from zero: 7/2
    // gives q 3, r 1, twice 2, so 4, and -7/2 gives -4.
    if (twice < denominator) return q;
    return numerator < 0 ? q - 1 : q + 1;
}

// Cents from an exact fraction, as the statements write amounts: two decimals, half away from zero.
Currency centsOf(Wide numerator, Wide denominator) {
    // A zero denominator, as from rateOf with a zero whole, gives zero instead of dividing.
    if (denominator == 0) return {};
    // The rounded quotient counts cents, and times 100 it is the raw value fromRaw takes.
    return Currency::fromRaw(qint64(divideHalfAway(numerator, denominator) * 100));
}

} // namespace

Currency exact(const QVariant& value) {
    return value.isNull() ? Currency() : Currency::fromDouble(value.toDouble(), Rounding::HalfAwayFromZero);
}

Currency cents(const QVariant& value) {
    if (value.isNull()) return {};
    const common::DecimalDigits d =
        common::roundToDecimals(common::decimalDigits(value.toDouble()), 2, Rounding::HalfAwayFromZero);
    if (d.isZero()) return {};
    const QString text = QString(d.negative ? "-0." : "0.") + d.digits + 'e' + QString::number(d.exponent);
    return Currency::fromDouble(text.toDouble(), Rounding::HalfAwayFromZero);
}

Currency cents(Currency value) {
    return value.roundTo(2, Rounding::HalfAwayFromZero);
}

Currency product(Currency a, Currency b) {
    // Dividing by Scale squared over 100 leaves the product in cents: 2.50 times 3 gives 750.
    return centsOf(Wide(a.raw()) * b.raw(), Wide(Currency::Scale) * Currency::Scale / 100);
}

Currency percentOf(Currency rate, Currency base) {
    return centsOf(Wide(rate.raw()) * base.raw(), Wide(Currency::Scale) * Currency::Scale);
}

Currency rateOf(Currency part, Currency whole) {
    return centsOf(Wide(part.raw()) * 100 * 100, whole.raw());
}

QVariant amount(Currency value) {
    return value.toDouble();
}

} // namespace brasalis::backoffice
