// The guides in transit (plain text with its page headings) and the lots of guides received.
#include "environment/guidelistings.h"
#include "reports/engine/export.h"

#include "support/builders.h"
#include "support/reportoutput.h"
#include "support/testdb.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gmock/gmock.h>

using namespace brasalis;
using namespace brasalis::test;
using ::testing::ElementsAre;

namespace {

// Builds the plain-text listing of guides in transit and the report of guide lots, then checks
// their lines, paging and filters. `guide` and `lot` insert rows with fixed dates, and `listing`
// builds the transit lines stamped with `kNow`. `runReport` feeds a report builder the company, a
// period that defaults to September 2026, options and `kNow`, and `pages` exports the result as
// text split into pages. Only guides handed to a named driver and not on any invoice count as in
// transit.
const QDateTime kNow(QDate(2026, 11, 20), QTime(9, 30, 5));

class GuideListings : public ::testing::TestWithParam<std::string> {
  protected:
    TestDatabase t{GetParam(), Setup::TablesOnly};
    QTemporaryDir out;
    QSqlDatabase db() const { return t.db(); }

    // Inserts a guide for MG handed out on 13 November 2026 and due back on 31 March 2027. Keys in
    // `extra` replace those columns.
    void guide(int number, const QVariant& driver, const QVariantMap& extra = {}) {
        QVariantMap values{{"COD_UF", "MG"},
                           {"NRO_GUIA", number},
                           {"NOM_MOTORISTA", driver},
                           {"DAT_ENT_MOTORISTA", QDateTime(QDate(2026, 11, 13), QTime(0, 0))},
                           {"DAT_DEVOLUCAO_IEF", QDateTime(QDate(2027, 3, 31), QTime(0, 0))}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            values[it.key()] = it.value();
        insertRow(db(), "guia", values);
    }
    // Each lot covers one hundred numbers from `first`, for example 500 to 599, and falls due six
    // months after delivery.
    void lot(int number, const QString& state, int first, const QDate& delivered) {
        insertRow(db(), "gca",
                  {{"Lote", number},
                   {"Estado", state},
                   {"Num_ini", first},
                   {"Num_fim", first + 99},
                   {"Entrega", QDateTime(delivered, QTime(0, 0))},
                   {"Vencto", QDateTime(delivered.addMonths(6), QTime(0, 0))}});
    }
    QStringList listing() { return environment::transitListing(db(), "SIDERURGICA TESTE", kNow); }

    // The period defaults to the whole of September 2026, which the lot tests use as the receipt
    // window.
    reports::ReportRun runReport(const reports::ReportBuilder& build, const QVariantMap& options = {},
                                 QDate from = QDate(2026, 9, 1), QDate to = QDate(2026, 9, 30)) {
        reports::ReportInput input;
        input.db = db();
        input.companyName = "SIDERURGICA TESTE";
        input.period = {from, to};
        input.options = options;
        input.printedAt = kNow;
        return build(input);
    }
    QList<QStringList> pages(const reports::ReportRun& run) {
        return textPages(exportedText(run, reports::ExportFormat::Text, out.filePath("report.txt")));
    }
};

TEST_P(GuideListings, GuidesInTransitWithTheDriverNamedOnceAndAHeading) {
    guide(15022, "MARCOS RIBEIRO");
    // A null return date prints as blanks at the end of the line.
    guide(15020, "JAIR CORREA", {{"DAT_DEVOLUCAO_IEF", QVariant()}});
    guide(700265, "MARCOS RIBEIRO", {{"DAT_ENT_MOTORISTA", QDateTime(QDate(2026, 11, 14), QTime(7, 45))}});
    guide(8013, "MARCOS RIBEIRO");
    guide(8014, "");                                         // not handed to anybody
    guide(8015, QVariant());                                 // nor this one
    guide(8016, "   ");                                      // a blank name is no driver either
    guide(8017, "JAIR CORREA", {{"STATUS", "Em Trânsito"}}); // used on an invoice below
    insertInvoice(db(), 1, "EF", 101, {{"Nro_guia", 8017}});

    // Lines are grouped by driver and sorted by guide number as a number: 8013, 15022, 700265. The
    // driver is named only on the first line of his group, and the blank, null and invoiced guides
    // do not appear.
    EXPECT_THAT(
        listing(),
        ElementsAre(
            "                                                                      Pagina: 1",
            "SIDERURGICA TESTE                                                   20/11/2026 09:30:05",
            QString(85, '_'), "Relação das Guias em Transito", QString(85, '_'),
            "Nome do Motorista                              Nro Guia      Retirada      Devolução   ",
            QString(85, '_'), "JAIR CORREA                                       15020      13/11/2026     ",
            "MARCOS RIBEIRO                                     8013      13/11/2026     31/03/2027",
            "                                                  15022      13/11/2026     31/03/2027",
            "                                                 700265      14/11/2026     31/03/2027"));

    insertInvoice(db(), 2, "EF", 102, {{"Nro_guia", 15020}});
    // Invoicing 15020 drops JAIR CORREA's only guide, leaving the 7 heading lines and MARCOS
    // RIBEIRO's 3 guides.
    EXPECT_EQ(listing().size(), 7 + 3);

    data::exec(db(), "DELETE FROM guia");
    EXPECT_TRUE(listing().isEmpty());
    // With no guides the report builder yields no report and gives the no-data message instead.
    EXPECT_FALSE(runReport(environment::buildRelTransito).report.has_value());
    EXPECT_EQ(runReport(environment::buildRelTransito).noDataMessage, "Não existe guias em transito");
}

TEST_P(GuideListings, PagesOfSixtyLinesWithTheHeadingRepeated) {
    // Two drivers, so the name shows again on the first line of the second.
    for (int i = 1; i <= 110; ++i)
        guide(1000 + i, i <= 60 ? "ANTONIO" : "BENEDITO");

    const QStringList lines = listing();
    // Each page: 7 heading lines and 53 guides; the 54th guide opens page 2, the 107th page 3.
    ASSERT_EQ(lines.size(), 3 * 7 + 110);
    const auto pageAt = [&](int line) { return lines[line].trimmed(); };
    EXPECT_EQ(pageAt(0), "Pagina: 1");
    EXPECT_EQ(pageAt(60), "Pagina: 2");
    EXPECT_EQ(pageAt(120), "Pagina: 3");
    EXPECT_TRUE(lines[59].contains("1053"));
    EXPECT_TRUE(lines[67].contains("1054"));
    EXPECT_TRUE(lines[7].startsWith("ANTONIO "));
    // Guide 1054 continues ANTONIO's group across the page break, so the name is not repeated.
    EXPECT_TRUE(lines[67].startsWith("  "));                // the same driver goes on
    EXPECT_TRUE(lines[60 + 7 + 7].startsWith("BENEDITO ")); // guide 1061
    // Built again, the counters and the remembered name start afresh.
    EXPECT_EQ(listing(), lines);

    // The command line's report prints one page per listing page.
    const QList<QStringList> printed = pages(runReport(environment::buildRelTransito));
    ASSERT_EQ(printed.size(), 3);
    EXPECT_EQ(printed[1].first().trimmed(), "Pagina: 2");
    EXPECT_EQ(printed[0].size(), 60);
    // The report pages are the listing's pages, line for line.
    EXPECT_EQ(printed[1][7], lines[67]);
}

TEST_P(GuideListings, LotsOfTheStateAndRangeReceivedInThePeriod) {
    lot(3, "MG", 700001, QDate(2026, 9, 20));
    // Inserted after lot 3 but expected first in the output below.
    lot(1, "MG", 500, QDate(2026, 9, 2));
    lot(2, "BA", 15001, QDate(2026, 9, 20));
    lot(4, "MG", 800001, QDate(2026, 10, 1)); // after the period

    const QList<QStringList> all = pages(runReport(environment::buildRelLote, {{"uf", "MG"}}));
    ASSERT_EQ(all.size(), 1);
    // Each " +" allows any run of spaces between columns and each " *" an optional indent. Only
    // the two MG lots received in September appear, and each due date is six months after its
    // delivery.
    const char* expected[] = {
        "SIDERURGICA TESTE +Nº Folha +1",
        "Rel. de Lotes de Guias +20/11/2026 09:30:05",
        " *Nº Lote +Estado +Nº Inicial +Nº Final +Data  Retirada +Data Vencto",
        " *1 +MG +500 +599 +02/09/2026 +02/03/2027",
        " *3 +MG +700001 +700100 +20/09/2026 +20/03/2027",
    };
    ASSERT_EQ(all[0].size(), std::size(expected));
    for (int i = 0; i < all[0].size(); ++i)
        EXPECT_TRUE(
            QRegularExpression(QRegularExpression::anchoredPattern(expected[i])).match(all[0][i]).hasMatch())
            << all[0][i].toStdString();

    const struct {
        const char* name;
        QVariantMap options;
        int lots; // detail lines
    } cases[] = {
        {"from a first number", {{"uf", "MG"}, {"de", "501"}}, 1},
        {"up to a first number", {{"uf", "MG"}, {"ate", "700000"}}, 1},
        {"both bounds on the first number", {{"uf", "MG"}, {"de", "500"}, {"ate", "700001"}}, 2},
        {"another state", {{"uf", "BA"}}, 1},
        {"every state", {}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QStringList> p = pages(runReport(environment::buildRelLote, c.options));
        ASSERT_EQ(p.size(), 1);
        // Every page has three heading lines, so the remainder is the number of lots. From 501
        // keeps only lot 3, up to 700000 keeps only lot 1, and 500 to 700001 keeps both. No state
        // keeps the three lots received in September.
        EXPECT_EQ(p[0].size() - 3, c.lots);
    }
    // GO has no lots, so the builder gives no report and the no-entry message.
    const reports::ReportRun none = runReport(environment::buildRelLote, {{"uf", "GO"}});
    EXPECT_FALSE(none.report.has_value());
    EXPECT_EQ(none.noDataMessage, "Não existe entrada para esta selecão");
}

BRASALIS_INSTANTIATE_BACKENDS(GuideListings);

} // namespace
