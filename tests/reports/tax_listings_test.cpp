// The social-security, forest-tax and freight-document listings, exported to CSV and read back.
#include "reports/engine/export.h"
#include "reports/windows/tfrel_inss.h"
#include "reports/windows/tfrel_nps.h"
#include "reports/windows/tfrel_tx_flo.h"

#include "support/builders.h"
#include "support/reportoutput.h"
#include "support/testdb.h"

#include <QTemporaryDir>

using namespace brasalis;
using namespace brasalis::test;

namespace {

// Seeds entries, invoices and freight documents around one day, then checks on each database
// backend the body of the social-security, forest-tax and freight-document listings as their CSV
// export reads back. The helpers write straight to the tables. body() runs a builder for the
// single day kDay, exports to a temporary file, parses trimmed cells and drops everything up to
// the column headings. The last test runs all three builders on a day without invoices and expects
// no report, only the shared no-data message.
const QDate kDay(2026, 3, 10);
// Default invoice time, so any invoice not given its own Dat_nfe falls on kDay.
const QDateTime kMorning(kDay, QTime(8, 0));

class TaxListings : public ::testing::TestWithParam<std::string> {
  protected:
    // The test parameter is handed to TestDatabase, so every test here runs once for each backend
    // instantiated at the end of the file.
    TestDatabase t{GetParam(), Setup::TablesOnly};
    QTemporaryDir out;

    // Entries default to fact "EF"; the tests pass "SC" for a sale, and every listing leaves sales
    // out.
    void entry(int ticket, const QVariantMap& values, const QString& fato = "EF") {
        insertEntry(t.db(), ticket, fato, values);
    }
    void invoice(int ticket, int nfe, const QVariantMap& values, const QString& fato = "EF") {
        QVariantMap v = values;
        // Dat_nfe defaults to kMorning so the invoice lands inside the one-day period.
        if (!v.contains("Dat_nfe")) v.insert("Dat_nfe", kMorning);
        insertInvoice(t.db(), ticket, fato, nfe, v);
    }
    void freight(int ticket, const QString& transporter, double value, const QDate& day,
                 const QString& fato = "EF") {
        // One freight-document row for the entry, with no dependants, dated at midnight of the
        // given day.
        insertRow(t.db(), "rpa",
                  {{"Nro_entrada", ticket},
                   {"Fato", fato},
                   {"Nom_rpa", transporter},
                   {"Cpf_rpa", "52998224725"},
                   {"Qtd_dependentes", 0},
                   {"Vlr_rpa", value},
                   {"Dat_rpa", QDateTime(day, QTime())}});
    }

    // The lines under the column headings (the line starting "Nro NFE") of a one-day report on kDay.
    QList<QStringList> body(const reports::ReportBuilder& build) {
        reports::ReportInput input{
            t.db(), "SIDERURGICA TESTE", {kDay, kDay}, {}, QDateTime(kDay, QTime(9, 0))};
        QList<QStringList> lines =
            parseCsv(exportedText(build(input), reports::ExportFormat::Csv, out.filePath("report.csv")),
                     CsvCells::Trimmed);
        // The heading line is removed along with everything above it; if no line starts with "Nro
        // NFE" the loop empties the list, so the test sees an empty body.
        while (!lines.isEmpty() && lines.takeFirst().value(0) != "Nro NFE") {
        }
        return lines;
    }
};

// Invoice 100 at 23:59:59 is still inside the day; invoice 104 is a sale and 105 falls on the next
// day, so both stay out. Rows come sorted by invoice number.
TEST_P(TaxListings, SocialSecurityTotalsIndividualsCompaniesAndTheIndividualsBase) {
    entry(1, {{"Nom_produtor", "JOAO"}, {"TIPO_PESS_PRODUTOR", "F"}});
    entry(2, {{"Nom_produtor", "CARVOARIA LTDA"}, {"TIPO_PESS_PRODUTOR", "J"}});
    entry(3, {{"Nom_produtor", "MARIA"}, {"TIPO_PESS_PRODUTOR", "F"}});
    entry(4, {{"Nom_produtor", "VENDA"}, {"TIPO_PESS_PRODUTOR", "F"}}, "SC");
    entry(5, {{"Nom_produtor", "OUTRO DIA"}, {"TIPO_PESS_PRODUTOR", "F"}});
    invoice(1, 101, {{"Qtd_m3", 10}, {"Vlr_m3", 100}, {"Vlr_inss", 23}});
    invoice(2, 102, {{"Qtd_m3", 20}, {"Vlr_m3", 100}, {"Vlr_inss", 50}});
    // A complementary invoice: no volume, its base is the amount alone.
    invoice(1, 103, {{"Qtd_m3", 0}, {"Vlr_m3", 150.5}, {"Vlr_inss", 3.46}});
    invoice(3, 100,
            {{"Qtd_m3", 5},
             {"Vlr_m3", 90},
             {"Vlr_inss", 10.35},
             {"Dat_nfe", QDateTime(kDay, QTime(23, 59, 59))}});
    invoice(4, 104, {{"Qtd_m3", 5}, {"Vlr_m3", 90}, {"Vlr_inss", 99}}, "SC");
    invoice(
        5, 105,
        {{"Qtd_m3", 5}, {"Vlr_m3", 90}, {"Vlr_inss", 99}, {"Dat_nfe", QDateTime(kDay.addDays(1), QTime())}});

    // Individuals total 10,35 + 23,00 + 3,46 = 36,81. The base counts individuals' invoices only:
    // 10 × 100 + 5 × 90 + 150,50 = 1.600,50, without the company's 20 × 100.
    const QList<QStringList> expected = {
        {"100", "MARIA", "10,35", "Pessoa Fisica"},
        {"101", "JOAO", "23,00", "Pessoa Fisica"},
        {"102", "CARVOARIA LTDA", "50,00", "Pessoa Jurídica"},
        {"103", "JOAO", "3,46", "Pessoa Fisica"},
        {"Totais"},
        {"Pessoa Fisica:", "36,81"},
        {"Pessoa Jurídica:", "50,00"},
        {"Base Cálculo", "1.600,50"},
    };
    EXPECT_EQ(body(reports::buildRelInssReport), expected);
}

// Entry 2 is from BA, so invoice 202 is left out even though it stores a forest tax.
TEST_P(TaxListings, ForestTaxListsOnlyInvoicesFromMinasGerais) {
    entry(1, {{"Nom_produtor", "PRODUTOR MG"}, {"Cod_uf_produtor", "MG"}, {"DES_CLASSE", "EUCALIPTO"}});
    entry(2, {{"Nom_produtor", "PRODUTOR BA"}, {"Cod_uf_produtor", "BA"}, {"DES_CLASSE", "EUCALIPTO"}});
    entry(3, {{"Nom_produtor", "OUTRO MG"}, {"Cod_uf_produtor", "MG"}, {"DES_CLASSE", "NATIVO"}});
    invoice(1, 201, {{"Vlr_total", 5000}, {"Vlr_tx_florestal", 53.12}});
    invoice(2, 202, {{"Vlr_total", 4000}, {"Vlr_tx_florestal", 40}});
    invoice(3, 203, {{"Vlr_total", 3050.5}, {"Vlr_tx_florestal", 32.4}});

    // Totals: 5000 + 3050,50 = 8.050,50 and 53,12 + 32,40 = 85,52; detail amounts carry no
    // thousands separator, the totals line does.
    const QList<QStringList> expected = {
        {"201", "10/03/2026", "PRODUTOR MG", "5000,00", "53,12", "EUCALIPTO"},
        {"203", "10/03/2026", "OUTRO MG", "3050,50", "32,40", "NATIVO"},
        {"8.050,50", "85,52"},
    };
    EXPECT_EQ(body(reports::buildRelTxFloReport), expected);
}

// Entry 2's only freight document belongs to a sale, so invoice 302 has none. Entry 1's freight is
// dated the next day yet still listed, since the row follows the invoice date.
TEST_P(TaxListings, FreightDocumentsWithSelfEmployedSocialSecurityAndSestSenat) {
    for (int ticket : {1, 2, 3})
        entry(ticket, {{"Nom_produtor", "PRODUTOR"}});
    invoice(1, 301, {{"Vlr_total", 5000}});
    invoice(2, 302, {{"Vlr_total", 4000}}); // no freight document: left out
    invoice(3, 303, {{"Vlr_total", 3000}});
    freight(1, "TRANSPORTES ABC", 2000, kDay.addDays(1));
    freight(3, "JOSE CAMINHAO", 1234.56, kDay);
    freight(2, "DE UMA VENDA", 999, kDay, "SC");

    // Totals line: 5000 + 3000, 2000 + 1234,56, 35,13 + 21,69 and 7,50 + 4,63.
    const QList<QStringList> expected = {
        {"301", "5000,00", "11/03/2026", "TRANSPORTES ABC", "2000,00", "35,13", "7,50"},
        {"303", "3000,00", "10/03/2026", "JOSE CAMINHAO", "1234,56", "21,69", "4,63"},
        {"8.000,00", "3.234,56", "56,82", "12,13"},
    };
    EXPECT_EQ(body(reports::buildRelNpsReport), expected);
}

TEST_P(TaxListings, NothingToListGivesTheNoDataMessage) {
    // Invoices the day before and the day after, none on the day itself.
    entry(1, {{"Cod_uf_produtor", "MG"}});
    // One second before the day starts and exactly at the start of the next day: both outside the
    // period.
    invoice(1, 10, {{"Dat_nfe", QDateTime(kDay.addDays(-1), QTime(23, 59, 59))}});
    invoice(1, 11, {{"Dat_nfe", QDateTime(kDay.addDays(1), QTime(0, 0, 0))}});
    // A freight document dated on the day does not by itself make a row in the freight listing.
    freight(1, "TRANSPORTES ABC", 100, kDay);
    for (const auto& build : {reports::ReportBuilder(reports::buildRelInssReport),
                              reports::ReportBuilder(reports::buildRelTxFloReport),
                              reports::ReportBuilder(reports::buildRelNpsReport)}) {
        // No print time is given here; only the no-data path is checked.
        const reports::ReportRun run = build({t.db(), "X", {kDay, kDay}, {}, {}});
        EXPECT_FALSE(run.report.has_value());
        EXPECT_EQ(run.noDataMessage, "Não existe entrada para esta selecão");
    }
}

BRASALIS_INSTANTIATE_BACKENDS(TaxListings);

} // namespace
