// The dispatch report, exported to text and CSV and read back.
#include "data/database.h"
#include "reports/engine/export.h"
#include "reports/windows/tfrel_expedicao.h"

#include "support/builders.h"
#include "support/reportoutput.h"
#include "support/testdb.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace brasalis;
using namespace brasalis::test;

namespace {

class RelExpedicao : public ::testing::TestWithParam<std::string> {
  protected:
    TestDatabase t{GetParam(), Setup::TablesOnly};
    QTemporaryDir out;

    // The report's header is built from these columns, and the text test expects them as
    // "SIDERURGICA TESTE - RUA DO ACO 1 - CENTRO / MG". The UPDATE loop also overwrites a row that
    // was already there.
    RelExpedicao() {
        const QVariantMap company{{"NOM_EMPRESA", "SIDERURGICA TESTE"},
                                  {"END_EMPRESA_RUA", "RUA DO ACO 1"},
                                  {"END_EMPRESA_BAIRRO", "CENTRO"},
                                  {"END_EMPRESA_UF", "MG"}};
        // The company's own row, which a new database holds already.
        if (countRows(t.db(), "parametro") == 0) insertRow(t.db(), "parametro", company);
        for (auto it = company.begin(); it != company.end(); ++it)
            data::exec(t.db(), "UPDATE parametro SET " + it.key() + " = ?", {it.value()});
    }
    // Exit number n gets invoice n with guide 9000+n and, when asked, packing list 100+n. For exit
    // 1 that is guide 9001 and packing list 101, as in the first expected CSV row. The
    // municipality's trailing spaces are expected to come out trimmed as "CURVELO/MG".
    void exitWithInvoice(int number, const QDateTime& issued, bool packingList) {
        insertEntry(t.db(), number, "SC",
                    {{"Nom_munic_produtor", "CURVELO  "},
                     {"Cod_uf_produtor", "MG"},
                     {"NRO_PLACA", "ABC1234"},
                     {"UF_PLACA", "MG"},
                     {"NOM_MOTORISTA", "JOAO MOTORISTA"},
                     {"Empreiteiro_Trans", "EMPREITEIRO UM"},
                     {"Nro_Carvoaria", "K-7"},
                     {"NRO_NF_AVULSA", "4455"},
                     {"Dat_nf_avulsa", QDateTime(QDate(2026, 5, 30), QTime())},
                     {"QTD_M3_AVULSA", 29.5}});
        insertInvoice(t.db(), number, "SC", number, {{"Dat_nfe", issued}, {"Nro_guia", 9000 + number}});
        if (packingList)
            insertRow(t.db(), "romaneio",
                      {{"Nro_entrada", number},
                       {"Fato", "SC"},
                       {"Nro_romaneio", 100 + number},
                       {"Nro_projeto", "PRJ-1"}});
    }
    reports::ReportRun run(QDate from, QDate to) {
        reports::ReportInput input;
        input.db = t.db();
        input.companyName = "SIDERURGICA TESTE";
        input.period = {from, to};
        // A fixed print time keeps the exported output the same on every run.
        input.printedAt = QDateTime(QDate(2026, 6, 1), QTime(14, 5, 9));
        return reports::buildRelExpedicao(input);
    }
};

TEST_P(RelExpedicao, ExitInvoicesOfThePeriodWithOrWithoutPackingList) {
    // Exit 3 falls on the day after the period and entry 4 has Fato "EF", so only exits 1 and 2
    // are expected. Exit 2 is issued at 18:00 on the last day and still counts, so the period
    // covers the whole of its final day.
    exitWithInvoice(1, QDateTime(QDate(2026, 6, 1), QTime()), true);
    exitWithInvoice(2, QDateTime(QDate(2026, 6, 30), QTime(18, 0)), false); // last day, in the evening
    exitWithInvoice(3, QDateTime(QDate(2026, 7, 1), QTime()), true);        // after the period
    insertEntry(t.db(), 4, "EF", {{"DES_CLASSE", "EUCALIPTO"}});
    insertInvoice(t.db(), 4, "EF", 4, {{"Dat_nfe", QDateTime(QDate(2026, 6, 2), QTime())}});

    const reports::ReportRun report = run(QDate(2026, 6, 1), QDate(2026, 6, 30));
    ASSERT_TRUE(report.report);
    const QList<QStringList> rows =
        parseCsv(exportedText(report, reports::ExportFormat::Csv, out.filePath("r.csv")), CsvCells::Trimmed);
    QList<QStringList> details;
    // Detail lines are kept by their first cell, a 10-character dd/MM/yyyy date; header, title and
    // total lines fail this test.
    for (const QStringList& row : rows)
        if (!row.isEmpty() && row[0].contains('/') && row[0].size() == 10) details << row;
    ASSERT_EQ(details.size(), 2);
    EXPECT_EQ(details[0],
              (QStringList{"01/06/2026", "9001", "1", "101", "PRJ-1", "K-7", "EMPREITEIRO UM", "CURVELO/MG",
                           "ABC1234/MG", "JOAO MOTORISTA", "4455", "30/05/2026", "29,50"}));
    // Exit 2 has no packing list, so the packing-list and project cells come out empty while its
    // exit columns are still filled.
    EXPECT_EQ(details[1],
              (QStringList{"30/06/2026", "9002", "2", "", "", "K-7", "EMPREITEIRO UM", "CURVELO/MG",
                           "ABC1234/MG", "JOAO MOTORISTA", "4455", "30/05/2026", "29,50"}));

    const QString text = exportedText(report, reports::ExportFormat::Text, out.filePath("r.txt"));
    EXPECT_TRUE(text.contains("EXPEDIÇÃO DE CARVÃO VEGETAL"));
    EXPECT_TRUE(text.contains("SIDERURGICA TESTE - RUA DO ACO 1 - CENTRO / MG"));
    EXPECT_TRUE(text.contains("Período: 01/06/2026 a 30/06/2026"));
}

TEST_P(RelExpedicao, NoExitInThePeriod) {
    exitWithInvoice(1, QDateTime(QDate(2026, 6, 1), QTime()), true);
    const reports::ReportRun report = run(QDate(2026, 5, 1), QDate(2026, 5, 31));
    // With no exit in the period no report is built, and the run carries the message to show
    // instead.
    EXPECT_FALSE(report.report);
    EXPECT_EQ(report.noDataMessage, "Não existe saída para esta selecão");
}

BRASALIS_INSTANTIATE_BACKENDS(RelExpedicao);

} // namespace
