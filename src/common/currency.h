#pragma once
// Exact money: a 64-bit count of ten-thousandths, with the rounding named at every step that can lose a
// digit. Overflow throws std::overflow_error.
#include "common/decimal.h"

#include <QtGlobal>
#include <compare>

namespace brasalis::common {

class Currency {
  public:
    static constexpr qint64 Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromRaw(qint64 tenThousandths) { return Currency(tenThousandths); }
    static constexpr Currency fromUnits(qint64 units) { return Currency(units * Scale); }
    // The double is read to 15 significant digits first, so 0.00005 is exactly half a unit.
    // Throws std::out_of_range for values beyond the range and for NaN and infinities.
    static Currency fromDouble(double value, Rounding rounding);

    constexpr qint64 raw() const { return raw_; }
    double toDouble() const;

    // decimals 0 to 4
    Currency roundTo(int decimals, Rounding rounding) const;

    Currency operator+(Currency other) const;
    Currency operator-(Currency other) const;
    Currency operator-() const;
    Currency& operator+=(Currency other) { return *this = *this + other; }
    Currency& operator-=(Currency other) { return *this = *this - other; }
    Currency operator*(qint64 factor) const;

    Currency multipliedBy(Currency other, Rounding rounding) const;
    Currency dividedBy(qint64 divisor, Rounding rounding) const;
    Currency dividedBy(Currency divisor, Rounding rounding) const;

    constexpr auto operator<=>(const Currency&) const = default;

  private:
    constexpr explicit Currency(qint64 raw) : raw_(raw) {}
    qint64 raw_ = 0;
};

} // namespace brasalis::common
