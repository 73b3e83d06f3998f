// The IEF acquisition forms (by invoice or guide, by guide lot, by guide control) and the quarterly
// supply report, exported to text and read back.
#include "environment/windows/tfrel_ief.h"
#include "environment/windows/tfrel_ief2.h"
#include "environment/windows/tfrel_ief3.h"
#include "environment/windows/tfrel_iefrts.h"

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

// The default period, March 2026; invoice() dates entries on kDay1 by default, and
// kDay2.addDays(1) places an entry just outside the period.
const QDate kDay1(2026, 3, 1), kDay2(2026, 3, 31);

// Runs once per database backend. Each test gets its own tables-only TestDatabase and its own
// temporary output directory.
class IefReports : public ::testing::TestWithParam<std::string> {
  protected:
    TestDatabase t{GetParam(), Setup::TablesOnly};
    QTemporaryDir out;
    // Shared by invoice() and pages(), so ticket numbers and export file names never repeat within
    // one test.
    int m_next = 0;

    QSqlDatabase db() const { return t.db(); }

    // Builds one report from fixed input. The company name and print time never change, so the
    // text of the page headers does not change between runs.
    ReportRun run(const reports::ReportBuilder& build, const QVariantMap& options = {{"uf", "MG"}},
                  QDate from = kDay1, QDate to = kDay2) {
        ReportInput input;
        input.db = db();
        input.companyName = "SIDERURGICA TESTE";
        input.period = {from, to};
        input.options = options;
        input.printedAt = QDateTime(QDate(2026, 6, 1), QTime(14, 5, 9));
        return build(input);
    }
    // The pages of the text export, the texts of each line parted by single blanks.
    QList<QStringList> pages(const ReportRun& run) {
        // Each call exports to a new file (r1.txt, r2.txt, …), so exporting one run twice never
        // overwrites an earlier file.
        QList<QStringList> result = textPages(
            exportedText(run, reports::ExportFormat::Text, out.filePath(QString("r%1.txt").arg(++m_next))));
        for (QStringList& page : result)
            for (QString& line : page)
                line = line.simplified();
        return result;
    }
    // The detail lines of every page: those that begin with a guide number.
    QStringList lines(const ReportRun& run, const QString& start = "^9\\d\\d( |$)") {
        QStringList found;
        for (const QStringList& page : pages(run))
            for (const QString& line : page)
                if (QRegularExpression(start).match(line).hasMatch()) found << line;
        return found;
    }
    // "Nativa", "Plantada" and "Manejada" as the last page prints them.
    QStringList classTotals(const ReportRun& run) {
        QStringList totals;
        const QList<QStringList> p = pages(run);
        if (p.isEmpty()) return totals;
        for (const QString& line : p.last())
            for (const char* name : {"Nativa :", "Plantada:", "Manejada:"})
                if (line.startsWith(name))
                    totals << line.mid(int(strlen(name))).trimmed().section(QChar(' '), 0, 0);
        return totals;
    }

    // An entry invoice of the producer's state, with its guide; volumes on the guide and received.
    void invoice(int guide, const QString& classe, double guideM3, double m3, const QString& uf = "MG",
                 const QDate& day = kDay1, const QString& fato = "EF") {
        // The first call in a test gives ticket 101. The invoice number is the ticket plus 5000,
        // and the loose-invoice number is the guide number plus 1000.
        const int ticket = ++m_next + 100;
        insertEntry(db(), ticket, fato,
                    {{"Cod_uf_produtor", uf},
                     {"Nom_munic_produtor", "CURVELO"},
                     {"DES_CLASSE", classe},
                     {"Cod_aut_desmate", "AD-" + QString::number(guide)},
                     {"NRO_NF_AVULSA", QString::number(guide + 1000)},
                     {"Dat_nf_avulsa", QDateTime(day, QTime())},
                     {"QTD_M3_AVULSA", guideM3},
                     {"QTD_M3", m3},
                     {"DAT_ENTRADA", QDateTime(day, QTime())},
                     {"End_produtor", "FAZENDA " + classe}});
        // Uses the same ticket and fact code as the entry above, which ties the invoice row to its
        // entry.
        insertInvoice(db(), ticket, fato, ticket + 5000,
                      {{"Dat_nfe", QDateTime(day, QTime(10, 0))},
                       {"Qtd_m3", m3},
                       {"Nro_guia", guide},
                       {"Nro_selo", 7}});
    }
    // By default the guide has a blank status, lot 1, and a cancellation date of 1 January 1900.
    void guide(int number, const QString& status = " ",
               const QVariant& cancelled = QDateTime(QDate(1900, 1, 1), QTime()), const QString& uf = "MG",
               int lot = 1) {
        insertRow(db(), "guia",
                  {{"COD_UF", uf},
                   {"NRO_GUIA", number},
                   {"LOTE", lot},
                   {"STATUS", status},
                   {"DAT_CANCEL", cancelled}});
    }
    // Registers one lot of guide numbers, first to last, for a state, delivered on kDay1.
    void lot(int number, int first, int last, const QString& uf = "MG") {
        insertRow(db(), "gca",
                  {{"Lote", number},
                   {"Num_ini", first},
                   {"Num_fim", last},
                   {"Estado", uf},
                   {"Entrega", QDateTime(kDay1, QTime())}});
    }
};

// ---- Pages -----------------------------------------------------------------------------------------

// Each form holds its own number of lines on a page, and the count of pages follows the rows.
TEST_P(IefReports, PagesHoldTheirLinesAndCountTheRows) {
    // Creates guides 900–940. All of them fall inside lot 1's range (900–999) and all are
    // registered, so each of the three forms lists all 41.
    for (int i = 0; i < 41; ++i)
        invoice(900 + i, "EUCALIPTO", 1, 1);
    lot(1, 900, 999);
    for (int i = 0; i < 41; ++i)
        guide(900 + i);

    const struct {
        const char* name;
        reports::ReportBuilder build;
        int rows;
        QStringList folhas;
        QList<int> linesPerPage;
    } cases[] = {
        {"ief 41", environment::buildRelIef, 41, {"1 / 3", "2 / 3", "3 / 3"}, {20, 20, 1}},
        {"ief2 41", environment::buildRelIef2, 41, {"1 / 3", "2 / 3", "3 / 3"}, {19, 19, 3}},
        {"ief3 41", environment::buildRelIef3, 41, {"1 / 3", "2 / 3", "3 / 3"}, {19, 19, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList folhas;
        QList<int> counts;
        for (const QStringList& page : pages(run(c.build))) {
            for (const QString& line : page) {
                const auto m = QRegularExpression("Nº Folha (\\d+ / \\d+)").match(line);
                if (m.hasMatch()) folhas << m.captured(1);
            }
            // Counts the detail lines on this page only: a guide number followed by a blank.
            counts << int(page.filter(QRegularExpression("^9\\d\\d ")).size());
        }
        EXPECT_EQ(folhas, c.folhas);
        EXPECT_EQ(counts, c.linesPerPage);
    }
}

// With 16 lines a page, 31 rows give 16 + 15 on two pages, and 35 rows give 16 + 16 + 3 on three
// pages.
TEST_P(IefReports, RtsHoldsSixteenLinesAPage) {
    const struct {
        int rows;
        QStringList folhas;
        QList<int> linesPerPage;
    } cases[] = {
        {31, {"1 / 2", "2 / 2"}, {16, 15}},
        {35, {"1 / 3", "2 / 3", "3 / 3"}, {16, 16, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        // Clears the previous case's entries and invoices, so the 35-row case does not add to the
        // 31 rows already inserted.
        data::exec(db(), "DELETE FROM nfe");
        data::exec(db(), "DELETE FROM ent_carvao");
        // Every row gets its own class name and its own authorization, so no two rows are summed
        // into one line.
        for (int i = 0; i < c.rows; ++i)
            invoice(900 + i, QString("CLASSE %1").arg(i, 2, 10, QChar('0')), 1, 1);
        QStringList folhas;
        QList<int> counts;
        bool summary = false;
        for (const QStringList& page : pages(run(environment::buildRelIefRts))) {
            for (const QString& line : page) {
                const auto m = QRegularExpression("Nº Folha: (\\d+ / \\d+)").match(line);
                if (m.hasMatch()) folhas << m.captured(1);
            }
            // Each detail line starts with the producer's municipality, CURVELO.
            counts << int(page.filter(QRegularExpression("^CURVELO ")).size());
            // This is overwritten on every page, so after the loop it tells only whether the last
            // page holds the summary.
            summary = !page.filter(QRegularExpression("^TOTAL: ")).isEmpty();
        }
        EXPECT_EQ(folhas, c.folhas);
        EXPECT_EQ(counts, c.linesPerPage);
        EXPECT_TRUE(summary) << "the summary closes the last page";
    }
}

// ---- Class totals ----------------------------------------------------------------------------------

// Each report counts the classes into its own lists; a class outside them counts nowhere or as
// Manejada, as the report has it.
TEST_P(IefReports, ClassTotalsFollowEachReportsLists) {
    // The volumes are powers of two, so each total shows exactly which classes it holds. In the
    // lot form, Plantada 3 is Eucalipto 1 plus PINUS 2, and Manejada 52 is CERRADO 4 plus MANEJO
    // 16 plus PLANTADA 32. In the supply report, Plantada 33 is Eucalipto 1 plus PLANTADA 32. In
    // the acquisition form, PINUS, CERRADO and PLANTADA count nowhere.
    invoice(901, "Eucalipto", 1, 1);
    invoice(902, "PINUS", 2, 2);
    invoice(903, "CERRADO", 4, 4); // a native savanna class of no list
    invoice(904, "NATIVO", 8, 8);
    invoice(905, "MANEJO", 16, 16);
    invoice(906, "PLANTADA", 32, 32);
    lot(1, 900, 999);
    for (int g = 901; g <= 906; ++g)
        guide(g);

    const struct {
        const char* name;
        reports::ReportBuilder build;
        QStringList totals; // Nativa, Plantada, Manejada
    } cases[] = {
        {"ief", environment::buildRelIef, {"8,00", "1,00", "16,00"}},
        {"ief2", environment::buildRelIef2, {"8,00", "3,00", "52,00"}},
        {"ief3", environment::buildRelIef3, {"8,00", "1,00", "54,00"}},
        {"rts", environment::buildRelIefRts, {"8,00", "33,00", "16,00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built once and exported twice by the two classTotals calls below, so the second export
        // would show any totals left over from the first.
        const ReportRun r = run(c.build);
        EXPECT_EQ(classTotals(r), c.totals);
        // Laid out again (the preview, then the printer): the totals start from zero.
        EXPECT_EQ(classTotals(r), c.totals);
    }
}

// The page footer carries the totals from the first line up to its page.
TEST_P(IefReports, PageFootersRunTheTotalsUpToTheirPage) {
    // With 20 lines a page, page 1 holds the 20 Eucalipto rows. The guide total is 40, the
    // received total is 50, and the difference is 10. Page 2 carries on from there: 50 and 62,50,
    // with Nativa 12,50 from 5 × 2,5, and a difference of 12,50. Plantada stays at 50 on both
    // pages.
    for (int i = 0; i < 25; ++i)
        invoice(900 + i, i < 20 ? "EUCALIPTO" : "NATIVO", 2, 2.5);
    QStringList footers;
    for (const QStringList& page : pages(run(environment::buildRelIef))) {
        // Each page adds two strings: its TOTAIS and Diferença lines, then its lines that start
        // with Nativa or Plantada.
        footers << page.filter("TOTAIS ->").join("|") + " " + page.filter("Diferença ->").join("|");
        footers << page.filter(QRegularExpression("^(Nativa|Plantada)")).join("|");
    }
    EXPECT_THAT(footers, ElementsAre("RESUMO TOTAIS -> 40,00 50,00 Nativa : 0,00 Diferença -> 10,00",
                                     "Nativa : 0,00 Diferença -> 10,00|Plantada: 50,00",
                                     "RESUMO TOTAIS -> 50,00 62,50 Nativa : 12,50 Diferença -> 12,50",
                                     "Nativa : 12,50 Diferença -> 12,50|Plantada: 50,00"));
}

// ---- Selections ------------------------------------------------------------------------------------

TEST_P(IefReports, AcquisitionSelectsStateClassAndOrder) {
    // Inserted out of guide order, so the two orderings below give different results.
    invoice(903, "EUCALIPTO", 1, 1);
    invoice(901, "NATIVO", 1, 2);
    invoice(902, "D'ANTA", 1, 3);
    invoice(904, "EUCALIPTO", 1, 4, "BA");
    invoice(905, "EUCALIPTO", 1, 0);                         // volume 0: not listed
    invoice(906, "EUCALIPTO", 1, 6, "MG", kDay2.addDays(1)); // after the period
    invoice(907, "EUCALIPTO", 1, 7, "MG", kDay1, "SC");      // a sale
    // Sets the company's state to BA, so the case without "uf" falls back to BA.
    data::exec(db(), "UPDATE parametro SET END_EMPRESA_UF = 'BA'");
    const auto guides = [this](const QVariantMap& options) {
        QStringList numbers;
        const ReportRun r = run(environment::buildRelIef, options);
        // When no report is built, the lambda returns the no-data message as the only item, so one
        // comparison covers both outcomes.
        if (!r.report) return QStringList{r.noDataMessage};
        for (const QString& line : lines(r))
            numbers << line.section(' ', 0, 0);
        return numbers;
    };
    // Guides 905 (zero volume), 906 (after the period) and 907 (a sale) never appear. Option
    // values that contain quotes match no class or state and give the no-data message.
    const struct {
        QVariantMap options;
        QStringList guides;
    } cases[] = {
        {{{"uf", "MG"}}, {"903", "901", "902"}},
        {{{"uf", "MG"}, {"ordem", "guia"}}, {"901", "902", "903"}},
        {{{"uf", "MG"}, {"classe", "D'ANTA"}}, {"902"}},
        {{{"uf", "MG"}, {"classe", "EUCALIPTO' OR 'x'='x"}}, {"Não existe entrada para esta selecão"}},
        {{{"uf", "BA"}}, {"904"}},
        {{}, {"904"}}, // no state given: the company's
        {{{"uf", "MG' OR 'x'='x"}}, {"Não existe entrada para esta selecão"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringList(c.options.keys()).join(",").toStdString());
        EXPECT_EQ(guides(c.options), c.guides);
    }
}

// A guide whose number two lots hold is listed under each; the volume received is the entry's.
TEST_P(IefReports, GuideLotsListEachInvoiceUnderTheLotsHoldingItsGuide) {
    // The lots overlap: lot 2 covers 900–960 and lot 1 covers 940–999, so guide 950 belongs to
    // both. The expected order lists lot 1 first, then lot 2, with guides ascending within each
    // lot.
    invoice(950, "EUCALIPTO", 1, 3);
    invoice(910, "EUCALIPTO", 1, 2);
    invoice(990, "EUCALIPTO", 1, 4);
    lot(2, 900, 960);
    lot(1, 940, 999);
    // The invoice's own volume differs from the entry's.
    data::exec(db(), "UPDATE nfe SET Qtd_m3 = 9 WHERE Nro_guia = 950");
    QStringList found;
    for (const QString& line : lines(run(environment::buildRelIef2)))
        found << line.section(' ', 0, 0) + " " + line.section(' ', -1);
    EXPECT_EQ(found, (QStringList{"950 3,00", "990 4,00", "910 2,00", "950 3,00"}));
}

// Every guide of the state is listed; one not used shows its status at the limit date.
TEST_P(IefReports, GuideControlShowsTheStatusOfGuidesNotUsed) {
    // Guide 906 is of BA, so it is left out. The others are MG guides, each in its own status
    // case.
    guide(901, "Utilizada");
    invoice(901, "EUCALIPTO", 5, 5);
    guide(902);                                                      // registered, never handed out
    guide(903, "Cancelada", QDateTime(QDate(2026, 3, 10), QTime())); // cancelled before the limit
    guide(904, "Cancelada", QDateTime(QDate(2026, 4, 10), QTime())); // cancelled after it
    guide(905, "Em Transito", QVariant());                           // no cancellation date
    guide(906, "X", QVariant(), "BA");                               // another state
    // Its guide row says lot 2, but its number falls in lot 7's range (920–929). The "lote" case
    // below lists it under 000007.
    guide(920, " ", QVariant(), "MG", 2);
    lot(7, 920, 929);

    const auto statuses = [this](const QVariantMap& options) {
        QStringList found;
        for (const QString& line : lines(run(environment::buildRelIef3, options)))
            found << line.section(' ', 0, 1);
        return found;
    };
    EXPECT_EQ(statuses({{"uf", "MG"}, {"data-limite", "31/03/2026"}}),
              (QStringList{"901 7", "902", "903 Cancelada", "904 Em", "905 Em", "920 Em"}));
    EXPECT_EQ(statuses({{"uf", "MG"}, {"data-limite", "31/03/2026"}, {"lote", "000007"}}),
              (QStringList{"920 Em"}));
    // The used guide alone counts in the class totals.
    EXPECT_EQ(classTotals(run(environment::buildRelIef3, {{"uf", "MG"}, {"data-limite", "31/03/2026"}})),
              (QStringList{"0,00", "5,00", "0,00"}));

    // A blank limit stops the report at the first guide that needs it.
    const ReportRun blank = run(environment::buildRelIef3, {{"uf", "MG"}, {"data-limite", "  /  /    "}});
    // A blank limit still builds the report. The error only appears when the report is laid out
    // for export.
    ASSERT_TRUE(blank.report);
    try {
        reports::exportReport(*blank.report, reports::ExportFormat::Text, out.filePath("blank.txt"));
        ADD_FAILURE() << "no error";
    } catch (const data::DataError& e) {
        EXPECT_EQ(e.message(), "'  /  /    ' is not a valid date");
    }
    // The failed export leaves no file behind.
    EXPECT_FALSE(QFile::exists(out.filePath("blank.txt")));
}

// A missing cancellation date means the guide is in transit. The 1900 date, and a cancellation at
// 17:00 on the limit day itself, both count as cancelled. A cancellation the day after the limit
// does not. The status is given padded with blanks, and the result is trimmed.
TEST(IefGuideStatus, StatusAtTheLimitDate) {
    const QDate limit(2026, 3, 31);
    const struct {
        QVariant cancelled;
        QString expected;
    } cases[] = {
        {QVariant(), "Em Trânsito"},
        {QDateTime(QDate(1900, 1, 1), QTime()), "Cancelada"},
        {QDateTime(limit, QTime(17, 0)), "Cancelada"},
        {QDateTime(limit.addDays(1), QTime()), "Em Trânsito"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(environment::guideStatus(c.cancelled, " Cancelada ", limit, "31/03/2026"), c.expected);
    // The lot number is padded to 6 digits, the first guide number to 11 and the last to 10, with
    // fixed blanks between the fields. For example, 700001 becomes "00000700001".
    EXPECT_EQ(environment::lotLine(12, QDate(2026, 3, 1), 700001, 700600),
              "000012        01/03/2026          00000700001        0000700600");
}

// The quarterly report sums per class, authorization and place, by the entry date.
TEST_P(IefReports, RtsSumsPerClassAuthorizationAndPlace) {
    // The two invoices of guide 901 share a class, an authorization and a place, so they are
    // summed into one row of 5. Guide 903 falls after the period and is left out, so the total is
    // 5 + 4 = 9.
    invoice(901, "NATIVO", 1, 2);
    invoice(901, "NATIVO", 1, 3);
    invoice(902, "EUCALIPTO", 1, 4);
    invoice(903, "EUCALIPTO", 1, 5, "MG", kDay2.addDays(1));
    const auto rows = [this](const QVariantMap& options) {
        return lines(run(environment::buildRelIefRts, options), "^CURVELO");
    };
    EXPECT_EQ(rows({{"uf", "MG"}}), (QStringList{"CURVELO MG FAZENDA NATIVO 5,00 AD-901 NATIVO",
                                                 "CURVELO MG FAZENDA EUCALIPTO 4,00 AD-902 EUCALIPTO"}));
    EXPECT_EQ(rows({{"uf", "MG"}, {"ordem", "essencia"}}),
              (QStringList{"CURVELO MG FAZENDA EUCALIPTO 4,00 AD-902 EUCALIPTO",
                           "CURVELO MG FAZENDA NATIVO 5,00 AD-901 NATIVO"}));
    // Uses the default options (state MG).
    const QList<QStringList> p = pages(run(environment::buildRelIefRts));
    ASSERT_FALSE(p.isEmpty());
    EXPECT_EQ(p.last().filter("TOTAL:"), QStringList{"TOTAL: 9,00"});
}

// Runs every test of the fixture once for each database backend.
BRASALIS_INSTANTIATE_BACKENDS(IefReports);

} // namespace
