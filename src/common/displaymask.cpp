/*
 * Formats a double through a display mask. Up to three ';'-separated sections serve positive,
 * negative and zero values. In a section, '0' and '#' are digit placeholders, '.' marks the
 * decimal point, ',' asks for thousand grouping, E+ or E- starts an exponent, and quotes enclose
 * literals. The chosen section is scanned once into a Section, and the value is rounded to the
 * places it offers. Writer then walks the section text again, laying digits onto placeholders with
 * ',' as decimal and '.' as thousand separator. Masks that cannot hold the value fall back to
 * formatFloat.
 */
#include "common/displaymask.h"

#include "common/decimal.h"

#include <QStringList>
#include <cmath>

namespace brasalis::common {

namespace {

const QChar DecimalSeparator = QLatin1Char(',');
const QChar ThousandSeparator = QLatin1Char('.');

bool isQuote(QChar c) {
    return c == QLatin1Char('\'') || c == QLatin1Char('"');
}

bool isExponentAt(const QString& s, qsizetype i) {
    const QChar c = s.at(i);
    return (c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < s.size() &&
           (s.at(i + 1) == QLatin1Char('+') || s.at(i + 1) == QLatin1Char('-'));
}

// Index just past the closing quote of the literal opening at i (or the end of the text).
qsizetype skipQuoted(const QString& s, qsizetype i) {
    const qsizetype close = s.indexOf(s.at(i), i + 1);
    return close < 0 ? s.size() : close + 1;
}

QStringList splitSections(const QString& mask) {
    QStringList sections;
    qsizetype start = 0;
    for (qsizetype i = 0; i < mask.size();) {
        if (isQuote(mask.at(i))) {
            i = skipQuoted(mask, i);
        } else if (mask.at(i) == QLatin1Char(';')) {
            sections << mask.mid(start, i - start);
            start = ++i;
        } else {
            ++i;
        }
    }
    sections << mask.mid(start);
    return sections;
}

struct Section {
    QString text;
    int digitCount = 0;   // placeholders 0 and #
    int decimalIndex = 0; // placeholders before the decimal point
    int firstDigit = 0;   // integer places always shown (from the first 0 to the point)
    int lastDigit = 0;    // minus the decimal places always shown (up to the last 0)
    bool thousands = false;
    bool scientific = false;
};

Section scanSection(const QString& text) {
    Section s;
    s.text = text;
    int decimalIndex = -1;
    int firstZero = -1;
    int afterLastZero = 0;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (isQuote(c)) {
            i = skipQuoted(text, i);
            continue;
        }
        if (isExponentAt(text, i)) {
            s.scientific = true;
            // The zeros after E+ or E- set only the exponent's width, so they are not counted as
            // digit placeholders.
            i += 2;
            while (i < text.size() && text.at(i) == QLatin1Char('0'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('0')) {
            if (firstZero < 0) firstZero = s.digitCount;
            ++s.digitCount;
            afterLastZero = s.digitCount;
        } else if (c == QLatin1Char('#')) {
            ++s.digitCount;
        } else if (c == QLatin1Char('.')) {
            if (decimalIndex < 0) decimalIndex = s.digitCount;
        } else if (c == QLatin1Char(',')) {
            s.thousands = true;
        }
        ++i;
    }
    s.decimalIndex = decimalIndex < 0 ? s.digitCount : decimalIndex;
    // lastDigit is zero or negative. For "0.0#", decimalIndex 1 and afterLastZero 2 give -1, so
    // the first decimal always shows and the second only when it has a digit.
    s.lastDigit = std::min(0, s.decimalIndex - afterLastZero);
    // For "#,##0.00", firstDigit is 1: only the last integer place must show a zero, so 0.5 prints
    // as 0,50.
    s.firstDigit = firstZero < 0 ? 0 : std::max(0, s.decimalIndex - firstZero);
    return s;
}

DecimalDigits roundedFor(const Section& s, double value) {
    const DecimalDigits d = decimalDigits(value);
    // Scientific sections keep as many significant digits as they have placeholders, capped at the
    // 15 digits decimalDigits produces.
    if (s.scientific) return roundToSignificant(d, std::min(s.digitCount, 15), Rounding::HalfAwayFromZero);
    return roundToDecimals(d, s.digitCount - s.decimalIndex, Rounding::HalfAwayFromZero);
}

// Lays the digits of a number onto the placeholders of one section.
class Writer {
  public:
    Writer(const Section& s, const DecimalDigits& d) : s_(s), d_(d) {
        if (s.scientific) {
            place_ = s.decimalIndex;
            delta_ = 0;
            // In scientific form the integer placeholders take the leading digits and the exponent
            // makes up the rest. 1234.5 with "0.00E+00" rounds to "123", exponent 4 − 1 = 3, and
            // prints 1,23E+03.
            exponent_ = d.isZero() ? 0 : d.exponent - s.decimalIndex;
        } else {
            // With "0.00" and 123.4, place_ is 3 and delta_ is 2, so the single integer
            // placeholder writes all three integer digits and the output is 123,40.
            place_ = std::max(d.exponent, s.decimalIndex);
            delta_ = d.exponent - s.decimalIndex;
        }
    }

    QString write() {
        const QString& t = s_.text;
        for (qsizetype i = 0; i < t.size();) {
            const QChar c = t.at(i);
            if (isQuote(c)) {
                const qsizetype end = skipQuoted(t, i);
                // A literal is copied without its quotes. An unclosed one copies everything after
                // the opening quote.
                const bool closed = t.at(end - 1) == c && end - 1 > i;
                out_ += t.mid(i + 1, end - i - (closed ? 2 : 1));
                i = end;
            } else if (isExponentAt(t, i)) {
                i = writeExponent(i);
            } else {
                if (c == QLatin1Char('0') || c == QLatin1Char('#'))
                    putPlaceholder();
                else if (c != QLatin1Char('.') && c != QLatin1Char(','))
                    out_ += c;
                ++i;
            }
        }
        return out_;
    }

  private:
    QChar nextDigit() { return next_ < d_.digits.size() ? d_.digits.at(next_++) : QLatin1Char('0'); }

    void putDigit(QChar digit) {
        if (place_ == 0) out_ += DecimalSeparator;
        out_ += digit;
        --place_;
        // A thousand separator follows each digit that leaves a positive multiple of three integer
        // places, so 1234567 prints as 1.234.567.
        if (s_.thousands && place_ > 0 && place_ % 3 == 0) out_ += ThousandSeparator;
    }

    void putPlaceholder() {
        if (delta_ < 0) {
            // A place in front of the number's first digit: a zero if required, else nothing.
            ++delta_;
            if (place_ <= s_.firstDigit)
                putDigit(QLatin1Char('0'));
            else
                --place_;
            return;
        }
        // The first placeholder takes every integer digit the mask has no room for.
        for (; delta_ > 0; --delta_)
            putDigit(nextDigit());
        if (place_ <= 0 && next_ >= d_.digits.size() && place_ <= s_.lastDigit)
            return; // optional decimal place with nothing left to show
        putDigit(nextDigit());
    }

    qsizetype writeExponent(qsizetype i) {
        const QString& t = s_.text;
        out_ += t.at(i);
        const bool alwaysSign = t.at(i + 1) == QLatin1Char('+');
        i += 2;
        int width = 0;
        while (i < t.size() && t.at(i) == QLatin1Char('0')) {
            ++width;
            ++i;
        }
        if (exponent_ < 0)
            out_ += QLatin1Char('-');
        else if (alwaysSign)
            out_ += QLatin1Char('+');
        // The exponent is padded to the mask's zero count, at most 4. 1234 with "0E+0" prints
        // 1E+3, and with "0E+000" prints 1E+003.
        out_ += QString::number(std::abs(exponent_)).rightJustified(std::min(width, 4), QLatin1Char('0'));
        return i;
    }

    const Section& s_;
    const DecimalDigits& d_;
    qsizetype next_ = 0;
    int place_ = 0; // integer places still to write; 0 at the decimal point, negative after it
    int delta_ = 0; // integer digits of the number minus integer placeholders of the mask
    int exponent_ = 0;
    QString out_;
};

} // namespace

QString formatFloat(double value) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    const DecimalDigits d = decimalDigits(value);
    if (d.isZero()) return QStringLiteral("0");
    QString out = d.negative ? QStringLiteral("-") : QString();
    const int n = int(d.digits.size());
    // E notation is used for values of at least 10^15 or below 10^-5. 0.000012 (exponent -4)
    // prints 0,000012, while 0.0000012 prints 1,2E-6.
    if (d.exponent > 15 || d.exponent < -4) {
        out += d.digits.at(0);
        if (n > 1) out += DecimalSeparator + d.digits.mid(1);
        out += QLatin1Char('E') + QString::number(d.exponent - 1);
    } else if (d.exponent <= 0) {
        out +=
            QLatin1Char('0') + QString(DecimalSeparator) + QString(-d.exponent, QLatin1Char('0')) + d.digits;
    } else {
        // Padding restores integer zeros that were stripped as trailing, so 1500 (digits "15",
        // exponent 4) prints 1500.
        out += d.digits.left(d.exponent).leftJustified(d.exponent, QLatin1Char('0'));
        if (n > d.exponent) out += DecimalSeparator + d.digits.mid(d.exponent);
    }
    return out;
}

QString formatDisplayMask(const QString& mask, double value) {
    if (mask.isEmpty()) return formatFloat(value);
    if (!std::isfinite(value)) return formatFloat(value);

    const QStringList sections = splitSections(mask);
    auto usable = [&](int i) { return i < sections.size() && !sections.at(i).isEmpty(); };
    int index = 0;
    // A negative value uses the second section only when it exists and is non-empty; otherwise it
    // uses the first, with a '-' added at the end.
    if (value < 0 && usable(1))
        index = 1;
    else if (value == 0 && usable(2))
        index = 2;

    Section section = scanSection(sections.at(index));
    DecimalDigits digits = roundedFor(section, value);
    if (!section.scientific && digits.exponent > 18) return formatFloat(value);
    // A value that rounds to zero under its section, such as 0.004 with "0.00", moves to the zero
    // section when one exists.
    if (digits.isZero() && index != 2 && usable(2)) {
        index = 2;
        section = scanSection(sections.at(index));
        digits = {};
    }
    const QString body = Writer(section, digits).write();
    // Only the first section gets a minus sign added. A value rounded to zero has no sign, because
    // stripTrailingZeros clears it.
    return index == 0 && digits.negative ? QLatin1Char('-') + body : body;
}

} // namespace brasalis::common
