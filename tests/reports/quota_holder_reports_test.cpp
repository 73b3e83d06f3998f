// Entries per quota holder (percentage and R$ 1,00 per m3), exported to text and read back.
#include "reports/engine/export.h"
#include "reports/windows/tfrel_cotista.h"
#include "reports/windows/tfrel_cotista2.h"

#include "support/builders.h"
#include "support/reportoutput.h"
#include "support/testdb.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gmock/gmock.h>

using namespace brasalis;
using namespace brasalis::test;
using reports::ReportInput;
using reports::ReportRun;
using ::testing::ElementsAre;

namespace {

// The period runs from kDay1 to kDay2; the fixture dates invoices at kDay1's first second and
// kDay2's last second, which must be counted, and at the midnight after kDay2, which must not.
const QDate kDay1(2026, 3, 1), kDay2(2026, 3, 2);

// Each instance runs on the backend named by its parameter, against a database with the tables
// only and no rows; out receives the text export.
class QuotaHolderReports : public ::testing::TestWithParam<std::string> {
  protected:
    TestDatabase t{GetParam(), Setup::TablesOnly};
    QTemporaryDir out;

    QSqlDatabase db() const { return t.db(); }

    // percent is the commission percentage and quota the number that entries are matched by when
    // no holder is chosen; for example, 5 % of an invoice of 1000 prints a commission of 50,00.
    void holder(const QString& name, const QString& shortName, double percent, double quota) {
        insertRow(db(), "cotista",
                  {{"Nom_cotista", name},
                   {"Nom_cotista_red", shortName},
                   {"Per_comissao", percent},
                   {"Num_cota", quota}});
    }
    // Writes an entry and its invoice under the same ticket and fato, both dated when. storedName
    // goes only on the entry, so a holder can be renamed without renaming her entries.
    void invoice(int ticket, int nfe, const QDateTime& when, double quota, const QString& storedName,
                 double m3, double density, double total, const QString& fato = "EF") {
        insertEntry(db(), ticket, fato,
                    {{"Num_cota", quota},
                     {"Nom_cotista", storedName},
                     {"NRO_PLACA", "ABC1234"},
                     {"NRO_NF_AVULSA", QString("NF%1").arg(ticket)},
                     {"Qtd_kg_m3", density},
                     {"DAT_ENTRADA", when}});
        insertInvoice(db(), ticket, fato, nfe, {{"Dat_nfe", when}, {"Qtd_m3", m3}, {"Vlr_total", total}});
    }

    // JOAO (5 %, quota 10) with two invoices; MARIA (10 %, quota 20) with one invoice whose entry still
    // carries her former name; an entry of quota 99 named JOAO; rows outside the period or of a sale.
    void fixture() {
        holder("JOAO DA SILVA", "JOAO", 5, 10);
        holder("MARIA DE SOUZA", "MARIA", 10, 20);
        // Ticket 1 at midnight of kDay1 checks that the period's first instant is included.
        invoice(1, 101, QDateTime(kDay1, QTime(0, 0)), 10, "JOAO", 10, 250, 1000);
        invoice(2, 102, QDateTime(kDay2, QTime(23, 59, 59)), 10, "JOAO", 20, 230, 2000);
        invoice(3, 103, QDateTime(kDay1, QTime(9, 0)), 20, "MARIA ANTIGA", 5, 260, 500);
        invoice(4, 104, QDateTime(kDay1, QTime(10, 0)), 99, "JOAO", 1, 200, 100);
        // Ticket 5 at the midnight after kDay2 falls outside the period and must not appear in any
        // listing.
        invoice(5, 105, QDateTime(kDay2.addDays(1), QTime(0, 0)), 10, "JOAO", 7, 240, 700);
        // Fato "SC" instead of the default "EF": invoice 106 lies inside the period but never
        // appears.
        invoice(6, 106, QDateTime(kDay1, QTime(11, 0)), 10, "JOAO", 3, 240, 300, "SC");
    }

    // An empty cotista leaves the option unset, so every holder is printed. printedAt fixes the
    // header's printing time at 01/06/2026 14:05:09.
    ReportRun run(const reports::ReportBuilder& build, const QString& cotista = {}) {
        ReportInput input;
        input.db = db();
        input.companyName = "SIDERURGICA TESTE";
        input.period = {kDay1, kDay2};
        input.printedAt = QDateTime(QDate(2026, 6, 1), QTime(14, 5, 9));
        if (!cotista.isEmpty()) input.options.insert("cotista", cotista);
        return build(input);
    }

    // The pages of the text export, each as its lines, the texts of a line parted by single blanks:
    // these tests read the values printed (the columns are the engine's, tested with it).
    QList<QStringList> pages(const ReportRun& run) {
        // Every call writes the same file, so the previous export is overwritten.
        QList<QStringList> result =
            textPages(exportedText(run, reports::ExportFormat::Text, out.filePath("report.txt")));
        for (QStringList& page : result)
            for (QString& line : page)
                line = line.simplified();
        return result;
    }
    // Invoice numbers of the detail lines, in print order.
    QStringList invoices(const ReportRun& run) {
        QStringList numbers;
        // page.mid(2) skips each page's two header lines. Only lines starting with a date and a
        // blank are detail lines, and their second word is the invoice number; total lines such as
        // "35,00 ..." start with a number and are skipped.
        for (const QStringList& page : pages(run))
            for (const QString& line : page.mid(2))
                if (QRegularExpression("^\\d\\d/\\d\\d/\\d{4} ").match(line).hasMatch())
                    numbers << line.section(' ', 1, 1);
        return numbers;
    }
};

TEST_P(QuotaHolderReports, PercentageCommissionWithGroupAndPeriodTotals) {
    fixture();
    const QList<QStringList> p = pages(run(reports::buildRelCotista));
    // The first page holds the holders' groups and the second page only the period's totals.
    ASSERT_EQ(p.size(), 2);
    EXPECT_THAT(
        p[0].mid(0, 2),
        ElementsAre(
            "SIDERURGICA TESTE PAG: 1",
            "Entradas de Carvão por Cotista no Período de 01/03/2026 a 02/03/2026 01/06/2026 14:05:09"));
    // Holders matched by quota number: quota 99 has no holder, MARIA's renamed entry still counts.
    EXPECT_THAT(p[0].mid(2),
                ElementsAre("Cotista: JOAO",
                            "Data Nro NFE Placa NFPr Volume(m3) Densidade Valor pago Comissão",
                            "01/03/2026 101 ABC1234 NF1 10,00 250,00 Kg/m3 1.000,00 50,00",
                            "02/03/2026 102 ABC1234 NF2 20,00 230,00 Kg/m3 2.000,00 100,00",
                            "Total geral .............. 30,00 240,00 Kg/m3 3000,00 150,00", "Cotista: MARIA",
                            "Data Nro NFE Placa NFPr Volume(m3) Densidade Valor pago Comissão",
                            "01/03/2026 103 ABC1234 NF3 5,00 260,00 Kg/m3 500,00 50,00",
                            "Total geral .............. 5,00 260,00 Kg/m3 500,00 50,00"));
    // The period's totals on a page of their own, the density averaged over every line.
    EXPECT_THAT(p[1].mid(2), ElementsAre("35,00 246,67 Kg/m3 3500,00 200,00"));
}

// At R$ 1,00 per m3 the commission equals the volume. Choosing JOAO by name takes in invoice 104
// of quota 99, and the lines follow date and time: 101, 104, then 102. The density is
// (250+200+230)/3 = 226,67.
TEST_P(QuotaHolderReports, CommissionPerCubicMetreRepeatsCaptionsInTheFooter) {
    fixture();
    const QList<QStringList> p = pages(run(reports::buildRelCotista2, "JOAO"));
    ASSERT_EQ(p.size(), 2);
    EXPECT_THAT(p[0].mid(2), ElementsAre("Cotista: JOAO",
                                         "Data Nro NFE Placa NFPr Volume(m3) Densidade Valor pago Comissão",
                                         "01/03/2026 101 ABC1234 NF1 10,00 250,00 Kg/m3 1.000,00 10,00",
                                         "01/03/2026 104 ABC1234 NF4 1,00 200,00 Kg/m3 100,00 1,00",
                                         "02/03/2026 102 ABC1234 NF2 20,00 230,00 Kg/m3 2.000,00 20,00",
                                         "Volume(m3) Valor pago",
                                         "Total geral .............. 31,00 226,67 Kg/m3 3100,00 31,00"));
    EXPECT_THAT(p[1].mid(2), ElementsAre("31,00 226,67 Kg/m3 3100,00 31,00"));
}

TEST_P(QuotaHolderReports, ChosenHolderIsMatchedByTheNameStoredOnTheEntry) {
    fixture();
    const struct {
        QString cotista;
        QStringList invoices;
    } cases[] = {
        {"", {"101", "102", "103"}},
        // The entry of quota 99 carries JOAO's name.
        {"JOAO", {"101", "104", "102"}},
        // Her only entry still carries her former name.
        {"MARIA", {}},
        {"NINGUEM", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cotista.toStdString());
        // Both builders must select the same invoices for every case.
        for (const reports::ReportBuilder& build : {reports::ReportBuilder(reports::buildRelCotista),
                                                    reports::ReportBuilder(reports::buildRelCotista2)}) {
            const ReportRun r = run(build, c.cotista);
            if (c.invoices.isEmpty()) {
                // When nothing matches, no report is built and only the message is returned.
                EXPECT_FALSE(r.report.has_value());
                EXPECT_EQ(r.noDataMessage, "Não exite entradas para o período");
            } else {
                EXPECT_EQ(invoices(r), c.invoices);
            }
        }
    }
}

// fixture() is not called, so the list holds just these two holders, in insertion order rather
// than alphabetical order.
TEST_P(QuotaHolderReports, HolderListFollowsTheTableOrder) {
    holder("ZECA", "ZECA", 1, 3);
    holder("ANA", "ANA", 1, 4);
    EXPECT_EQ(reports::quotaHolderShortNames(db()), QStringList({"ZECA", "ANA"}));
}

// Runs every test above once per database backend.
BRASALIS_INSTANTIATE_BACKENDS(QuotaHolderReports);

} // namespace
