// The primitives every interchange field goes through, the invoice key and the derived texts.
#include "nfe/formatting.h"
#include "nfe/layouts.h"
#include "nfe/record.h"

#include <gtest/gtest.h>
#include <limits>

namespace brasalis::nfe {
namespace {

// PadText fills with blanks on the right, PadZeroLeft with zeros on the left and PadZeroRight with
// zeros on the right. An input longer than the width keeps its leftmost characters, as "123456" at
// width 4 gives "1234".
TEST(NfeFormatting, PaddingCutsOrFillsToTheWidth) {
    struct Case {
        QString (*pad)(const QString&, int);
        const char* input;
        int width;
        const char* expected;
    } cases[] = {
        {PadText, "ABC", 5, "ABC  "},
        {PadText, "ABCDEF", 4, "ABCD"},
        {PadText, "", 3, "   "},
        {PadZeroLeft, "12", 5, "00012"},
        {PadZeroLeft, "123456", 4, "1234"},
        {PadZeroLeft, "0", 3, "000"},
        {PadZeroRight, "0100", 8, "01000000"},
        {PadZeroRight, "123", 2, "12"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.pad(QString::fromUtf8(c.input), c.width), QString::fromUtf8(c.expected)) << c.input;
}

// Whatever a field is given, it fills exactly its width: control characters of a text are blanks, a
// date the eight digits cannot hold is zeros, a value that is no number is zero.
TEST(NfeFormatting, EveryFieldKeepsItsWidthWhateverItHolds) {
    // CR, LF and tab each become one blank ("A\r\nB\tC" gives "A  B C  "); ESC, NUL and U+0085 do
    // too. Zero-padded fields blank the character before padding ("1\n2" gives "001 2"). Years
    // outside four digits give eight zeros, infinity and NaN give zeros, and 1e300 keeps its
    // leftmost digits.
    const struct {
        Prim prim;
        int width, intDigits, decDigits;
        QVariant value;
        QString expected;
    } cases[] = {
        {Prim::Text, 8, 0, 0, "A\r\nB\tC", "A  B C  "},
        {Prim::Text, 4, 0, 0, QString("\x1b") + QChar(0) + QChar(0x85) + "Z", "   Z"},
        {Prim::ZeroLeft, 5, 0, 0, "1\n2", "001 2"},
        {Prim::ZeroRight, 5, 0, 0, "1\r2", "1 200"},
        {Prim::Date, 8, 0, 0, QDate(2024, 3, 5), "05032024"},
        {Prim::Date, 8, 0, 0, QDate(10000, 1, 1), "00000000"},
        {Prim::Date, 8, 0, 0, QDate(-5, 1, 1), "00000000"},
        {Prim::Decimal, 6, 4, 2, std::numeric_limits<double>::infinity(), "000000"},
        {Prim::Decimal, 6, 4, 2, std::numeric_limits<double>::quiet_NaN(), "000000"},
        {Prim::Decimal, 6, 4, 2, 1e300, "100000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatField(c.prim, c.width, c.intDigits, c.decDigits, c.value), c.expected)
            << c.value.toString().toStdString();
}

// FixedDecimal(value, a, b) writes a integer digits then b decimals, with no point. For example,
// 2.999996 rounds at the fifth decimal to 3.00000 and then cuts to 3.00, giving "00300". 10.129 is
// only cut, giving 1012. For -12.5 the integer part "-12" is zero-padded to five as "00-12", then
// "50" follows.
TEST(NfeFormatting, FixedDecimalRoundsAtTheFifthDecimalThenCuts) {
    struct Case {
        double value;
        int a, b;
        const char* expected;
    } cases[] = {
        {1234.5, 13, 2, "000000000123450"},
        {45, 12, 3, "000000000045000"},
        {0.123456, 4, 4, "00001234"},
        {10.129, 13, 2, "000000000001012"}, // cut, not rounded
        {0.0, 13, 2, "000000000000000"},
        {2.999996, 3, 2, "00300"},  // rounded at the fifth decimal first
        {123456.78, 3, 2, "12378"}, // leftmost integer digits kept
        {-12.5, 5, 2, "00-1250"},   // the sign stays inside the integer part
        {0.05, 1, 2, "005"},
        {1e6, 7, 8, "100000000000000"},
        {12.3456789, 7, 8, "000001234568000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FixedDecimal(c.value, c.a, c.b), QString::fromLatin1(c.expected)) << c.value;
}

// Besides accented letters, "&" becomes "e", and "ª", "º" and "§" become "a", "o" and "o".
TEST(NfeFormatting, FoldAccentsReplacesOneForOne) {
    EXPECT_EQ(FoldAccents(QStringLiteral("SÃO JOÃO & Cia. ÇÉÍÓÚ ªº§ àèìòù ñÑ äëïöü")),
              QStringLiteral("SAO JOAO e Cia. CEIOU aoo aeiou nN aeiou"));
    EXPECT_EQ(FoldAccents(QStringLiteral("Rua 7, nº 12")), QStringLiteral("Rua 7, no 12"));
}

// The key is "C", the first letter of the kind, the branch with its blanks removed, the series'
// first character, and the number in six digits. A trailing blank is added and the whole is cut to
// twelve, so EF/01/1/4521 gives "CE011004521 ".
TEST(NfeFormatting, InvoiceKeyFromKindBranchSeriesAndNumber) {
    struct Case {
        const char* fato;
        const char* filial;
        const char* serie;
        qint64 number;
        const char* expected;
    } cases[] = {
        {"EF", "01", "1", 4521, "CE011004521 "},
        {"EF", "01", "  ", 4521, "CE01004521 "}, // blank series: no series character, one space only
        {"SC", "01", "1", 4521, "CS011004521 "},
        {"EF", " 01 ", "12", 7, "CE011000007 "},      // first character of the series
        {"EF", "0001", "1", 1234567, "CE0001123456"}, // seven digits: the last six kept, cut to twelve
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeInvoiceKey(QString::fromLatin1(c.fato), QString::fromLatin1(c.filial),
                                 QString::fromLatin1(c.serie), c.number),
                  QString::fromLatin1(c.expected))
            << c.number;
}

// "00/00/0000" becomes the lowest bound 1900/01/01, and a valid day is rewritten as
// year/month/day. typedDate rejects both "99/99/9999" and the impossible 31 February.
TEST(NfeFormatting, TypedDatesAndTheirBounds) {
    EXPECT_EQ(ToSqlDate(QStringLiteral("00/00/0000")), QStringLiteral("1900/01/01"));
    EXPECT_EQ(ToSqlDate(QStringLiteral("05/03/2024")), QStringLiteral("2024/03/05"));
    // No upper bound at all, so invoices issued after 2020 are selected.
    EXPECT_EQ(ToSqlDate(QStringLiteral("99/99/9999")), QString());
    EXPECT_FALSE(typedDate(QStringLiteral("99/99/9999")).isValid());
    EXPECT_FALSE(typedDate(QStringLiteral("31/02/2024")).isValid());
}

// Only four CFOP codes have a nature text, and any other gives blank; the complementary flag wins
// over the code. cfopCode removes the surrounding blanks and the dot.
TEST(NfeFormatting, NatureTextByCfop) {
    struct Case {
        const char* cfop;
        bool complementary;
        const char* expected;
    } cases[] = {
        {"1.101", false, "COMPRA P/ INDUSTRIALIZA"},
        {"2.101", false, "COMPRA P/INDUSTRIALIZAC"},
        {"5.101", false, "VENDA PROD. ESTABELECIM"},
        {"6.101", false, "VENDA PROD.ESTABELECIM."},
        {"1.102", false, ""},
        {"1.101", true, "NOTA COMPLEMENTAR"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(natureText(cfopCode(QString::fromLatin1(c.cfop)), c.complementary),
                  QString::fromLatin1(c.expected))
            << c.cfop;
    EXPECT_EQ(cfopCode(QStringLiteral(" 1.101 ")), QStringLiteral("1101"));
}

// layoutFault returns an empty text when a table's fields follow one another without gaps and add
// up to the given width. These widths are the record widths the interchange tests check on written
// files.
TEST(NfeFormatting, EveryRecordTableIsContiguousAndOfItsWidth) {
    EXPECT_EQ(layoutFault(movementLayout(), 7072), QString());
    EXPECT_EQ(movementLayout().size(), 98u);
    EXPECT_EQ(layoutFault(itemsLayout(), 473), QString());
    EXPECT_EQ(layoutFault(taxesLayout(), 242), QString());
    EXPECT_EQ(layoutFault(deductionsLayout(), 34), QString());
    EXPECT_EQ(layoutFault(financialLayout(), 55), QString());
}

// The rates are read with a decimal comma; an empty or non-numeric text gives 0.
TEST(NfeFormatting, SettingRatesReadWithADecimalComma) {
    EXPECT_DOUBLE_EQ(settingNumber(QStringLiteral("1,65")), 1.65);
    EXPECT_DOUBLE_EQ(settingNumber(QStringLiteral("7,6")), 7.6);
    EXPECT_DOUBLE_EQ(settingNumber(QStringLiteral("")), 0.0);
    EXPECT_DOUBLE_EQ(settingNumber(QStringLiteral("abc")), 0.0);
}

} // namespace
} // namespace brasalis::nfe
