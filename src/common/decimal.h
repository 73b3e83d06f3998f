#pragma once
// Decimal digits of a double, so that formatting and money conversion round the value the user sees
// (1.005 is 1.005, not 1.00499999999999989...).
#include <QString>

namespace brasalis::common {

enum class Rounding { HalfEven, HalfAwayFromZero, Truncate };

// value = (negative ? -1 : 1) * 0.d1d2d3... * 10^exponent; no trailing zeros in digits; zero has no digits.
struct DecimalDigits {
    bool negative = false;
    QString digits;
    int exponent = 0;

    bool isZero() const { return digits.isEmpty(); }
};

// The value to 15 significant digits (what a double reliably holds), rounded half to even by the C library.
// A non-finite value gives zero.
DecimalDigits decimalDigits(double value);

// Rounds to the given number of places after the decimal point.
DecimalDigits roundToDecimals(DecimalDigits value, int decimals, Rounding rounding);

// Rounds to the given number of significant digits.
DecimalDigits roundToSignificant(DecimalDigits value, int significant, Rounding rounding);

} // namespace brasalis::common
