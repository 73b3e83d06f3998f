/*
 * Turns a double into its 15-significant-digit decimal form and rounds such digit strings, so
 * money and display code round the value the user sees and not its binary fraction. decimalDigits
 * reads the digits through std::to_chars. keepDigits does all the rounding; roundToDecimals and
 * roundToSignificant only choose how many digits it keeps. stripTrailingZeros keeps the
 * no-trailing-zero form and turns an empty result into a positive zero.
 */
#include "common/decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace brasalis::common {

namespace {

void stripTrailingZeros(DecimalDigits& d) {
    qsizetype end = d.digits.size();
    while (end > 0 && d.digits.at(end - 1) == QLatin1Char('0'))
        --end;
    d.digits.truncate(end);
    if (d.digits.isEmpty()) {
        d.exponent = 0;
        d.negative = false;
    }
}

// Keeps the first `keep` digits (keep may be zero or negative: nothing kept) and rounds.
DecimalDigits keepDigits(DecimalDigits d, qsizetype keep, Rounding rounding) {
    if (keep >= d.digits.size()) return d;
    bool up = false;
    if (keep >= 0 && rounding != Rounding::Truncate) {
        const int first = d.digits.at(keep).digitValue();
        bool restNonZero = false;
        for (qsizetype i = keep + 1; i < d.digits.size() && !restNonZero; ++i)
            restNonZero = d.digits.at(i) != QLatin1Char('0');
        // The first dropped digit decides, together with whether any later digit is non-zero.
        // Keeping two digits of "125" is a tie, but keeping two of "1251" rounds up.
        if (first > 5 || (first == 5 && restNonZero))
            up = true;
        else if (first == 5) {
            // With keep 0 no digit is kept, so a tie counts as even and half-even does not round
            // up.
            const bool lastKeptOdd = keep > 0 && d.digits.at(keep - 1).digitValue() % 2 == 1;
            up = rounding == Rounding::HalfAwayFromZero || lastKeptOdd;
        }
    }
    if (keep <= 0) {
        // Nothing is kept: the result is zero or one unit of the last kept place.
        if (!up) {
            d.digits.clear();
            stripTrailingZeros(d);
            return d;
        }
        // Rounding up with nothing kept gives a single 1 one place above the dropped digits. For
        // example, 0.05 (digits "5", exponent -1) to one decimal, half away from zero, has keep 0
        // and becomes exponent 0, which is 0.1.
        d.exponent -= keep - 1;
        d.digits = QStringLiteral("1");
        return d;
    }
    d.digits.truncate(keep);
    if (up) {
        qsizetype i = keep - 1;
        while (i >= 0 && d.digits.at(i) == QLatin1Char('9')) {
            d.digits[i] = QLatin1Char('0');
            --i;
        }
        // If every kept digit was 9, the carry adds a leading digit: "999" rounded up becomes
        // "1000" with exponent one higher, and then strips to "1".
        if (i < 0) {
            d.digits.prepend(QLatin1Char('1'));
            ++d.exponent;
        } else {
            d.digits[i] = QChar(QLatin1Char('0').unicode() + d.digits.at(i).digitValue() + 1);
        }
    }
    stripTrailingZeros(d);
    return d;
}

} // namespace

DecimalDigits decimalDigits(double value) {
    DecimalDigits d;
    if (!std::isfinite(value) || value == 0.0) return d;
    d.negative = value < 0;
    // "d.dddddddddddddde+XX": 15 significant digits, written without allocating (reports format
    // millions of numbers) and whatever the C locale.
    char text[32];
    const char* end =
        std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific, 14).ptr;
    const char* e = std::find(static_cast<const char*>(text), end, 'e');
    d.digits.reserve(15);
    d.digits += QLatin1Char(text[0]);
    d.digits += QLatin1String(text + 2, e - text - 2);
    int exponent = 0;
    const char* digits = e + 1 < end && e[1] == '+' ? e + 2 : e + 1; // from_chars takes no '+'
    std::from_chars(digits, end, exponent);
    // to_chars writes d.ddd×10^e, while the struct stores 0.dddd×10^exponent, hence the +1. For
    // example, 1.5 is "1.5e+00" and gets exponent 1.
    d.exponent = exponent + 1;
    stripTrailingZeros(d);
    return d;
}

DecimalDigits roundToDecimals(DecimalDigits value, int decimals, Rounding rounding) {
    return keepDigits(value, qsizetype(value.exponent) + decimals, rounding);
}

DecimalDigits roundToSignificant(DecimalDigits value, int significant, Rounding rounding) {
    return keepDigits(value, significant, rounding);
}

} // namespace brasalis::common
