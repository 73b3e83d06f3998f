// The IBAMA Annex II forms and the supply and consumption reports, exported to text and read back.
#include "environment/windows/tfrel_controle.h"
#include "environment/windows/tfrel_desm.h"
#include "environment/windows/tfrel_ent_mun.h"
#include "environment/windows/tfrel_fornec.h"
#include "environment/windows/tfrel_ibama.h"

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

// The report period is March 2026, and every invoice is dated on its first day.
const QDate kDay1(2026, 3, 1), kDay2(2026, 3, 31);
// This text and the next are the reports' "no data" messages, kept exactly as the reports spell
// them.
const QString kNoSelection = "Não existe entrada para esta selecão";
const QString kNoEntries = "Não exite entradas para o período";

// m_files gives each exported text file a new name. m_ticket numbers entries from 101, so a test's
// first invoice is number 5101.
class SupplyReports : public ::testing::TestWithParam<std::string> {
  protected:
    TestDatabase t{GetParam(), Setup::TablesOnly};
    QTemporaryDir out;
    int m_files = 0, m_ticket = 100;

    QSqlDatabase db() const { return t.db(); }

    // Company name, period, print time and address are fixed, so headers and footers compare
    // exactly.
    ReportRun run(const reports::ReportBuilder& build, const QVariantMap& options = {}) {
        ReportInput input;
        input.db = db();
        input.companyName = "SIDERURGICA TESTE";
        input.period = {kDay1, kDay2};
        input.options = options;
        input.printedAt = QDateTime(QDate(2026, 6, 1), QTime(14, 5, 9));
        input.settings.enderecoFemago = "Rua 82, 400 - Goiânia - Fone (62) 3201-5150";
        return build(input);
    }
    // simplified() collapses runs of blanks to one, so expected lines ignore column widths.
    QList<QStringList> pages(const ReportRun& run) {
        QList<QStringList> result = textPages(
            exportedText(run, reports::ExportFormat::Text, out.filePath(QString("r%1.txt").arg(++m_files))));
        for (QStringList& page : result)
            for (QString& line : page)
                line = line.simplified();
        return result;
    }
    // The lines of every page that match, or the report's "no data" message.
    QStringList lines(const ReportRun& run, const QString& pattern) {
        // A run without a report yields its no-data message, so callers compare one list either
        // way.
        if (!run.report) return {run.noDataMessage};
        QStringList found;
        for (const QStringList& page : pages(run))
            found << page.filter(QRegularExpression(pattern));
        return found;
    }

    // An entry invoice of a producer: guide, class, volumes on the guide and received (entry and invoice).
    void invoice(const QString& producer, int guide, const QString& classe, double guideM3, double m3,
                 const QString& uf = "MG", double invoiceM3 = -1, const QString& authorization = "AD-1") {
        // The ticket also fixes the invoice number, ticket + 5000. CIC_PRODUTOR is the name's
        // length times 111, giving 333 for ANA and 555 for BRUNO. NRO_NF_AVULSA is guide + 1000,
        // so guide 901 gives 1901.
        const int ticket = ++m_ticket;
        insertEntry(db(), ticket, "EF",
                    {{"Nom_produtor", producer},
                     {"CIC_PRODUTOR", QString::number(producer.size() * 111)},
                     {"End_produtor", "FAZENDA " + producer},
                     {"Cod_uf_produtor", uf},
                     {"Nom_munic_produtor", "CURVELO"},
                     {"DES_CLASSE", classe},
                     {"Cod_aut_desmate", authorization},
                     {"NRO_NF_AVULSA", QString::number(guide + 1000)},
                     {"Dat_nf_avulsa", QDateTime(kDay1, QTime())},
                     {"QTD_M3_AVULSA", guideM3},
                     {"QTD_M3", m3}});
        // An invoiceM3 of -1 means the invoice repeats the entry's m3, and Vlr_total is always 100
        // per m3.
        insertInvoice(db(), ticket, "EF", ticket + 5000,
                      {{"Dat_nfe", QDateTime(kDay1, QTime(9, 0))},
                       {"Qtd_m3", invoiceM3 < 0 ? m3 : invoiceM3},
                       {"Vlr_total", 100 * m3},
                       {"Nro_guia", guide},
                       {"Nro_selo", 77}});
    }
};

// ---- IBAMA Annex II --------------------------------------------------------------------------------

// Every class beginning with the chosen class's letter; the state bound; no invoice of volume 0.
TEST_P(SupplyReports, AnnexTwoSelectsStateAndClassInitial) {
    // Classes EUCALIPTO and ESSENCIA share the initial E, and NATIVO does not. Guide 904's class
    // is lower case. Guide 905 is from BA, and guide 906's invoice has volume 0.
    invoice("ANA", 901, "EUCALIPTO", 1, 1);
    invoice("ANA", 902, "ESSENCIA", 1, 1);
    invoice("ANA", 903, "NATIVO", 1, 1);
    invoice("ANA", 904, "eucalipto", 1, 1);
    invoice("ANA", 905, "EUCALIPTO", 1, 1, "BA");
    invoice("ANA", 906, "EUCALIPTO", 1, 1, "MG", 0);
    insertRow(db(), "classe", {{"DES_CLASSE", "EUCALIPTO"}});
    // This lambda returns the first word of each guide row (9xx) or of the "Não…" message.
    const auto guides = [this](const QVariantMap& options) {
        QStringList found;
        for (const QString& line : lines(run(environment::buildRelIbama, options), "^(9\\d\\d |Não)"))
            found << line.section(' ', 0, 0);
        // Classes that differ in case alone are ordered by each database's collation.
        found.sort();
        return found;
    };
    // A class of "%" is taken as a plain value, not a pattern, and finds nothing. The quoted state
    // likewise matches no row.
    const struct {
        QVariantMap options;
        QStringList guides;
    } cases[] = {
        {{{"uf", "MG"}}, {"901", "902", "903", "904"}},
        {{{"uf", "MG"}, {"classe", "EUCALIPTO"}}, {"901", "902", "904"}},
        {{{"uf", "MG"}, {"classe", "NATIVO"}}, {"903"}},
        {{{"uf", "MG"}, {"classe", "%"}}, {"Não"}},
        {{{"uf", "BA"}}, {"905"}},
        {{{"uf", "MG' OR 'x'='x"}}, {"Não"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.value("classe").toString().toStdString() + " " +
                     c.options.value("uf").toString().toStdString());
        EXPECT_EQ(guides(c.options), c.guides);
    }
}

// There are 24 invoices of 1.5 m3 on 1 m3 guides. Page 1 holds 23 of them, a total of 34,50, and
// page 2 carries the running 36,00. The difference is 36 − 24 = 12,00.
TEST_P(SupplyReports, AnnexTwoCountsTwentyThreeLinesAPageWithRunningTotals) {
    for (int i = 0; i < 24; ++i)
        invoice("ANA", 900 + i, "EUCALIPTO", 1, 1.5);
    const QList<QStringList> p = pages(run(environment::buildRelIbama, {{"uf", "MG"}}));
    ASSERT_EQ(p.size(), 2);
    EXPECT_EQ(p[0].filter(QRegularExpression("^9\\d\\d ")).size(), 23);
    EXPECT_EQ(p[0].filter("Estado:"), QStringList{"Estado: MG 1 / 2"});
    EXPECT_EQ(p[1].filter("Estado:"), QStringList{"Estado: MG 2 / 2"});
    EXPECT_EQ(p[0].filter("Mês/Ano"), QStringList{"Mês/Ano: 03/2026"});
    EXPECT_EQ(p[0].filter("TOTAL ->"), QStringList{"TOTAL -> 34,50"});
    EXPECT_EQ(p[1].filter("TOTAL ->"), QStringList{"TOTAL -> 36,00"});
    EXPECT_EQ(p[1].filter("Diferença entre"),
              QStringList{"Diferença entre VOLUME transportado e recebido na EMPRESA (+ ou -) -> 12,00"});
}

// One form per supplier, each with its own totals, its supplier line and the invoice's volume.
TEST_P(SupplyReports, AnnexTwoPerSupplierGivesEachSupplierItsForm) {
    // BRUNO's form shows the invoice's 4,00, not the entry's 3, and its difference is 4 − 2 =
    // 2,00. ANA's form shows 1 + 2 = 3,00 received against 2 transported. Forms come in name order
    // although BRUNO was inserted first.
    invoice("BRUNO", 903, "EUCALIPTO", 2, 3, "MG", 4);
    invoice("ANA", 901, "EUCALIPTO", 1, 1);
    invoice("ANA", 902, "NATIVO", 1, 2);
    const QList<QStringList> p = pages(run(environment::buildRelIbamaForn, {{"uf", "MG"}}));
    ASSERT_EQ(p.size(), 2);
    const QStringList expected[] = {
        {"901 AD-1 EUCALIPTO CARVÃO VEGETAL 1,00 1901 01/03/2026 1,00",
         "902 AD-1 NATIVO CARVÃO VEGETAL 1,00 1902 01/03/2026 2,00",
         "Diferença entre VOLUME transportado e recebido na EMPRESA (+ ou -) -> 1,00", "TOTAL -> 3,00",
         "ANA - FAZENDA ANA - CURVELO/MG"},
        {"903 AD-1 EUCALIPTO CARVÃO VEGETAL 2,00 1903 01/03/2026 4,00",
         "Diferença entre VOLUME transportado e recebido na EMPRESA (+ ou -) -> 2,00", "TOTAL -> 4,00",
         "BRUNO - FAZENDA BRUNO - CURVELO/MG"},
    };
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(p[i].filter(QRegularExpression("^(9\\d\\d |Diferença|TOTAL|ANA|BRUNO)")), expected[i]);
        EXPECT_EQ(p[i].filter("Número:"), QStringList{"Número: 1"});
    }
}

// A supplier's form holds twenty-three lines a page and numbers its own pages; its totals close its
// last page.
TEST_P(SupplyReports, AnnexTwoPerSupplierFormsHoldTwentyThreeLinesAndNumberTheirPages) {
    // Each case gives ANA's and BRUNO's invoice counts, the rows on each page, the page numbers
    // and which pages carry totals. Page numbers restart at 1 for each supplier's form.
    const struct {
        int ana, bruno;
        QList<int> linesPerPage;
        QStringList numbers;
        QList<bool> totals;
    } cases[] = {
        {23, 1, {23, 1}, {"Número: 1", "Número: 1"}, {true, true}},
        {25, 1, {23, 2, 1}, {"Número: 1", "Número: 2", "Número: 1"}, {false, true, true}},
        {1,
         47,
         {1, 23, 23, 1},
         {"Número: 1", "Número: 1", "Número: 2", "Número: 3"},
         {true, false, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 + %2").arg(c.ana).arg(c.bruno).toStdString());
        // Both tables are emptied between cases. m_ticket keeps counting, so tickets stay unique.
        data::exec(db(), "DELETE FROM nfe");
        data::exec(db(), "DELETE FROM ent_carvao");
        for (int i = 0; i < c.ana; ++i)
            invoice("ANA", 900 + i, "EUCALIPTO", 1, 1);
        for (int i = 0; i < c.bruno; ++i)
            invoice("BRUNO", 950 + i, "EUCALIPTO", 1, 1);
        QList<int> counts;
        QStringList numbers;
        QList<bool> totals;
        for (const QStringList& page : pages(run(environment::buildRelIbamaForn, {{"uf", "MG"}}))) {
            counts << int(page.filter(QRegularExpression("^9\\d\\d ")).size());
            numbers << page.filter("Número:");
            totals << !page.filter(QRegularExpression("^TOTAL ->")).isEmpty();
        }
        EXPECT_EQ(counts, c.linesPerPage);
        EXPECT_EQ(numbers, c.numbers);
        EXPECT_EQ(totals, c.totals);
    }
}

// ---- Supply reports --------------------------------------------------------------------------------

// All invoices of one supplier and authorization make one line, of the chosen state only.
TEST_P(SupplyReports, ClearingProcessGroupsSupplierAndAuthorization) {
    // ANA under AD-5 sums to 3 + 4 = 7; the BA invoice is left out. The general total is 7 + 5 + 2
    // = 14.
    invoice("BRUNO", 901, "EUCALIPTO", 1, 2, "MG", -1, "AD-7");
    invoice("ANA", 902, "EUCALIPTO", 1, 3, "MG", -1, "AD-5");
    invoice("ANA", 903, "NATIVO", 1, 4, "MG", -1, "AD-5");
    invoice("ANA", 904, "NATIVO", 1, 5, "MG", -1, "AD-6");
    invoice("ANA", 905, "NATIVO", 1, 6, "BA", -1, "AD-5");
    const ReportRun r = run(environment::buildRelDesm, {{"uf", "MG"}});
    EXPECT_EQ(lines(r, "^(ANA|BRUNO|Total|RELAT)"),
              (QStringList{"RELATÓRIO DE AQUISIÇÃO POR PROCESSO DE DESMATE 01/03/2026 a 31/03/2026 - UF:MG "
                           "01/06/2026 14:05:09",
                           "ANA AD-5 7,00", "ANA AD-6 5,00", "BRUNO AD-7 2,00",
                           "Total Geral .................................: 14,00"}));
    EXPECT_EQ(lines(run(environment::buildRelDesm, {{"uf", "GO"}}), "^Não"), QStringList{kNoEntries});
}

// A group's names print on its first line only, the same when laid out again.
TEST_P(SupplyReports, SpeciesReportsNameEachGroupOnItsFirstLine) {
    // These lines come from one built report exported twice. Equal results show the layout does
    // not depend on being laid out a first time.
    invoice("ANA", 901, "EUCALIPTO", 1, 2);
    invoice("ANA", 902, "NATIVO", 1, 3);
    invoice("BRUNO", 903, "EUCALIPTO", 1, 4, "BA");
    const ReportRun bySupplier = run(environment::buildRelEntFor);
    for (int pass = 0; pass < 2; ++pass)
        EXPECT_EQ(lines(bySupplier, "^(333|555|EUCALIPTO|NATIVO|[0-9.,]+ [0-9.,]+$|Total)"),
                  (QStringList{"333 ANA EUCALIPTO 2,00 200,00", "NATIVO 3,00 300,00", "5,00 500,00",
                               "555 BRUNO EUCALIPTO 4,00 400,00", "4,00 400,00",
                               "Total Geral .................................: 9,00 900,00"}));

    // By municipality the general total goes on a page of its own.
    const QList<QStringList> p = pages(run(environment::buildRelEntMun));
    ASSERT_EQ(p.size(), 2);
    EXPECT_EQ(p[0].filter(QRegularExpression("^(BA|MG|EUCALIPTO|NATIVO|[0-9.,]+ [0-9.,]+$)")),
              (QStringList{"BA/CURVELO EUCALIPTO 4,00 400,00", "4,00 400,00",
                           "MG/CURVELO EUCALIPTO 2,00 200,00", "NATIVO 3,00 300,00", "5,00 500,00"}));
    EXPECT_EQ(p[1].filter("Total Geral"),
              QStringList{"Total Geral .................................: 9,00 900,00"});
}

// Without a state every state is listed, each on its own page under its name.
TEST_P(SupplyReports, SuppliersListEachStateOnItsOwnPage) {
    // Page headings are the state names from the state table. BA comes first, and ANA's two
    // EUCALIPTO invoices merge into one 5,00 line.
    insertState(db(), "MG", "MINAS GERAIS");
    insertState(db(), "BA", "BAHIA");
    invoice("ANA", 901, "EUCALIPTO", 1, 2);
    invoice("ANA", 902, "EUCALIPTO", 1, 3);
    invoice("BRUNO", 903, "NATIVO", 1, 4, "BA");
    const QList<QStringList> p = pages(run(environment::buildRelFornec));
    ASSERT_EQ(p.size(), 2);
    EXPECT_EQ(p[0].filter(QRegularExpression("^(BAHIA|MINAS|BRUNO|ANA)")),
              (QStringList{"BAHIA", "BRUNO 555 FAZENDA BRUNO CURVELO AD-1 NATIVO 4,00"}));
    EXPECT_EQ(p[1].filter(QRegularExpression("^(BAHIA|MINAS|BRUNO|ANA|Total)")),
              (QStringList{"MINAS GERAIS", "ANA 333 FAZENDA ANA CURVELO AD-1 EUCALIPTO 5,00",
                           "Total Volume Recebido: 9,00"}));
    // There is no NATIVO in MG, so the message is kNoSelection. The lower-case "nativo" still
    // finds BRUNO's NATIVO invoice in BA.
    EXPECT_EQ(lines(run(environment::buildRelFornec, {{"uf", "MG"}, {"classe", "NATIVO"}}), "^Não"),
              QStringList{kNoSelection});
    EXPECT_EQ(lines(run(environment::buildRelFornec, {{"uf", "BA"}, {"classe", "nativo"}}), "^BRUNO").size(),
              1);
}

// Thirty lines a page: 31 rows make two sheets; the foundation's line and the registration typed.
TEST_P(SupplyReports, ConsumptionControlCountsThirtyLinesAPage) {
    // Even i are GO and odd i are MG: 16 and 15 invoices of 2 m3 on 1 m3 guides.
    for (int i = 0; i < 31; ++i)
        invoice("ANA", 900 + i, "EUCALIPTO", 1, 2, i % 2 ? "MG" : "GO");
    const QList<QStringList> p = pages(run(environment::buildRelControle, {{"registro-femago", "GO-123"}}));
    ASSERT_EQ(p.size(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(p[i].filter("01 - Folhas"),
                  QStringList{QString("GOVERNO DE GOIÁS 01 - Folhas Nº %1 DE 2").arg(i + 1)});
    // All 31 rows without a state make 30 on sheet 1. The totals are 31,00 transported and 62,00
    // received, a difference of 31,00.
    EXPECT_EQ(p[0].filter(QRegularExpression("^9\\d\\d ")).size(), 30);
    EXPECT_EQ(p[0].filter("Goiânia"), QStringList{"Rua 82, 400 - Goiânia - Fone (62) 3201-5150"});
    EXPECT_EQ(p[0].filter("FEMAGO:").join("").section("FEMAGO: ", 1), "GO-123");
    // Row 900 shows seal 77, the guide's avulsa number 1900 and invoice 5101, which is ticket 101
    // + 5000.
    EXPECT_EQ(p[0].filter(QRegularExpression("^900 ")),
              QStringList{"900 77 3 AD-1 CURVELO EUCALIPTO 1,00 1900 01/03/2026 1 5101 01/03/2026 2,00"});
    EXPECT_EQ(p[1].filter("TOTAIS"),
              QStringList{"OBSERVAÇÕES: 31,00 <<<<<<<<<<<<<<<<<<<< TOTAIS >>>>>>>>>>>>>>>>>>>> 62,00"});
    EXPECT_EQ(p[1].filter("27 -"), QStringList{"27 - DIFERENÇA ENTRE TOTAL TRANSPORTADO E RECEBIDO 31,00"});
    // A state chosen leaves the others out.
    EXPECT_EQ(lines(run(environment::buildRelControle, {{"uf", "MG"}}), "^9\\d\\d ").size(), 15);
}

// The SupplyReports tests run once for each backend name the macro supplies.
BRASALIS_INSTANTIATE_BACKENDS(SupplyReports);

} // namespace
