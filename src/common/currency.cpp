/*
 * Implements the fixed-point Currency arithmetic. Each operation widens the raw ten-thousandths to
 * 128 bits and computes exactly. narrow() then throws std::overflow_error when the result leaves
 * the 64-bit range. Every division goes through divide(), which resolves the remainder with the
 * requested rounding. fromDouble builds the raw value from the decimal digits of the double, not
 * from its binary value.
 */
#include "common/currency.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace brasalis::common {

namespace {

using Wide = __int128;

qint64 narrow(Wide value) {
    if (value > std::numeric_limits<qint64>::max() || value < std::numeric_limits<qint64>::min())
        throw std::overflow_error("Currency overflow");
    return qint64(value);
}

// numerator / denominator rounded as asked.
Wide divide(Wide numerator, Wide denominator, Rounding rounding) {
    if (denominator == 0) throw std::domain_error("Currency division by zero");
    const Wide quotient = numerator / denominator;
    const Wide remainder = numerator % denominator;
    if (remainder == 0 || rounding == Rounding::Truncate) return quotient;
    // Twice the remainder's magnitude is compared with the divisor. For 7/2 the remainder is 1,
    // and twice 1 equals 2, an exact half.
    const Wide twice = 2 * (remainder < 0 ? -remainder : remainder);
    const Wide absDenominator = denominator < 0 ? -denominator : denominator;
    // C++ division truncates toward zero, so stepping away from zero means -1 for a negative
    // result and +1 for a positive one.
    const Wide away = (numerator < 0) != (denominator < 0) ? quotient - 1 : quotient + 1;
    if (twice > absDenominator) return away;
    if (twice < absDenominator) return quotient;
    // On a tie, half-even steps away only from an odd quotient: 5/2 gives 2, while 7/2 (quotient
    // 3) gives 4.
    if (rounding == Rounding::HalfAwayFromZero || quotient % 2 != 0) return away;
    return quotient;
}

} // namespace

Currency Currency::fromDouble(double value, Rounding rounding) {
    const DecimalDigits d = roundToDecimals(decimalDigits(value), 4, rounding);
    if (!std::isfinite(value) || d.exponent > 15) throw std::out_of_range("Currency out of range");
    Wide raw = 0;
    // The digits are read as a whole number of ten-thousandths over exponent+4 places, padding
    // missing digits with zeros. For 12.5 (digits "125", exponent 2) this gives 125000.
    for (qsizetype i = 0; i < d.exponent + 4; ++i)
        raw = raw * 10 + (i < d.digits.size() ? d.digits.at(i).digitValue() : 0);
    if (d.negative) raw = -raw;
    if (raw > std::numeric_limits<qint64>::max() || raw < std::numeric_limits<qint64>::min())
        throw std::out_of_range("Currency out of range");
    return Currency(qint64(raw));
}

double Currency::toDouble() const {
    return double(raw_) / Scale;
}

Currency Currency::roundTo(int decimals, Rounding rounding) const {
    if (decimals < 0 || decimals > 4) throw std::invalid_argument("Currency rounds to 0 to 4 decimals");
    qint64 unit = 1;
    // unit is 10^(4-decimals) raw units. roundTo(2) on raw 12350 divides by 100, and the tie 123.5
    // goes half-even to 124, giving 12400.
    for (int i = decimals; i < 4; ++i)
        unit *= 10;
    return Currency(narrow(divide(raw_, unit, rounding) * unit));
}

Currency Currency::operator+(Currency other) const {
    return Currency(narrow(Wide(raw_) + other.raw_));
}
Currency Currency::operator-(Currency other) const {
    return Currency(narrow(Wide(raw_) - other.raw_));
}
Currency Currency::operator-() const {
    return Currency(narrow(-Wide(raw_)));
}
Currency Currency::operator*(qint64 factor) const {
    return Currency(narrow(Wide(raw_) * factor));
}

Currency Currency::multipliedBy(Currency other, Rounding rounding) const {
    // The product of two raw values carries Scale twice, so it is divided by Scale once, rounding
    // as asked.
    return Currency(narrow(divide(Wide(raw_) * other.raw_, Scale, rounding)));
}

Currency Currency::dividedBy(qint64 divisor, Rounding rounding) const {
    return Currency(narrow(divide(raw_, divisor, rounding)));
}

Currency Currency::dividedBy(Currency divisor, Rounding rounding) const {
    return Currency(narrow(divide(Wide(raw_) * Scale, divisor.raw_, rounding)));
}

} // namespace brasalis::common
