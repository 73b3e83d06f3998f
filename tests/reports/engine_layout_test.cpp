// The banded engine on rows built in code: bands in order, page breaks, groups, running totals, page
// numbers and counts, masks.
#include "reports/engine/export.h"
#include "reports/engine/report.h"

#include <gtest/gtest.h>

using namespace brasalis::reports;

namespace {

// Lines of every page, each line's texts joined by "|".
QList<QStringList> pagesOf(const ReportDefinition& report) {
    // Lays the whole report out into a collector, then joins each printed line's texts with "|";
    // an empty text still takes its place, as in "x||2,00|".
    PageCollector sink;
    layOut(report, sink);
    QList<QStringList> result;
    for (const Page& page : sink.pages) {
        QStringList lines;
        for (const QStringList& line : printedLines(page))
            lines << line.join('|');
        result << lines;
    }
    return result;
}

// Builds a band; the group name links a group header or footer to its group and stays empty for
// the other kinds.
Band band(BandKind kind, double height, QList<Item> items, QString group = {}) {
    Band b;
    b.kind = kind;
    b.height = height;
    b.items = std::move(items);
    b.group = std::move(group);
    return b;
}

// A running total that adds the named column of each row it is fed; the group name is used only
// with group scope.
Total total(QString name, QString column, TotalScope scope, QString group = {}) {
    Total t;
    t.name = name;
    // The column is captured by value because the lambda is called during layout, long after this
    // function returns.
    t.value = [column](const ReportContext& c) { return c.row().number(column); };
    t.scope = scope;
    t.group = std::move(group);
    return t;
}

// Sales by state: SP has three rows, MG two.
ReportDefinition salesReport() {
    ReportDefinition r;
    // A fixed print time keeps the output independent of the clock.
    r.printedAt = QDateTime(QDate(2026, 6, 1), QTime(8, 30));
    r.rows = [] {
        return memoryRows(
            {"uf", "name", "qty"},
            {{"MG", "a", 1.5}, {"MG", "b", 2.0}, {"SP", "c", 10.0}, {"SP", "d", 0.0}, {"SP", "e", 4.25}});
    };
    // The rows are already ordered MG then SP, so each value of the key opens one group.
    Group g;
    g.name = "uf";
    g.key = [](const Row& row) { return row.value("uf"); };
    r.groups << g;
    // Three totals on the same column: per state, for the whole report, and per page.
    r.totals << total("ufQty", "qty", TotalScope::Group, "uf") << total("allQty", "qty", TotalScope::Report)
             << total("pageQty", "qty", TotalScope::Page);
    r.bands << band(BandKind::PageHeader, 5,
                    {label({0, 0, 50, 5}, "Vendas"), pageNumber({150, 0, 20, 5}, "PAG: ")})
            << band(BandKind::GroupHeader, 5, {field({0, 0, 20, 5}, "uf")}, "uf")
            << band(BandKind::Detail, 5,
                    {field({5, 0, 20, 5}, "name"), field({30, 0, 20, 5}, "qty", "#0.00 Kg")})
            << band(BandKind::GroupFooter, 5,
                    {label({0, 0, 20, 5}, "Total"), field({25, 0, 10, 5}, "uf"),
                     totalField({40, 0, 20, 5}, "ufQty", "0.00"),
                     expression(
                         {60, 0, 20, 5},
                         [](const ReportContext& c) { return c.total("ufQty") / c.totalCount("ufQty"); },
                         "0.000")},
                    "uf")
            << band(BandKind::Summary, 5,
                    {label({0, 0, 20, 5}, "Geral"), totalField({40, 0, 20, 5}, "allQty", "0.00")})
            << band(BandKind::PageFooter, 5, {totalField({0, 0, 20, 5}, "pageQty", "0.00")});
    return r;
}

TEST(EngineLayoutTest, GroupsPrintHeadersFootersAndTotalsInOrder) {
    // Everything fits on one page, so the page footer shows the report total, 17,75.
    const auto pages = pagesOf(salesReport());
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0], (QStringList{"Vendas|PAG: 1", "MG", "a|1,50 Kg", "b|2,00 Kg", "Total|MG|3,50|1,750",
                                     "SP", "c|10,00 Kg", "d|0,00 Kg", "e|4,25 Kg", "Total|SP|14,25|4,750",
                                     "Geral|17,75", "17,75"}));
}

TEST(EngineLayoutTest, NewPageGroupsAndPageTotals) {
    ReportDefinition r = salesReport();
    // A new page for each state splits the report into two pages, and the header then reads "PAG:
    // 1|2".
    r.groups[0].newPage = true;
    // The test sets usesPageCount together with the pageCount item it adds to the page header.
    r.usesPageCount = true;
    r.bands[0].items << pageCount({175, 0, 10, 5});
    const auto pages = pagesOf(r);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[0].first(), "Vendas|PAG: 1|2");
    EXPECT_EQ(pages[0].last(), "3,50"); // page footer: only this page's rows
    EXPECT_EQ(pages[1].first(), "Vendas|PAG: 2|2");
    EXPECT_EQ(pages[1][1], "SP");
    EXPECT_EQ(pages[1].last(), "14,25");
}

TEST(EngineLayoutTest, PageBreaksWhenABandDoesNotFitAndCountsRowsWhereTheyPrint) {
    ReportDefinition r;
    QList<QVariantList> rows;
    for (int i = 1; i <= 100; ++i)
        rows << QVariantList{i};
    r.rows = [rows] { return memoryRows({"n"}, rows); };
    r.usesPageCount = true;
    r.orientation = QPageLayout::Landscape; // 190 mm high, 10 mm margins: 170 mm of body per page
    r.totals << total("page", "n", TotalScope::Page);
    r.bands << band(BandKind::PageHeader, 10, {pageNumber({0, 0, 20, 5}), pageCount({20, 0, 20, 5})})
            << band(BandKind::Detail, 10, {field({0, 0, 20, 5}, "n")})
            << band(BandKind::PageFooter, 10, {totalField({0, 0, 20, 5}, "page", "0")});
    const auto pages = pagesOf(r);
    // 190 - 10 header - 10 footer = 170 mm: 17 rows a page.
    ASSERT_EQ(pages.size(), 6);
    // 100 rows at 17 a page need 6 pages: five full ones of 17 and one of 15.
    EXPECT_EQ(pages[0].first(), "1|6");
    EXPECT_EQ(pages[0][1], "1");
    // Index 0 is the page header, so index 17 is the 17th detail line.
    EXPECT_EQ(pages[0][17], "17");
    // The page footer adds only this page's rows: 1 + 2 + … + 17 = 153.
    EXPECT_EQ(pages[0].last(), QString::number((1 + 17) * 17 / 2));
    EXPECT_EQ(pages[1][1], "18");
    EXPECT_EQ(pages[5].first(), "6|6");
    // The last page holds rows 86 to 100, 15 rows, whose sum is (86 + 100) × 15 / 2 = 1395.
    EXPECT_EQ(pages[5].last(), QString::number((86 + 100) * 15 / 2));
}

TEST(EngineLayoutTest, MasksDivisionByZeroAndNulls) {
    struct Case {
        std::optional<double> value;
        QString mask, expected;
    };
    // 12.345 rounds to 12,35; a division by zero prints as empty text, while 5/2 prints 2,50.
    const Case cases[] = {
        {1234.5, "##0.00 Kg/m3", "1234,50 Kg/m3"},      {12.345, "#0.00 %", "12,35 %"},
        {1234567.891, "##,###,##0.00", "1.234.567,89"}, {divide(5, 0), "###,##0.00", ""},
        {divide(5, 2), "###,##0.00", "2,50"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatNumber(c.value, c.mask), c.expected) << c.mask.toStdString();

    ReportDefinition r;
    // The single row has a null "a" and b = 2.
    r.rows = [] { return memoryRows({"a", "b"}, {{QVariant(), 2.0}}); };
    r.bands << band(
        BandKind::Detail, 5,
        {label({0, 0, 10, 5}, "x"), field({10, 0, 20, 5}, "a", "0.00"), field({30, 0, 20, 5}, "B", "0.00"),
         expression(
             {50, 0, 20, 5},
             [](const ReportContext& c) { return divide(c.row().number("b"), c.row().number("a")); },
             "0.00")});
    // The null "a" prints nothing, "B" still finds the column b, and b divided by the null "a"
    // prints nothing.
    EXPECT_EQ(pagesOf(r), (QList<QStringList>{{"x||2,00|"}}));
}

TEST(EngineLayoutTest, EmptyReportStillHasItsPageAndSummary) {
    ReportDefinition r = salesReport();
    r.rows = [] { return memoryRows({"uf", "name", "qty"}, {}); };
    // With no rows only the page header, the summary and the page footer print, both totals at
    // 0,00; no group bands appear.
    EXPECT_EQ(pagesOf(r), (QList<QStringList>{{"Vendas|PAG: 1", "Geral|0,00", "0,00"}}));
}

TEST(EngineLayoutTest, SubDetailRowsFollowTheirMainRowAndFeedTheirTotals) {
    ReportDefinition r;
    r.rows = [] { return memoryRows({"id"}, {{1}, {2}}); };
    // Called for each main row: id 1 gets two sub-rows, id 2 one.
    r.subRows = [](const Row& main) {
        const int id = main.value("id").toInt();
        return memoryRows({"item", "v"}, id == 1 ? QList<QVariantList>{{"x", 1.0}, {"y", 2.0}}
                                                 : QList<QVariantList>{{"z", 4.0}});
    };
    Total t = total("items", "v", TotalScope::Report);
    // The total reads the current sub-row and, with onSubDetail set, is fed once per sub-row: 1 +
    // 2 + 4 = 7.
    t.value = [](const ReportContext& c) { return c.subRow()->number("v"); };
    t.onSubDetail = true;
    r.totals << t;
    r.bands << band(BandKind::Detail, 5, {field({0, 0, 10, 5}, "id")})
            << band(BandKind::SubDetail, 5,
                    {subField({10, 0, 10, 5}, "item"), subField({20, 0, 10, 5}, "v", "0")})
            << band(BandKind::Summary, 5, {totalField({0, 0, 10, 5}, "items", "0")});
    EXPECT_EQ(pagesOf(r), (QList<QStringList>{{"1", "x|1", "y|2", "2", "z|4", "7"}}));
}

// A group that runs onto another page starts that page with its header again, under the page header;
// the rows are 50 mm high, so a portrait page holds five of them.
TEST(EngineLayoutTest, GroupHeadersRepeatOnTheirContinuationPages) {
    // The detail band is 50 mm high, so only five rows fit on a page and f and g go to the second
    // page.
    const QList<QVariantList> rows = {{"MG", "Curvelo", "a"}, {"MG", "Curvelo", "b"}, {"SP", "Avaré", "c"},
                                      {"SP", "Avaré", "d"},   {"SP", "Avaré", "e"},   {"SP", "Bauru", "f"},
                                      {"SP", "Bauru", "g"}};
    struct Case {
        const char* what;
        bool nested, repeat;
        QStringList secondPage;
    };
    // With nested groups the extra city headers push e onto the second page as well, and both the
    // SP and the Avaré headers repeat there.
    const Case cases[] = {
        {"one group", false, true, {"Vendas", "SP", "f", "g", "Total|SP"}},
        {"nested groups", true, true, {"Vendas", "SP", "Avaré", "e", "Bauru", "f", "g", "Total|SP"}},
        {"header not repeated", false, false, {"Vendas", "f", "g", "Total|SP"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportDefinition r;
        r.rows = [rows] { return memoryRows({"uf", "city", "name"}, rows); };
        // Adds a group together with its header band; the order of the calls makes uf the outer
        // group and city the inner one.
        const auto group = [&](const QString& column) {
            Group g;
            g.name = column;
            g.key = [column](const Row& row) { return row.value(column); };
            g.repeatHeader = c.repeat;
            r.groups << g;
            r.bands << band(BandKind::GroupHeader, 5, {field({0, 0, 20, 5}, column)}, column);
        };
        group("uf");
        if (c.nested) group("city");
        r.bands << band(BandKind::PageHeader, 5, {label({0, 0, 50, 5}, "Vendas")})
                << band(BandKind::Detail, 50, {field({5, 0, 20, 5}, "name")})
                << band(BandKind::GroupFooter, 5,
                        {label({0, 0, 20, 5}, "Total"), field({25, 0, 10, 5}, "uf")}, "uf");
        const auto pages = pagesOf(r);
        ASSERT_EQ(pages.size(), 2);
        EXPECT_EQ(pages[1], c.secondPage);
    }
}

} // namespace
