// The one writer of fixed-width records and printed forms, as every file and form of the system uses it.
#include "common/record.h"

#include <gtest/gtest.h>
#include <limits>

namespace brasalis::common {
namespace {

// A form's lines: undeclared ones are the blank, a condition that fails leaves the blank, the later
// declaration of a line wins, and a printed value longer than its width pushes the rest to the right.
TEST(RecordWriter, PrintedFormLaysOutDeclaredLines) {
    struct Row {
        QString name;
        bool shown;
    };
    PrintedLayout<Row> layout{5, {}, QStringLiteral(" ")};
    layout.lines << printedLine<Row>(1, {blanks<Row>(2), padded<Row>([](const Row& r) { return r.name; }, 4),
                                         literal<Row>(QStringLiteral("|"))})
                 << printedLine<Row>(2,
                                     {masked<Row>(QStringLiteral("##0.00"), [](const Row&) { return 1.5; })})
                 << printedLine<Row>(3, {literal<Row>(QStringLiteral("hidden"))},
                                     [](const Row& r) { return r.shown; })
                 << printedLine<Row>(4, {literal<Row>(QStringLiteral("first"))})
                 << printedLine<Row>(4, {literal<Row>(QStringLiteral("second"))});

    EXPECT_EQ(writeLines(layout, Row{QStringLiteral("AB"), false}),
              (QStringList{"  AB  |", "  1,50", " ", "second", " "}));
    EXPECT_EQ(writeLines(layout, Row{QStringLiteral("ABCDEF\tG"), true}),
              (QStringList{"  ABCDEF G|", "  1,50", "hidden", "second", " "}));
}

// Printed pieces are numbered and placed one after the other, so a printed line is a sound layout.
TEST(RecordWriter, PrintedLinePlacesFieldsByTheirWidths) {
    const PrintedLine<Values> line =
        printedLine<Values>(7, {sp(3), text(QStringLiteral("x"), 10), raw(QStringLiteral("ab")),
                                pattern(QStringLiteral("#0.00"), 2)});
    EXPECT_EQ(layoutFault(line.fields, 3 + 10 + 2 + 5), QString());
    EXPECT_EQ(lineText(line.fields), QStringLiteral("   x         ab 2,00"));
}

// A whole number or an amount that its digits cannot hold stops the record and names the field.
TEST(RecordWriter, OverflowNamesTheFieldThatDoesNotFit) {
    struct Case {
        Prim prim;
        QVariant value;
        QString shown; // empty: it fits
    } cases[] = {
        {Prim::Whole, 1234, {}},
        {Prim::Whole, 12345, "12345"},
        {Prim::Whole, -1, "-1"},
        {Prim::Whole, 1.5, "1.5"},
        {Prim::Hundredths, 99.99, {}},
        {Prim::Hundredths, 100.0, "100,00"},
        {Prim::Hundredths, std::numeric_limits<double>::infinity(), "infinito"},
    };
    for (const Case& c : cases) {
        const RecordLayout<QVariant> layout{
            {1, 1, 1, Prim::Text, 0, 0, [](const QVariant&) { return QStringLiteral("X"); }},
            {2, 2, 4, c.prim, 0, 0, [](const QVariant& v) { return v; }, QStringLiteral("Valor")},
        };
        try {
            const QString record = writeRecord(layout, c.value);
            EXPECT_TRUE(c.shown.isEmpty()) << c.value.toString().toStdString();
            EXPECT_EQ(record.size(), 5);
        } catch (const FieldOverflow& overflow) {
            EXPECT_EQ(overflow.shown, c.shown);
            EXPECT_EQ(overflow.number, 2);
            EXPECT_EQ(overflow.width, 4);
            EXPECT_EQ(overflow.name, QStringLiteral("Valor"));
        }
    }
}

} // namespace
} // namespace brasalis::common
