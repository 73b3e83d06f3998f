// Entries by municipality, with and without the producers' invoices, exported to CSV and read back.
#include "reports/engine/export.h"
#include "reports/windows/tfrel2_munic.h"
#include "reports/windows/tfrel_munic.h"

#include "support/builders.h"
#include "support/reportoutput.h"
#include "support/testdb.h"

#include <QTemporaryDir>

using namespace brasalis;
using namespace brasalis::test;

namespace {

// The single day every report here covers; invoices just before and after it must be left out.
const QDate kDay(2026, 3, 10);

class MunicipalityReports : public ::testing::TestWithParam<std::string> {
  protected:
    // A fresh database per backend with tables only, so each test inserts every row it reads.
    TestDatabase t{GetParam(), Setup::TablesOnly};
    QTemporaryDir out;

    // The state and municipality are set last, so they win over any same-named columns in extra.
    void entry(int ticket, const QString& uf, const QString& municipality, const QVariantMap& extra = {},
               const QString& fato = "EF") {
        QVariantMap values = extra;
        values.insert("Cod_uf_produtor", uf);
        values.insert("Nom_munic_produtor", municipality);
        insertEntry(t.db(), ticket, fato, values);
    }
    void invoice(int ticket, int nfe, const QDateTime& date, double volume, double value,
                 const QString& fato = "EF") {
        insertInvoice(t.db(), ticket, fato, nfe,
                      {{"Dat_nfe", date}, {"Qtd_m3", volume}, {"Vlr_total", value}});
    }

    // The lines under the column headings of a one-day report on kDay.
    QList<QStringList> body(const reports::ReportBuilder& build) {
        // The fields are database, company name, a period of kDay alone, no options and the
        // printing time.
        reports::ReportInput input{
            t.db(), "SIDERURGICA TESTE", {kDay, kDay}, {}, QDateTime(kDay, QTime(9, 0))};
        QList<QStringList> lines =
            parseCsv(exportedText(build(input), reports::ExportFormat::Csv, out.filePath("report.csv")),
                     CsvCells::Trimmed);
        // Drops every line up to and including the column heading; if no heading is found, nothing
        // is left.
        while (!lines.isEmpty() && !lines.takeFirst().contains("UF/Município")) {
        }
        return lines;
    }
};

TEST_P(MunicipalityReports, SumsPerMunicipalityWithStateSubtotals) {
    entry(1, "MG", "CURVELO");
    entry(2, "MG", "CURVELO");
    entry(3, "MG", "SETE LAGOAS");
    // Ticket 4 has the same municipality name as ticket 1 but another state; the expected body
    // prints it as its own line under its state.
    entry(4, "BA", "CURVELO"); // same name in another state: its own line under its state
    entry(5, "MG", "CURVELO");
    entry(6, "MG", "CURVELO");
    // Midnight and 23:59:59 both count as kDay, while the next day's and the previous day's
    // invoices below are left out.
    invoice(1, 10, QDateTime(kDay, QTime(0, 0, 0)), 50, 5000);
    invoice(1, 14, QDateTime(kDay, QTime(12, 0)), 0, 500); // complementary invoice: value only
    invoice(2, 11, QDateTime(kDay, QTime(23, 59, 59)), 30.5, 3050.25);
    invoice(3, 12, QDateTime(kDay, QTime(8, 0)), 40, 4000);
    invoice(4, 13, QDateTime(kDay, QTime(8, 0)), 20, 2000);
    invoice(5, 15, QDateTime(kDay.addDays(1), QTime(0, 0, 0)), 99, 9999);
    invoice(6, 16, QDateTime(kDay.addDays(-1), QTime(23, 59, 59)), 99, 9999);

    // MG/CURVELO adds two entries and the complement: 50 + 30.5 = 80,50 m3 and 5000 + 500 +
    // 3050.25 = 8.550,25; each state ends with an unlabelled subtotal line.
    const QList<QStringList> expected = {
        {"BA/CURVELO", "20,00", "2.000,00"},
        {"20,00", "2.000,00"},
        {"MG/CURVELO", "80,50", "8.550,25"},
        {"MG/SETE LAGOAS", "40,00", "4.000,00"},
        {"120,50", "12.550,25"},
        {"Total Geral .................................:", "140,50", "14.550,25"},
    };
    EXPECT_EQ(body(reports::buildRelMunicReport), expected);
}

TEST_P(MunicipalityReports, ProducerInvoicesComparedAndOnlyPositiveDifferencesSummed) {
    // QTD_M3_AVULSA and VLR_NF_AVULSA are the volume and value of the producer's own invoice,
    // compared with the company's.
    entry(1, "MG", "CURVELO", {{"QTD_M3_AVULSA", 50}, {"VLR_NF_AVULSA", 4800}});
    entry(2, "MG", "PARAOPEBA", {{"QTD_M3_AVULSA", 30}, {"VLR_NF_AVULSA", 3300}});
    entry(3, "BA", "CURVELO", {{"QTD_M3_AVULSA", 20}, {"VLR_NF_AVULSA", 1900}});
    entry(4, "MG", "CURVELO", {{"QTD_M3_AVULSA", 70}, {"VLR_NF_AVULSA", 1}}, "SC"); // a sale: left out
    invoice(1, 10, QDateTime(kDay, QTime(7, 0)), 50, 5000);
    invoice(2, 11, QDateTime(kDay, QTime(7, 0)), 30, 3000); // below the producer's invoice
    invoice(3, 12, QDateTime(kDay, QTime(7, 0)), 20, 2000);
    invoice(4, 13, QDateTime(kDay, QTime(7, 0)), 70, 7000, "SC");

    // The last column is our value minus the producer's when positive: BA 2000 − 1900 = 100,
    // MG/CURVELO 5000 − 4800 = 200; PARAOPEBA's −300 stays blank and adds nothing to the totals.
    const QList<QStringList> expected = {
        {"BA/CURVELO", "20,00", "2.000,00", "20,00", "1.900,00", "100,00"},
        {"20,00", "2.000,00", "20,00", "1.900,00", "100,00"},
        {"MG/CURVELO", "50,00", "5.000,00", "50,00", "4.800,00", "200,00"},
        {"MG/PARAOPEBA", "30,00", "3.000,00", "30,00", "3.300,00", ""},
        {"80,00", "8.000,00", "80,00", "8.100,00", "200,00"},
        {"Total Geral .................................:", "100,00", "10.000,00", "100,00", "10.000,00",
         "300,00"},
    };
    EXPECT_EQ(body(reports::buildRel2MunicReport), expected);
}

TEST_P(MunicipalityReports, PeriodWithoutInvoicesGivesTheNoDataMessage) {
    entry(1, "MG", "CURVELO");
    invoice(1, 10, QDateTime(kDay.addDays(1), QTime(0, 0)), 50, 5000);
    // Both builders must give the same message when the only invoice falls outside the period.
    for (const auto& build : {reports::ReportBuilder(reports::buildRelMunicReport),
                              reports::ReportBuilder(reports::buildRel2MunicReport)}) {
        const reports::ReportRun run = build({t.db(), "X", {kDay, kDay}, {}, {}});
        EXPECT_FALSE(run.report.has_value());
        EXPECT_EQ(run.noDataMessage, "Não exite entradas para o período");
    }
}

BRASALIS_INSTANTIATE_BACKENDS(MunicipalityReports);

} // namespace
