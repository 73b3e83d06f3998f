/*
 * Checks a number formatter driven by a text mask such as "###,##0.00" that prints with a decimal
 * comma and dot grouping, and a general float formatter that an empty mask falls back to. Each
 * parameterised case gives one mask and one value and compares the whole output string.
 */
#include "common/displaymask.h"
#include "support/printers.h"

#include <gtest/gtest.h>
#include <limits>

using brasalis::common::formatDisplayMask;
using brasalis::common::formatFloat;

namespace {

// One row of a parameterised suite: the mask, the value and the exact expected text.
struct MaskCase {
    const char* mask;
    double value;
    const char* expected;
};

class DisplayMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(DisplayMask, Formats) {
    // '0' forces a digit and '#' drops it, so "###,###" prints 0 as "" while "000000" pads 42 to
    // "000042". Extra digits are never cut: 1234567 under "000000" prints whole. Rounding can add
    // a group, as 999999.999 under "###,##0.00" gives "1.000.000,00".
    const MaskCase& c = GetParam();
    EXPECT_EQ(formatDisplayMask(QString::fromUtf8(c.mask), c.value), QString::fromUtf8(c.expected))
        << "mask " << c.mask << " value " << c.value;
}

// The masks the system's columns and printed documents use.
INSTANTIATE_TEST_SUITE_P(
    SystemMasks, DisplayMask,
    ::testing::Values(
        MaskCase{"###,###,##0.00", 1234567.891, "1.234.567,89"}, MaskCase{"###,###,##0.00", 0, "0,00"},
        MaskCase{"###,###,##0.00", 0.5, "0,50"}, MaskCase{"###,###,##0.00", -1234.5, "-1.234,50"},
        MaskCase{"###,##0.00", 1234.5, "1.234,50"}, MaskCase{"###,##0.00", 999999.999, "1.000.000,00"},
        MaskCase{"##0.00", 250.456, "250,46"}, MaskCase{"##0.00", 1234.5, "1234,50"},
        MaskCase{"#00.00", 5, "05,00"}, MaskCase{"0.00", 3.14159, "3,14"}, MaskCase{"0", 2.5, "3"},
        MaskCase{"0", -2.5, "-3"}, MaskCase{"0", 0.4, "0"}, MaskCase{"###,#0.00", 12345.6, "12.345,60"},
        MaskCase{"###,#0.00", 0.07, "0,07"}, MaskCase{"###,##0.00 Kg/m3", 1234.5, "1.234,50 Kg/m3"},
        MaskCase{"##0.00 Kg/m3", 250.456, "250,46 Kg/m3"}, MaskCase{"0.00 Kg/m3", 0, "0,00 Kg/m3"},
        MaskCase{"#0.00 %", 5, "5,00 %"}, MaskCase{"#,##0.00 m3", 1234567.8, "1.234.567,80 m3"},
        MaskCase{"#,###,##0.00", 1234567.8, "1.234.567,80"},
        MaskCase{"##,###,##0.00", 12345678.9, "12.345.678,90"}, MaskCase{"#####0.00", 1234.5, "1234,50"},
        MaskCase{"###,###", 1234567, "1.234.567"}, MaskCase{"###,###", 999.6, "1.000"},
        MaskCase{"###,###", 0, ""}, MaskCase{"####", 42.4, "42"}, MaskCase{"####", 0, ""},
        MaskCase{"000000", 42, "000042"}, MaskCase{"000000", 1234567, "1234567"},
        MaskCase{"000000000000.00", 1234567.89, "000001234567,89"},
        MaskCase{"##,##0.00", 12345.678, "12.345,68"}));

// Trailing '#' are optional decimals, and the ',' after the point still turns grouping on.
INSTANTIATE_TEST_SUITE_P(OptionalDecimals, DisplayMask,
                         ::testing::Values(MaskCase{"0.00#,##", 1234.5, "1.234,50"},
                                           MaskCase{"0.00#,##", 1.23456, "1,23456"},
                                           MaskCase{"0.00#,##", 1.234567, "1,23457"},
                                           MaskCase{"0.00#,##", 1.2345, "1,2345"},
                                           MaskCase{"0.00#,##", 0.1, "0,10"}, MaskCase{"0.##", 1, "1"},
                                           MaskCase{"0.##", 0.05, "0,05"}, MaskCase{"#.##", 0.5, ",5"},
                                           MaskCase{"0.#0", 1.5, "1,50"}));

// Decimal rounding of what the value shows, half away from zero; a zero result never has a sign.
INSTANTIATE_TEST_SUITE_P(
    Rounding, DisplayMask,
    ::testing::Values(MaskCase{"0.00", 1.005, "1,01"}, MaskCase{"0.00", 2.675, "2,68"},
                      MaskCase{"0.00", 1.0049, "1,00"}, MaskCase{"0.00", -0.005, "-0,01"},
                      MaskCase{"0.00", -0.004, "0,00"}, MaskCase{"0.00", 0.1 + 0.2, "0,30"},
                      MaskCase{"#,##0.00", 9.995, "10,00"}, MaskCase{"000,000", 5, "000.005"}));

// Quoted text is copied as written, '#' and ';' included, and a minus goes before the literal, as
// in "-R$ 5,00". Sections are positive;negative;zero. The zero section is used when the value
// rounds to zero under the first one, so 0.001 prints "zero". An empty negative section falls back
// to the first section with a minus sign.
INSTANTIATE_TEST_SUITE_P(
    LiteralsAndSections, DisplayMask,
    ::testing::Values(MaskCase{"'R$ '#,##0.00", 1234.5, "R$ 1.234,50"}, MaskCase{"'R$ '0.00", -5, "-R$ 5,00"},
                      MaskCase{"\"total: \"0", 7, "total: 7"}, MaskCase{"0 '#0.0;x'", 5, "5 #0.0;x"},
                      MaskCase{"0.00;(0.00);'zero'", 5, "5,00"}, MaskCase{"0.00;(0.00);'zero'", -5, "(5,00)"},
                      MaskCase{"0.00;(0.00);'zero'", 0, "zero"},
                      MaskCase{"0.00;(0.00);'zero'", 0.001, "zero"}, MaskCase{"0.00;;zero", -1, "-1,00"},
                      MaskCase{"0.00E+00", 1234.5, "1,23E+03"}, MaskCase{"0.00E-00", 0.00012345, "1,23E-04"},
                      MaskCase{"0.0E-0", 1234, "1,2E3"}));

// One value and the text both the general formatter and the empty mask must print for it.
struct GeneralCase {
    double value;
    const char* expected;
};

// Up to 15 significant digits are shown, so 1/3 prints fifteen 3s and 123456789012345 prints
// plainly. 0.00001 prints in plain form but 0.000001 and 1e20 switch to the exponent form, and
// infinity prints "INF".
TEST(FormatFloat, GeneralFormatWithDecimalComma) {
    const GeneralCase cases[] = {
        {0, "0"},
        {1234.5, "1234,5"},
        {-2, "-2"},
        {0.1, "0,1"},
        {1.0 / 3, "0,333333333333333"},
        {0.00001, "0,00001"},
        {0.000001, "1E-6"},
        {1.5e-7, "1,5E-7"},
        {1e20, "1E20"},
        {123456789012345.0, "123456789012345"},
        {std::numeric_limits<double>::infinity(), "INF"},
    };
    // Each case is checked twice: with formatFloat directly, and through an empty mask, which must
    // give the same text.
    for (const GeneralCase& c : cases) {
        EXPECT_EQ(formatFloat(c.value), QString::fromUtf8(c.expected)) << c.value;
        EXPECT_EQ(formatDisplayMask(QString(), c.value), QString::fromUtf8(c.expected)) << c.value;
    }
}

} // namespace
