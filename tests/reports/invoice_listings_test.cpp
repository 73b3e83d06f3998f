// The invoice listings (plain list, daily statement by producer type, by supplier and municipality),
// exported to text and read back.
#include "reports/engine/export.h"
#include "reports/windows/tfrel_demonfe.h"
#include "reports/windows/tfrel_nfe.h"
#include "reports/windows/tfrel_nfe_forn.h"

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

// The two days of the default period; rows dated the day after test its end.
const QDate kDay1(2026, 3, 1), kDay2(2026, 3, 2);

QDateTime at(const QDate& day, const QTime& time = QTime(0, 0)) {
    return QDateTime(day, time);
}

class InvoiceListings : public ::testing::TestWithParam<std::string> {
  protected:
    // Each instance gets a fresh database on the backend named by the parameter, tables only, so
    // every test inserts all the rows it reads.
    TestDatabase t{GetParam(), Setup::TablesOnly};
    QTemporaryDir out;

    QSqlDatabase db() const { return t.db(); }

    // The company name and printing time are fixed so the header lines compare exactly; the period
    // defaults to both days.
    ReportRun run(const reports::ReportBuilder& build, const QVariantMap& options = {}, QDate from = kDay1,
                  QDate to = kDay2) {
        ReportInput input;
        input.db = db();
        input.companyName = "SIDERURGICA TESTE";
        input.period = {from, to};
        input.options = options;
        input.printedAt = QDateTime(QDate(2026, 6, 1), QTime(14, 5, 9));
        return build(input);
    }

    // The pages of the text export, each as its lines.
    QList<QStringList> pages(const ReportRun& run) {
        return textPages(exportedText(run, reports::ExportFormat::Text, out.filePath("report.txt")));
    }
    // The same with the texts of a line parted by single blanks, for tests of the values printed.
    QList<QStringList> texts(const ReportRun& run) {
        // simplified trims each line and collapses its runs of blanks into one, so tests compare
        // values without the column padding.
        QList<QStringList> result = pages(run);
        for (QStringList& page : result)
            for (QString& line : page)
                line = line.simplified();
        return result;
    }
};

// ---- Invoice list ---------------------------------------------------------------------------------

TEST_P(InvoiceListings, InvoiceListInNumberOrderWithTotals) {
    // Inserted before number 11 to show the list is ordered by number; dated 23:59:59 on the last
    // day, it shows the period includes the whole of that day.
    insertInvoice(
        db(), 12, "EF", 202,
        {{"Dat_nfe", at(kDay2, QTime(23, 59, 59))}, {"Qtd_m3", 0}, {"Vlr_m3", 50.5}, {"Vlr_total", 50.5}});
    insertInvoice(db(), 11, "EF", 201,
                  {{"Dat_nfe", at(kDay1)},
                   {"Nro_selo", 5},
                   {"Nro_guia", 7},
                   {"Qtd_m3", 10},
                   {"Vlr_m3", 1234.5},
                   {"Vlr_total", 12345}});
    // Left out for two reasons: number 13 is not "EF", and number 14 is dated after the period.
    insertInvoice(db(), 13, "SC", 203, {{"Dat_nfe", at(kDay1)}, {"Qtd_m3", 9}, {"Vlr_total", 900}});
    insertInvoice(db(), 14, "EF", 204,
                  {{"Dat_nfe", at(kDay2.addDays(1))}, {"Qtd_m3", 9}, {"Vlr_total", 900}});

    // Each value under its heading, the empty seal and guide of the second invoice left blank.
    const QList<QStringList> p = pages(run(reports::buildRelNfe));
    ASSERT_EQ(p.size(), 1);
    // The total line sums volumes (10 + 0) and invoice values (12345 + 50.50 = 12395.50), and
    // shows the per-m3 column as the mean of the two rows, (1234.50 + 50.50) / 2 = 642.50.
    EXPECT_THAT(
        p[0],
        ElementsAre(
            "SIDERURGICA TESTE                                                                          "
            "                        PAG:       1",
            "Notas Fiscais no Período 01/03/2026 a 02/03/2026                                           "
            "                 01/06/2026 14:05:09",
            "   Nro Ticket  Nro NFE       Dt Emissão     Nro Selo     Nro Guia           Volume(m3)     "
            "       Valor/m3        Valor da nota",
            "           11  201           01/03/2026     5            7                       10,00     "
            "    R$ 1.234,50             12345,00",
            "           12  202           02/03/2026                                           0,00     "
            "       R$ 50,50                50,50",
            "                                                                                 10,00     "
            "         642,50            12.395,50"));

    // A period with no invoices yields no report at all, only the message to show.
    const ReportRun none = run(reports::buildRelNfe, {}, kDay2.addDays(2), kDay2.addDays(2));
    EXPECT_FALSE(none.report.has_value());
    EXPECT_EQ(none.noDataMessage, "Não exite NFE para o período");
}

// ---- Daily statement --------------------------------------------------------------------------------

TEST_P(InvoiceListings, DailyStatementSplitsCompanyAndOtherProducers) {
    // Each load is an entry with a producer type and load value, plus its invoice numbered ticket
    // + 100 and dated as given.
    const auto load = [this](int ticket, const QVariant& kind, double value, const QDateTime& when,
                             const QString& fato = "EF") {
        insertEntry(db(), ticket, fato, {{"TIPO_PESS_PRODUTOR", kind}, {"Vlr_carga", value}});
        insertInvoice(db(), ticket, fato, ticket + 100, {{"Dat_nfe", when}});
    };
    load(1, "J", 1000, at(kDay1));
    load(2, "F", 500, at(kDay1));
    // An entry with no producer type at all; the expected totals count it with the individuals.
    load(3, QVariant(), 200, at(kDay1));
    load(4, "J", 250.25, at(kDay1));
    load(5, "F", 300, at(kDay2, QTime(23, 59, 59)));
    // Left out for two reasons: ticket 6 is not "EF", and ticket 7 is dated after the period.
    load(6, "J", 9999, at(kDay1), "SC");
    load(7, "J", 9999, at(kDay2.addDays(1)));

    const QList<QStringList> p = pages(run(reports::buildRelDemonfe));
    ASSERT_EQ(p.size(), 1);
    // First day: companies 1000 + 250.25 = 1.250,25 and individuals 500 + 200 = 700,00, the
    // untyped entry counted with them; the second day has only ticket 5's 300,00.
    EXPECT_THAT(p[0],
                ElementsAre("                                           DEMONSTRATIVO VR. NFS. DE CARVÃO "
                            "VEGETAL                                      PAG: 1",
                            "                                                       SIDERURGICA TESTE",
                            "          Dia                Carvão Pessoa Jurídica              Carvão "
                            "Pessoa Física                   Total Geral",
                            "      01/03/2026                                  1.250,25              "
                            "               700,00                          1.950,25",
                            // A day of individuals only.
                            "      02/03/2026                                      0,00              "
                            "               300,00                            300,00",
                            "         TOTAL                                    1.250,25              "
                            "             1.000,00                          2.250,25"));

    const ReportRun none = run(reports::buildRelDemonfe, {}, kDay2.addDays(2), kDay2.addDays(2));
    EXPECT_FALSE(none.report.has_value());
    EXPECT_EQ(none.noDataMessage, "Não existe entrada para esta selecão");
}

// ---- By supplier and municipality -------------------------------------------------------------------

class SupplierListing : public InvoiceListings {
  protected:
    // The entry carries the producer, place, class and volume, and the invoice the volume and
    // price per m3, so the printed value is m3 times perM3, for instance 10 × 100 = 1.000,00.
    void invoice(int ticket, int nfe, const QString& uf, const QString& municipality, const QString& cic,
                 const QString& producer, const QString& classe, double m3, double perM3) {
        insertEntry(db(), ticket, "EF",
                    {{"Cod_uf_produtor", uf},
                     {"Nom_munic_produtor", municipality},
                     {"CIC_PRODUTOR", cic},
                     {"Nom_produtor", producer},
                     {"DES_CLASSE", classe},
                     {"QTD_M3", m3}});
        insertInvoice(db(), ticket, "EF", nfe, {{"Dat_nfe", at(kDay1)}, {"Qtd_m3", m3}, {"Vlr_m3", perM3}});
    }
    // Five invoices from three municipalities in two states; ANA has two loads of different
    // classes, and SETE LAGOAS has two producers.
    void fixture() {
        invoice(1, 301, "MG", "SETE LAGOAS", "111", "ANA", "EUCALIPTO", 10, 100);
        invoice(2, 302, "MG", "SETE LAGOAS", "111", "ANA", "ESSENCIA", 5, 80);
        invoice(3, 303, "MG", "SETE LAGOAS", "222", "BRUNO", "NATIVO", 2, 50);
        invoice(4, 304, "MG", "SANTA LUZIA", "333", "CARLOS", "EUCALIPTO", 4, 25);
        invoice(5, 305, "BA", "SALVADOR", "444", "DIEGO", "EUCALIPTO", 3, 10);
        // A value complement of ANA's first load never appears.
        insertInvoice(db(), 1, "EF", 306, {{"Dat_nfe", at(kDay1)}, {"Qtd_m3", 0}, {"Vlr_m3", 999}});
    }
    // Returns the printed invoice numbers, or the no-data message as the only element when no
    // report is built.
    QStringList invoices(const QVariantMap& options) {
        QStringList numbers;
        const ReportRun r = run(reports::buildRelNfeForn, options);
        if (!r.report) return {r.noDataMessage};
        for (const QStringList& page : texts(r))
            for (const QString& line : page)
                if (QRegularExpression("^\\d{3} \\d\\d/").match(line).hasMatch())
                    numbers << line.section(' ', 0, 0);
        return numbers;
    }
};

TEST_P(SupplierListing, GroupsByMunicipalityOnNewPagesAndByProducer) {
    fixture();
    const QList<QStringList> p = texts(run(reports::buildRelNfeForn));
    // One page per municipality, ordered by state and then municipality: SALVADOR / BA, SANTA
    // LUZIA / MG, SETE LAGOAS / MG.
    ASSERT_EQ(p.size(), 3);
    // After the invoice come the producer's subtotal and the municipality's subtotal, equal here
    // because DIEGO is the only producer.
    EXPECT_THAT(p[0], ElementsAre("01/06/2026 Relatório de NF's por Fornecedor / Município Número: 1",
                                  "SIDERURGICA TESTE", "PERÍODO: 01/03/2026 a 02/03/2026",
                                  "Num. NF Data Emissão Valor Volume", "SALVADOR / BA", "444/DIEGO",
                                  "305 01/03/2026 30,00 3,00", "30,00 3,00", "30,00 3,00"));
    // mid(4) skips the four heading lines every page repeats.
    EXPECT_THAT(p[1].mid(4), ElementsAre("SANTA LUZIA / MG", "333/CARLOS", "304 01/03/2026 100,00 4,00",
                                         "100,00 4,00", "100,00 4,00"));
    // The grand total adds the municipalities: 30 + 100 + 1500 = 1.630,00 and 3 + 4 + 17 = 24,00
    // m3.
    EXPECT_THAT(p[2].mid(4), ElementsAre("SETE LAGOAS / MG", "111/ANA", "301 01/03/2026 1.000,00 10,00",
                                         "302 01/03/2026 400,00 5,00", "1.400,00 15,00", "222/BRUNO",
                                         "303 01/03/2026 100,00 2,00", "100,00 2,00", "1.500,00 17,00",
                                         "TOTAL -> Geral 1.630,00 24,00"));
}

// Beginnings are matched case aside (and accents aside for municipalities), a typed "%" or "_" as
// plain text, the same rows on every database.
TEST_P(SupplierListing, OptionsFilterByStateClassInitialAndMunicipalityBeginning) {
    fixture();
    // Four municipalities of one state with lowercase and accented letters, a literal "%" and a
    // name sharing its first digits, for the matching rules.
    invoice(7, 307, "GO", "Catalão", "555", "EVA", "carvão nativo", 1, 10);
    invoice(8, 308, "GO", "São João d'Aliança", "555", "EVA", "carvão nativo", 1, 10);
    invoice(9, 309, "GO", "100% Verde", "555", "EVA", "carvão nativo", 1, 10);
    invoice(10, 310, "GO", "1000 Lagos", "555", "EVA", "carvão nativo", 1, 10);
    const QString none = "Não existe entrada para esta selecão";
    const struct {
        QVariantMap options;
        QStringList invoices; // in number order
    } cases[] = {
        {{}, {"301", "302", "303", "304", "305", "307", "308", "309", "310"}},
        {{{"uf", "MG"}}, {"301", "302", "303", "304"}},
        // Every class that begins with the chosen class's letter.
        {{{"classe", "EUCALIPTO"}}, {"301", "302", "304", "305"}},
        {{{"classe", "eucalipto"}}, {"301", "302", "304", "305"}},
        {{{"classe", "CARVÃO NATIVO"}}, {"307", "308", "309", "310"}},
        {{{"uf", "MG"}, {"classe", "NATIVO"}}, {"303"}},
        {{{"municipio", "SA"}}, {"304", "305", "308"}},
        {{{"municipio", "SETE"}, {"classe", "ESSENCIA"}}, {"301", "302"}},
        {{{"municipio", "sete"}}, {"301", "302", "303"}},
        {{{"municipio", "cat"}}, {"307"}},
        {{{"municipio", "CATALAO"}}, {"307"}},
        {{{"municipio", "sao joão"}}, {"308"}},
        {{{"municipio", "100%"}}, {"309"}},
        {{{"municipio", "100"}}, {"309", "310"}},
        {{{"municipio", "10_"}}, {none}},
        {{{"municipio", "%"}}, {none}},
        {{{"uf", "SP"}}, {none}},
    };
    for (const auto& c : cases) {
        QStringList values;
        // The option values feed the trace label so a failing case shows which filter it was.
        for (const QVariant& x : c.options)
            values << x.toString();
        SCOPED_TRACE((QStringList(c.options.keys()).join(",") + " " + values.join(",")).toStdString());
        // Municipalities of one state are ordered by each database's collation.
        QStringList found = invoices(c.options);
        // Sorted before comparison because the order on the page follows each backend's collation.
        found.sort();
        EXPECT_EQ(found, c.invoices);
    }
}

// Runs both suites once per supported database backend.
BRASALIS_INSTANTIATE_BACKENDS(InvoiceListings);
BRASALIS_INSTANTIATE_BACKENDS(SupplierListing);

} // namespace
