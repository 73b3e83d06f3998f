/*
 * Checks the conversions from text to integer, floating point, date and date-time against accepted
 * and refused inputs. Each refused input must throw ConversionError, whose what() equals its
 * message() and whose message quotes the input exactly as given.
 */
#include "common/conversion.h"
#include "support/printers.h"

#include <gtest/gtest.h>

using namespace brasalis::common;

namespace {

// Returns the error's message, or "(no error)" when nothing is thrown, so a missing throw shows as
// a text mismatch; other exception types escape and fail the test.
template <typename F> QString errorOf(F convert) {
    try {
        convert();
    } catch (const ConversionError& e) {
        EXPECT_EQ(QString::fromStdString(e.what()), e.message());
        return e.message();
    }
    return QStringLiteral("(no error)");
}

TEST(Conversion, Integers) {
    // Surrounding spaces are trimmed and a sign is accepted; the whole int range is accepted. The
    // minimum is written as -2147483647 - 1 because the literal 2147483648 does not fit in an int.
    const std::pair<const char*, int> valid[] = {
        {"0", 0},
        {"42", 42},
        {" 42 ", 42},
        {"-7", -7},
        {"+7", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
    };
    for (const auto& [text, value] : valid)
        EXPECT_EQ(toInteger(QString::fromUtf8(text)), value) << text;
    // Refused: empty text, separators, one past the int maximum, and a space between the sign and
    // the digits.
    for (const char* text : {"", "abc", "1,5", "1.000", "12a", "2147483648", "- 1"})
        EXPECT_EQ(errorOf([&] { toInteger(QString::fromUtf8(text)); }),
                  QStringLiteral("'%1' is not a valid integer value").arg(QString::fromUtf8(text)));
}

// A dot groups thousands and a comma marks decimals. A dot followed by other than three digits is
// refused, so "1.5" and "1.23" fail while "1.000" is 1000.
TEST(Conversion, FloatsInBrazilianNotation) {
    const std::pair<const char*, double> valid[] = {
        {"1.234,56", 1234.56},
        {"1234,56", 1234.56},
        {"1234", 1234},
        {"-1.234.567,8", -1234567.8},
        {",5", 0.5},
        {"0,5", 0.5},
        {" 12,5 ", 12.5},
        {"1,5E3", 1500},
        {"+3", 3},
        {"1.000", 1000},
    };
    for (const auto& [text, value] : valid)
        EXPECT_DOUBLE_EQ(toFloat(QString::fromUtf8(text)), value) << text;
    for (const char* text : {"", "abc", "1.5", "12.34,5", "1,2,3", "1.23", "-", ",", "1,5x", "1 234"})
        EXPECT_EQ(errorOf([&] { toFloat(QString::fromUtf8(text)); }),
                  QStringLiteral("'%1' is not a valid floating point value").arg(QString::fromUtf8(text)));
}

// Two-digit years 00 to 49 go to the 2000s and 50 to 99 to the 1900s, as 01/01/49 and 01/01/50
// show.
TEST(Conversion, Dates) {
    const std::pair<const char*, QDate> valid[] = {
        {"15/02/2024", QDate(2024, 2, 15)},   {"29/02/2024", QDate(2024, 2, 29)},
        {"1/2/2024", QDate(2024, 2, 1)},      {"15/02/24", QDate(2024, 2, 15)},
        {"01/01/49", QDate(2049, 1, 1)},      {"01/01/50", QDate(1950, 1, 1)},
        {"31/12/99", QDate(1999, 12, 31)},    {"01/01/00", QDate(2000, 1, 1)},
        {" 15/02/2024 ", QDate(2024, 2, 15)},
    };
    for (const auto& [text, date] : valid)
        EXPECT_EQ(toDate(QString::fromUtf8(text)), date) << text;
    for (const char* text : {"", "29/02/2023", "32/01/2024", "15/13/2024", "2024-02-15", "15/02/224", "15/02",
                             "15/02/2024 10:00", "__/__/____"})
        EXPECT_EQ(errorOf([&] { toDate(QString::fromUtf8(text)); }),
                  QStringLiteral("'%1' is not a valid date").arg(QString::fromUtf8(text)));
}

// The time is optional, the seconds too, and a one-digit hour is accepted; 24:00, an hour without
// minutes and 31/04 are refused.
TEST(Conversion, DateTimes) {
    const std::pair<const char*, QDateTime> valid[] = {
        {"15/02/2024", QDateTime(QDate(2024, 2, 15), QTime(0, 0))},
        {"15/02/2024 08:30", QDateTime(QDate(2024, 2, 15), QTime(8, 30))},
        {"15/02/2024 23:59:59", QDateTime(QDate(2024, 2, 15), QTime(23, 59, 59))},
        {"15/02/24 7:05", QDateTime(QDate(2024, 2, 15), QTime(7, 5))},
    };
    for (const auto& [text, dateTime] : valid)
        EXPECT_EQ(toDateTime(QString::fromUtf8(text)), dateTime) << text;
    for (const char* text : {"", "15/02/2024 24:00", "15/02/2024 10", "15/02/2024x", "31/04/2024 10:00"})
        EXPECT_EQ(errorOf([&] { toDateTime(QString::fromUtf8(text)); }),
                  QStringLiteral("'%1' is not a valid date").arg(QString::fromUtf8(text)));
}

} // namespace
