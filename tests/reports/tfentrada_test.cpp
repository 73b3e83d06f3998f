// The daily receiving report on a small period, exported to CSV and read back line by line.
#include "reports/engine/export.h"
#include "reports/windows/registration.h"
#include "reports/windows/tfentrada.h"

#include "data/tdm.h"
#include "shell/appcontext.h"
#include "support/builders.h"
#include "support/fakes.h"
#include "support/reportoutput.h"
#include "support/testdb.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace brasalis;
using namespace brasalis::test;
using reports::ReportInput;
using reports::ReportRun;

namespace {

// Runs the daily charcoal receiving report over a fixture of four loads, a complementary invoice,
// invoices just outside the day and a sale, then checks its CSV: each invoice's detail line, the
// header lines, the totals line and the cost summary, and that printing changes no stored invoice.
// receive() writes an entry only once per ticket, so later calls for that ticket add invoices to
// it. build() fills a ReportInput with a fixed company name and print time; csv() exports and
// parses it, and the free helpers pick lines by cell count or label. A derived fixture drives the
// selection window with fake dialogs and a fixed clock.
const QDate kDay(2026, 3, 10);

// Default time 10:00, well inside the day.
QDateTime at(const QDate& day, const QTime& time = QTime(10, 0)) {
    return QDateTime(day, time);
}

class DailyReceivingReport : public ::testing::TestWithParam<std::string> {
  protected:
    TestDatabase t{GetParam(), Setup::TablesOnly};
    QTemporaryDir out;

    QSqlDatabase db() const { return t.db(); }

    // An entry with its invoice; entry columns in `entry`, invoice columns in `invoice`.
    void receive(int ticket, int nfe, const QVariantMap& entry, const QVariantMap& invoice) {
        QVariantMap e = entry;
        // Every entry is dated kDay at 10:00 whatever the map holds.
        e.insert("DAT_ENTRADA", at(kDay));
        // Only the first call for a ticket inserts the entry; later calls ignore their entry map
        // and just add an invoice.
        if (countRows(db(), "ent_carvao", "NRO_ENTRADA = ? AND Fato = 'EF'", {ticket}) == 0)
            insertEntry(db(), ticket, "EF", e);
        QVariantMap i = invoice;
        if (!i.contains("Dat_nfe")) i.insert("Dat_nfe", at(kDay));
        insertInvoice(db(), ticket, "EF", nfe, i);
    }

    void referenceData() {
        // Two parameter rows that differ only in the individuals' social-security rate and in
        // their reference dates, one a year before the other.
        insertRow(db(), "irenda",
                  {{"Vlr_desc_dep", 189.59},
                   {"Per_base_frete", 20.0},
                   {"Per_seg_social_fis", 2.3},
                   {"Per_seg_social_jur", 2.85},
                   {"Dat_referencia", at(QDate(2026, 1, 1), QTime(0, 0))}});
        insertRow(db(), "irenda",
                  {{"Vlr_desc_dep", 189.59},
                   {"Per_base_frete", 20.0},
                   {"Per_seg_social_fis", 9.9},
                   {"Per_seg_social_jur", 2.85},
                   {"Dat_referencia", at(QDate(2025, 1, 1), QTime(0, 0))}});
        // Class names differ only by case, with taxes 8, 8 and 6 for the native spellings; the
        // detail lines show the report matches the exact spelling (NATIVO gives 8 per m3, nativo
        // 6).
        for (const auto& [name, tax] :
             QList<std::pair<QString, double>>{{"Eucalipto", 5}, {"Nativo", 8}, {"NATIVO", 8}, {"nativo", 6}})
            insertRow(db(), "classe", {{"DES_CLASSE", name}, {"Vlr_taxa", tax}});
        // Quota holder 7 with a 2% commission; entries naming another quota, or none, get no
        // commission.
        insertRow(db(), "cotista",
                  {{"Nom_cotista", "JOSE COTISTA"},
                   {"Nom_cotista_red", "JOSE"},
                   {"Per_comissao", 2.0},
                   {"Num_cota", 7.0}});
    }

    // Four loads and a complementary invoice on one day, and invoices just outside it or of a sale.
    void fixture() {
        referenceData();
        const QVariantMap mgF = {{"Cod_uf_produtor", "MG"}, {"TIPO_PESS_PRODUTOR", "F"}};
        receive(1, 101,
                {{"NRO_PLACA", "ABC1234"},
                 {"Nom_produtor", "PRODUTOR UM"},
                 {"Cod_uf_produtor", "MG"},
                 {"Nom_munic_produtor", "CURVELO"},
                 {"DES_CLASSE", "Eucalipto"},
                 {"TIPO_PESS_PRODUTOR", "F"},
                 {"TIPO_PESS_MOTORISTA", "F"},
                 {"QTD_KG_CARGA", 2500.0},
                 {"PER_UMIDADE", 12.5},
                 {"Qtd_kg_m3", 250.0},
                 {"QTD_M3", 10.0},
                 {"Vrl_outros", 50.0},
                 {"Num_cota", 7.0}},
                {{"Qtd_m3", 10.0},
                 {"Vlr_m3", 100.0},
                 {"Vlr_total", 1000.0},
                 {"Vlr_inss", 23.0},
                 {"Vlr_icms", 0.0},
                 {"Tipo_nf", "N"},
                 {"Dat_nfe", at(kDay, QTime(0, 0, 0))}});
        // Entry 1's freight document, value 300.
        insertRow(db(), "rpa",
                  {{"Nro_entrada", 1},
                   {"Fato", "EF"},
                   {"Nom_rpa", "TRANSPORTADOR"},
                   {"Cpf_rpa", "1"},
                   {"Qtd_dependentes", 0},
                   {"Vlr_rpa", 300.0}});
        // SP producer and company: a forest tax of 77 is stored but the report shows 0; quota 99
        // has no holder.
        receive(2, 102,
                {{"NRO_PLACA", "DEF5678"},
                 {"Nom_produtor", "PRODUTORA DOIS LTDA"},
                 {"Cod_uf_produtor", "SP"},
                 {"Nom_munic_produtor", "ITAPEVA"},
                 {"DES_CLASSE", "Nativo"},
                 {"TIPO_PESS_PRODUTOR", "J"},
                 {"TIPO_PESS_MOTORISTA", "J"},
                 {"QTD_KG_CARGA", 5000.0},
                 {"PER_UMIDADE", 10.0},
                 {"Qtd_kg_m3", 240.0},
                 {"QTD_M3", 20.0},
                 {"Vrl_outros", 0.0},
                 {"Num_cota", 99.0}},
                {{"Qtd_m3", 20.0},
                 {"Vlr_m3", 90.0},
                 {"Vlr_total", 1800.0},
                 {"Vlr_inss", 0.0},
                 {"Vlr_icms", 216.0},
                 {"Vlr_tx_florestal", 77.0},
                 {"Tipo_nf", "N"}});
        receive(3, 103,
                {{"NRO_PLACA", "GHI9012"},
                 {"Nom_produtor", "PRODUTOR TRES"},
                 {"Cod_uf_produtor", "MG"},
                 {"Nom_munic_produtor", "CURVELO"},
                 {"DES_CLASSE", "NATIVO"},
                 {"TIPO_PESS_PRODUTOR", "F"},
                 {"TIPO_PESS_MOTORISTA", "F"},
                 {"QTD_KG_CARGA", 1200.0},
                 {"PER_UMIDADE", 8.0},
                 {"Qtd_kg_m3", 240.0},
                 {"QTD_M3", 5.0},
                 {"Vrl_outros", 0.0},
                 {"Num_cota", 7.0}},
                {{"Qtd_m3", 5.0},
                 {"Vlr_m3", 100.0},
                 {"Vlr_total", 500.0},
                 {"Vlr_inss", 11.5},
                 {"Vlr_icms", 0.0},
                 {"Tipo_nf", "N"}});
        // No Num_cota here, so no commission.
        receive(4, 104,
                {{"NRO_PLACA", "JKL3456"},
                 {"Nom_produtor", "PRODUTORA QUATRO SA"},
                 {"Cod_uf_produtor", "MG"},
                 {"Nom_munic_produtor", "PARAOPEBA"},
                 {"DES_CLASSE", "nativo"},
                 {"TIPO_PESS_PRODUTOR", "J"},
                 {"TIPO_PESS_MOTORISTA", "J"},
                 {"QTD_KG_CARGA", 1000.0},
                 {"PER_UMIDADE", 9.0},
                 {"Qtd_kg_m3", 250.0},
                 {"QTD_M3", 4.0},
                 {"Vrl_outros", 10.0}},
                {{"Qtd_m3", 4.0},
                 {"Vlr_m3", 100.0},
                 {"Vlr_total", 400.0},
                 {"Vlr_inss", 0.0},
                 {"Vlr_icms", 48.0},
                 {"Tipo_nf", "N"}});
        // Entry 4's first freight document; the 9999 one inserted after it must not count.
        insertRow(db(), "rpa",
                  {{"Nro_entrada", 4},
                   {"Fato", "EF"},
                   {"Nom_rpa", "TRANSPORTADOR"},
                   {"Cpf_rpa", "1"},
                   {"Qtd_dependentes", 0},
                   {"Vlr_rpa", 150.0}});
        // A second freight document of the same entry is not the entry's document.
        insertRow(db(), "rpa",
                  {{"Nro_entrada", 4},
                   {"Fato", "EF"},
                   {"Nom_rpa", "OUTRO"},
                   {"Cpf_rpa", "2"},
                   {"Qtd_dependentes", 0},
                   {"Vlr_rpa", 9999.0}});
        // Complementary invoice of the first entry, at the last second of the day.
        receive(1, 105, {},
                {{"Qtd_m3", 0.0},
                 {"Vlr_m3", 150.0},
                 {"Vlr_total", 150.0},
                 {"Vlr_inss", 0.0},
                 {"Vlr_icms", 0.0},
                 {"Tipo_nf", "C"},
                 {"Dat_nfe", at(kDay, QTime(23, 59, 59))}});

        // Outside the period, or a sale.
        const QVariantMap load = {{"Qtd_m3", 1.0}, {"Vlr_m3", 1.0}, {"Vlr_total", 1.0}};
        // One second before the day and exactly at the start of the next one; both on ticket 1,
        // reusing its EF entry.
        QVariantMap before = load, after = load;
        before.insert("Dat_nfe", at(kDay.addDays(-1), QTime(23, 59, 59)));
        after.insert("Dat_nfe", at(kDay.addDays(1), QTime(0, 0, 0)));
        receive(1, 90, {}, before);
        receive(1, 91, {}, after);
        // A sale entry on ticket 1 with an invoice on the day itself, kept out by its fact.
        insertEntry(db(), 1, "SC", mgF);
        QVariantMap sale = load;
        sale.insert("Dat_nfe", at(kDay));
        insertInvoice(db(), 1, "SC", 92, sale);
    }

    // Options are passed as text, in the comma-decimal form the window uses.
    ReportRun build(const QDate& from, const QDate& to, const QVariantMap& options = {}) {
        ReportInput input;
        input.db = db();
        input.companyName = "SIDERURGICA TESTE";
        input.period = {from, to};
        input.options = options;
        // This time appears on the second header line as 11/03/2026 08:30:00.
        input.printedAt = QDateTime(QDate(2026, 3, 11), QTime(8, 30, 0));
        return reports::TFEntrada_rep(input);
    }

    QList<QStringList> csv(const ReportRun& run) {
        // Cells are parsed without the Trimmed flag.
        return parseCsv(exportedText(run, reports::ExportFormat::Csv, out.filePath("entrada.csv")));
    }
};

// Joining the cells makes a failed comparison show the whole line.
std::string joined(const QStringList& cells) {
    return cells.join(" | ").toStdString();
}

// The detail line of an invoice: 20 cells, the invoice number in the fourth.
QStringList detailLine(const QList<QStringList>& lines, const QString& nfe) {
    // An empty list when no line matches, so the comparison fails against an empty line.
    for (const QStringList& line : lines)
        if (line.size() == 20 && line[3] == nfe) return line;
    return {};
}

QList<QString> listedInvoices(const QList<QStringList>& lines) {
    QList<QString> numbers;
    for (const QStringList& line : lines)
        if (line.size() == 20 && line[3] != "NFE" && !line[3].isEmpty()) numbers << line[3];
    return numbers;
}

// The cells that follow a label on its line.
QStringList after(const QList<QStringList>& lines, const QString& label, int count = 1) {
    for (const QStringList& line : lines) {
        const qsizetype i = line.indexOf(label);
        // Only the first line holding the label counts; mid clips count to the cells that exist.
        if (i >= 0) return line.mid(i + 1, count);
    }
    // A placeholder instead of an empty list, so a missing label is never mistaken for an empty
    // value.
    return {QString("<no label %1>").arg(label)};
}

QStringList totalsLine(const QList<QStringList>& lines) {
    for (const QStringList& line : lines)
        if (!line.isEmpty() && line[0].startsWith("Totais")) return line.mid(1);
    return {};
}

TEST_P(DailyReceivingReport, ListsTheDaysInvoicesWithTheirComputedColumns) {
    fixture();
    // Both options use a comma decimal.
    const auto lines = csv(build(kDay, kDay, {{"preco-autorizado", "95,5"}, {"taxa-reembolso", "2,5"}}));

    // The single day runs from 00:00:00 to 23:59:59; sales and the days around it are left out.
    EXPECT_EQ(listedInvoices(lines), (QList<QString>{"101", "102", "103", "104", "105"}));

    // Pr. Med. is every cost of the invoice over its volume: for 101, (1000 + 23 + 50 + 300 + 7,03
    // + 50 + 20) / 10 = 145,00; for 104, (400 + 24 + 150 + 3,51 + 10) / 4 = 146,88. The forest tax
    // is the class rate times the volume, 5 × 10 = 50 for 101, and the commission is 2% of the
    // paid value, 20,00 on 1000.
    const QList<QStringList> expected = {
        // MG producer "F": class tax, social security, commission of quota holder 7, freight document.
        {"ABC1234", "PRODUTOR UM", "MG/CURVELO", "101",    "10,00",   "Eucalipto", "2500",
         "12,50%",  "250,00",      "100,00",     "23,00",  "1000,00", "50,00",     "300,00",
         "7,03",    "50",          "20,00",      "145,00", "0,00",    "F"},
        // Outside MG: no forest tax whatever is stored; "J": total minus ICMS; unknown quota holder.
        {"DEF5678",    "PRODUTORA DOIS LTDA",
         "SP/ITAPEVA", "102",
         "20,00",      "Nativo",
         "5000",       "10,00%",
         "240,00",     "90,00",
         "0,00",       "1800,00",
         "0,00",       "0,00",
         "0,00",       "0",
         "0,00",       "90,00",
         "1584,00",    "J"},
        {"GHI9012", "PRODUTOR TRES", "MG/CURVELO", "103",    "5,00",  "NATIVO", "1200", "8,00%",
         "240,00",  "100,00",        "11,50",      "500,00", "40,00", "0,00",   "0,00", "0",
         "10,00",   "112,30",        "0,00",       "F"},
        // The entry's first freight document counts.
        {"JKL3456",      "PRODUTORA QUATRO SA",
         "MG/PARAOPEBA", "104",
         "4,00",         "nativo",
         "1000",         "9,00%",
         "250,00",       "100,00",
         "0,00",         "400,00",
         "24,00",        "150,00",
         "3,51",         "10",
         "0,00",         "146,88",
         "352,00",       "J"},
        // Complementary invoice without volume: fixed zeros, no tax, no freight, commission on its total.
        {"ABC1234", "PRODUTOR UM", "MG/CURVELO", "105",  "0,00",   "Eucalipto", "0",
         "0.00%",   "0.00",        "150,00",     "0,00", "150,00", "0,00",      "0,00",
         "0,00",    "0.00",        "3,00",       "0,00", "0,00",   "F"},
    };
    // Each expected line is matched by its invoice number, so the report's line order does not
    // matter here.
    for (const QStringList& line : expected)
        EXPECT_EQ(joined(detailLine(lines, line[3])), joined(line)) << "invoice " << line[3].toStdString();
}

TEST_P(DailyReceivingReport, HeaderCarriesCompanyTitleAndBothHeadingLines) {
    fixture();
    const auto lines = csv(build(kDay, kDay));
    // Guards the indexing below.
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(joined(lines[0]), joined({"SIDERURGICA TESTE", "PAG:", "1"}));
    EXPECT_EQ(joined(lines[1]),
              joined({"Relatório de Recebimento de Carvão Vegetal de 10/03/2026 a 10/03/2026",
                      "11/03/2026 08:30:00"}));
    EXPECT_EQ(
        joined(lines[2]),
        joined({"Placa",   "Produtor", "UF  /   Município", "NFE",       "Metragem", "Classe", "Peso",
                "Umidade", "Peso/m3",  "Preço/m3",          "Seg.",      "Valor",    "Taxa",   "Vr. Bruto",
                "INSS s/", "Outros",   "Comissão",          "Pr.  Med.", "Vr. NFE",  "Pess."}));
    // The second heading line carries the lower halves of the two-line headings.
    EXPECT_EQ(joined(lines[3]), joined({"(m3)", "Essência", "Liquido", "Social", "Pago", "Florestal", "NPS",
                                        "Autonomo", "Cotista", "p/ NFE", "Pes. Jurid."}));
}

TEST_P(DailyReceivingReport, SummaryTotalsCostsAndShares) {
    fixture();
    // From the fixture: volume 10 + 20 + 5 + 4 + 0 = 39; density (2500 + 4800 + 1200 + 1000) / 39
    // = 243,59; price (100 + 90 + 100 + 100) / 4 = 97,50; forest tax 50 + 40 + 24 = 114;
    // commission 20 + 10 + 3 = 33; PIS base 1584 + 352 = 1936.
    const auto lines = csv(build(kDay, kDay, {{"preco-autorizado", "95,5"}, {"taxa-reembolso", "2,5"}}));

    // Volume, weight, weighted density (as "Peso Médio:"), average price of measured invoices,
    // social security, paid, forest tax of non-complementary MG invoices, NPS, INSS, others,
    // commission, PIS base.
    EXPECT_EQ(joined(totalsLine(lines)), joined({"39,00", "9700", "243,59", "97,50", "34,50", "3850,00",
                                                 "114,00", "450,00", "10,54", "60,00", "33,00", "1936,00"}));

    // Cost 4552,04 is paid + social security + forest tax + NPS + INSS + others + commission from
    // the totals; PIS 31,94 and Cofins 147,14 are 1,65% and 7,6% of the 1936 base, and subtracting
    // both gives 4372,96. Dividing by 39 gives 116,72 and 112,13, and 116,98 matches (4552,04 +
    // 10,00) / 39. Humidity weighs by volume: (12,5×10 + 10×20 + 8×5 + 9×4) / 39 = 10,28%. The
    // count of 5 is the invoices.
    const QList<std::pair<QString, QString>> values = {
        {"Custo de Carvão Vegetal:", "4552,04"},
        {"Custo Carvão sem PIS", "4372,96"},
        {"Preço Médio:", "116,72"},
        {"Valor do PIS Acumulativo:", "31,94"},
        {"Valor Cofins Acumulativo:", "147,14"},
        {"Peso Médio:", "243,59"},
        {"Umidade Média:", "10,28%"},
        {"Preço Autorizado:", "95,50"},
        {"Nº Recebimentos:", "5"},
        {"Custo de Carvão Vegetal Calculado:", "116,98"},
        {"Total de Reembolso Florestal:", "10,00"},
        {"Taxa de Reembolso Florestal:", "2,50"},
        {"Custo de Carvão sem PIS/Cofins:", "112,13"},
    };
    for (const auto& [label, value] : values)
        EXPECT_EQ(joined(after(lines, label)), value.toStdString()) << label.toStdString();

    // "Nativo" and "NATIVO" are native, "nativo" planted; invoices without volume count in neither.
    EXPECT_EQ(joined(after(lines, "Volume de Plantada:", 6)),
              joined({"14,00", "35,90%", "14,00", "73,68%", "0,00", "0.00%"}));
    // Native is 20 + 5 = 25 of 39 m3 (64,10%); in MG only 5 of the 10 + 5 + 4 = 19 MG m3 (26,32%);
    // outside MG all 20 m3. Planted mirrors it with 10 + 4 = 14.
    EXPECT_EQ(joined(after(lines, "Volume de Nativa:", 6)),
              joined({"25,00", "64,10%", "5,00", "26,32%", "20,00", "100,00%"}));
}

// A single complementary invoice of zero volume: every division by volume comes out empty.
TEST_P(DailyReceivingReport, PeriodWithoutVolumeLeavesTheDivisionsEmpty) {
    referenceData();
    receive(1, 201,
            {{"Cod_uf_produtor", "MG"},
             {"DES_CLASSE", "Eucalipto"},
             {"TIPO_PESS_PRODUTOR", "F"},
             {"Num_cota", 7.0}},
            {{"Qtd_m3", 0.0}, {"Vlr_m3", 80.0}, {"Vlr_total", 80.0}, {"Tipo_nf", "C"}});
    const auto lines = csv(build(kDay, kDay));

    // Commission 1,60 is 2% of 80; the weight cell reads "000".
    EXPECT_EQ(joined(totalsLine(lines)), joined({"0,00", "000", "", "", "0,00", "80,00", "0,00", "0,00",
                                                 "0,00", "0,00", "1,60", "0,00"}));
    for (const QString label : {"Preço Médio:", "Peso Médio:", "Umidade Média:",
                                "Custo de Carvão Vegetal Calculado:", "Custo de Carvão sem PIS/Cofins:"})
        EXPECT_EQ(joined(after(lines, label)), "") << label.toStdString();
    // The cost is the paid 80,00 plus the 1,60 commission.
    EXPECT_EQ(joined(after(lines, "Custo de Carvão Vegetal:")), "81,60");
    EXPECT_EQ(joined(after(lines, "Nº Recebimentos:")), "1");
    EXPECT_EQ(joined(after(lines, "Volume de Plantada:", 6)),
              joined({"0,00", "0.00%", "0,00", "0.00%", "0,00", "0.00%"}));
}

// Invoice 102 stores a forest tax of 77 while the report shows 0; comparing snapshots shows the
// report computes its columns without writing them back.
TEST_P(DailyReceivingReport, PrintingLeavesStoredInvoicesAlone) {
    fixture();
    const auto stored = [&] {
        QStringList taxes;
        QSqlQuery q = data::exec(db(), "SELECT Nro_nfe, Vlr_tx_florestal FROM nfe ORDER BY Nro_nfe");
        while (q.next())
            taxes << q.value(0).toString() + "=" + q.value(1).toString();
        return taxes;
    };
    const QStringList before = stored();
    csv(build(kDay, kDay));
    EXPECT_EQ(stored(), before);
}

TEST_P(DailyReceivingReport, NoInvoiceOrABadOption) {
    fixture();
    // No invoice at all, or only a sale.
    insertInvoice(db(), 1, "SC", 93, {{"Dat_nfe", at(kDay.addDays(6))}, {"Qtd_m3", 1.0}});
    // kDay + 5 has no invoice at all.
    for (const QDate& day : {kDay.addDays(5), kDay.addDays(6)}) {
        const ReportRun run = build(day, day);
        EXPECT_FALSE(run.report.has_value());
        EXPECT_EQ(run.noDataMessage, QStringLiteral("Não Existe entrada para este periodo"));
    }
    // An invalid option with an empty period still gives the no-data result, not an exception.
    const ReportRun empty = build(kDay.addDays(5), kDay.addDays(5), {{"taxa-reembolso", "abc"}});
    EXPECT_FALSE(empty.report.has_value()) << "the period is checked first";

    // A dot decimal is rejected: options must use the comma form.
    const QList<std::pair<QVariantMap, QString>> bad = {
        {{{"preco-autorizado", "12.5"}}, "'12.5' is not a valid floating point value"},
        {{{"taxa-reembolso", "abc"}}, "'abc' is not a valid floating point value"},
    };
    for (const auto& [options, message] : bad) {
        try {
            // Reaching the next line means no DataError was thrown.
            build(kDay, kDay, options);
            ADD_FAILURE() << "accepted " << message.toStdString();
        } catch (const data::DataError& e) {
            EXPECT_EQ(e.message(), message);
        }
    }
}

BRASALIS_INSTANTIATE_BACKENDS(DailyReceivingReport);

// The selection window, driven as the user does.
class DailyReceivingWindow : public DailyReceivingReport {
  protected:
    FakeDialogs dialogs;
    // The clock reads kDay + 1 at 07:00, so the default period is the day before.
    FixedClock clock{QDateTime(kDay.addDays(1), QTime(7, 0))};
    CapturingTextPrinter printer;
    FakeProcessRunner processes;
    std::unique_ptr<data::TDm> dm;
    std::unique_ptr<shell::AppContext> context;
    std::unique_ptr<reports::TFEntrada> window;

    // Reports are registered before the data module opens its tables; the context then hands the
    // module and the fake services to the window.
    void open() {
        reports::registerReports();
        dm = std::make_unique<data::TDm>(db(), data::CompanySettings{}, dialogs, clock);
        dm->openAll();
        context = std::make_unique<shell::AppContext>(shell::AppContext{
            *dm, shell::Services{dialogs, clock, printer, processes, platform::CurrentPrinter::instance()},
            shell::Session{}});
        window = std::make_unique<reports::TFEntrada>(*context);
        window->show();
        // Activation lets key clicks and focus changes reach the window; a failed assert only
        // returns from open().
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    QLineEdit* edit(const char* name) const { return window->findChild<QLineEdit*>(QLatin1String(name)); }
    // Selects and erases the text, types the new one and tabs away so the box's leave handling
    // runs.
    void type(QLineEdit* box, const QString& text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Tab);
    }
    void TearDown() override {
        // The preview is a separate window the test must delete; the selection window goes with
        // its unique_ptr.
        if (window && window->preview()) delete window->preview();
    }
};

TEST_P(DailyReceivingWindow, StartsAtYesterdayAndPutsZeroBackInEmptyOptions) {
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Listagem das Entradas de Carvão"));
    EXPECT_EQ(edit("DataIni")->text(), QStringLiteral("10/03/2026"));
    EXPECT_EQ(edit("DataFim")->text(), QStringLiteral("10/03/2026"));
    // Both option boxes start at 0 and get 0 back when left empty.
    for (QLineEdit* box : {window->authorisedPrice(), window->refundRate()}) {
        EXPECT_EQ(box->text(), QStringLiteral("0"));
        type(box, "");
        EXPECT_EQ(box->text(), QStringLiteral("0"));
    }
}

TEST_P(DailyReceivingWindow, PrintShowsTheMessageOrThePreviewAndStaysOpen) {
    fixture();
    open();
    // A period with no invoices gives only an information message and no preview.
    window->setPeriod(QDate(2020, 1, 1), QDate(2020, 1, 1));
    window->print();
    EXPECT_EQ(dialogs.messages,
              (QList<Message>{{MessageKind::Information, "Não Existe entrada para este periodo"}}));
    EXPECT_EQ(window->preview(), nullptr);

    dialogs.clear();
    window->setPeriod(kDay, kDay);
    // An invalid rate is reported through the dialogs as text.
    type(window->refundRate(), "x");
    window->print();
    EXPECT_EQ(dialogs.texts(), QStringList{"'x' is not a valid floating point value"});

    dialogs.clear();
    // With a valid rate the preview opens and the selection window stays visible.
    type(window->refundRate(), "2,5");
    window->print();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_NE(window->preview(), nullptr);
    EXPECT_TRUE(window->isVisible());
}

BRASALIS_INSTANTIATE_BACKENDS(DailyReceivingWindow);

} // namespace
