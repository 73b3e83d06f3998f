/*
 * Checks a fixed-point currency type that keeps four decimal places as a 64-bit raw count, so
 * 1.2345 is raw 12345 and fromUnits(1) is raw 10000. The tests cover conversion from double under
 * the three roundings, rounding to fewer decimals, exact arithmetic, multiplication and division
 * with a named rounding, and overflow raised as an exception.
 */
#include "common/currency.h"

#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>

using namespace brasalis::common;

namespace {

// Short names so each row of the case tables stays on one line.
constexpr Rounding Even = Rounding::HalfEven;
constexpr Rounding Away = Rounding::HalfAwayFromZero;
constexpr Rounding Cut = Rounding::Truncate;

struct FromDoubleCase {
    double value;
    Rounding rounding;
    qint64 raw;
};

TEST(Currency, FromDoubleRoundsTheValueAsWritten) {
    const FromDoubleCase cases[] = {
        {1.2345, Even, 12345},
        {1.23456, Even, 12346},
        {1.005, Even, 10050},
        {0.1 + 0.2, Even, 3000},
        {0.00005, Even, 0},
        {0.00005, Away, 1},
        {0.00005, Cut, 0},
        {0.00015, Even, 2},
        {0.00025, Even, 2},
        {0.00025, Away, 3},
        {-0.00005, Away, -1},
        {-0.00005, Even, 0},
        {-2.71828, Cut, -27182},
        {-2.71828, Away, -27183},
        {0.00004, Away, 0},
        {0, Away, 0},
        {123456789.1234, Even, 1234567891234},
    };
    for (const FromDoubleCase& c : cases)
        EXPECT_EQ(Currency::fromDouble(c.value, c.rounding).raw(), c.raw)
            << c.value << " " << int(c.rounding);
    // 1e16 times 10000 is 1e20, above the qint64 maximum of about 9.22e18, so it is out of range;
    // NaN is refused the same way.
    EXPECT_THROW(Currency::fromDouble(1e16, Even), std::out_of_range);
    EXPECT_THROW(Currency::fromDouble(std::numeric_limits<double>::quiet_NaN(), Even), std::out_of_range);
}

struct RoundCase {
    qint64 raw;
    int decimals;
    Rounding rounding;
    qint64 expected;
};

// decimals counts places to keep out of four: raw 12345 at 2 decimals is 1.23, so 12300. 12450 is
// a tie, so Even gives 12400 and Away gives 12500. At 0 decimals 25000 is 2.5, giving 20000 under
// Even and 30000 under Away.
TEST(Currency, RoundTo) {
    const RoundCase cases[] = {
        {12345, 2, Even, 12300},   {12350, 2, Even, 12400},   {12450, 2, Even, 12400},
        {12450, 2, Away, 12500},   {12450, 2, Cut, 12400},    {12499, 2, Cut, 12400},
        {-12450, 2, Away, -12500}, {-12450, 2, Even, -12400}, {-12499, 2, Cut, -12400},
        {-12451, 2, Even, -12500}, {25000, 0, Even, 20000},   {25000, 0, Away, 30000},
        {35000, 0, Even, 40000},   {12345, 4, Even, 12345},   {99995, 3, Away, 100000},
    };
    for (const RoundCase& c : cases)
        EXPECT_EQ(Currency::fromRaw(c.raw).roundTo(c.decimals, c.rounding).raw(), c.expected)
            << c.raw << " to " << c.decimals << " " << int(c.rounding);
}

// Ten additions of 0.1 give exactly 1, which a double sum would miss.
TEST(Currency, ArithmeticIsExact) {
    const Currency a = Currency::fromDouble(0.1, Even);
    const Currency b = Currency::fromDouble(0.2, Even);
    EXPECT_EQ(a + b, Currency::fromDouble(0.3, Even));
    EXPECT_EQ((b - a - a).raw(), 0);
    EXPECT_EQ((Currency::fromRaw(12345) * 3).raw(), 37035);
    EXPECT_EQ((-Currency::fromRaw(5)).raw(), -5);
    EXPECT_LT(Currency::fromRaw(-1), Currency());
    EXPECT_DOUBLE_EQ(Currency::fromRaw(12345).toDouble(), 1.2345);

    Currency total;
    for (int i = 0; i < 10; ++i)
        total += a;
    EXPECT_EQ(total, Currency::fromUnits(1));
}

struct ProductCase {
    qint64 a;
    qint64 b;
    Rounding rounding;
    qint64 expected;
};

// The raw product is scaled back by 10000, then rounded: 12345 times 10001 is 123462345, which is
// 12346.2345 and rounds to 12346. 19999 times 9999 is 199970001, 19997.0001 under Cut. 1 times
// 5000 is the tie 0.5: 0 under Even, 1 under Away.
TEST(Currency, MultiplyAndDivideWithNamedRounding) {
    const ProductCase products[] = {
        {12345, 10001, Even, 12346}, {1, 5000, Even, 0},   {1, 5000, Away, 1},
        {3, 5000, Even, 2},          {-1, 5000, Away, -1}, {12345, 10001, Cut, 12346},
        {19999, 9999, Cut, 19997},
    };
    for (const ProductCase& c : products)
        EXPECT_EQ(Currency::fromRaw(c.a).multipliedBy(Currency::fromRaw(c.b), c.rounding).raw(), c.expected)
            << c.a << " * " << c.b;

    const Currency one = Currency::fromUnits(1);
    // 10000 / 3 is 3333.33, so 3333; 20000 / 3 is 6666.67, so 6667 under Away and 6666 under Cut.
    EXPECT_EQ(one.dividedBy(3, Even).raw(), 3333);
    EXPECT_EQ((one * 2).dividedBy(3, Away).raw(), 6667);
    EXPECT_EQ((one * 2).dividedBy(3, Cut).raw(), 6666);
    EXPECT_EQ((-one * 2).dividedBy(3, Away).raw(), -6667);
    // Dividing by a Currency keeps the scale: 10 / 4 is 2.5, raw 25000.
    EXPECT_EQ(Currency::fromUnits(10).dividedBy(Currency::fromUnits(4), Even), Currency::fromRaw(25000));
    EXPECT_EQ(Currency::fromUnits(1).dividedBy(Currency::fromUnits(3), Cut).raw(), 3333);
}

// Overflow throws std::overflow_error rather than wrapping around.
TEST(Currency, OverflowIsAnError) {
    const Currency max = Currency::fromRaw(std::numeric_limits<qint64>::max());
    EXPECT_THROW(max + Currency::fromRaw(1), std::overflow_error);
    EXPECT_THROW(max * 2, std::overflow_error);
    EXPECT_THROW(max.multipliedBy(Currency::fromUnits(2), Even), std::overflow_error);
    // max times raw 10000 exceeds 64 bits before it is scaled back, yet the result fits, so the
    // product must be formed in a wider type.
    EXPECT_EQ(max.multipliedBy(Currency::fromUnits(1), Even), max); // wide intermediate product
}

} // namespace
