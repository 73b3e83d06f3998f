// The entry invoice on the pre-printed forms: each layout against a reviewed golden file, and the cases
// that change single lines.
#include "invoicing/printedinvoice.h"

#include "support/printers.h"

#include <QDateTime>
#include <QFile>
#include <QTextStream>
#include <gtest/gtest.h>

using namespace brasalis;
using invoicing::printedInvoiceLines;
using invoicing::PrintInputs;

namespace {

// Midnight of the given day, the form the date columns take in both records.
QDateTime day(int y, int m, int d) {
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// A person from Minas Gerais: invoice 1234 of 25.5 m3 at 80.00, 2.3 % withheld.
PrintInputs mgPerson() {
    PrintInputs in;
    in.entry = {{"NRO_ENTRADA", 5012},
                {"DAT_ENTRADA", day(2026, 10, 6)},
                {"DES_CLASSE", "EUCALIPTO"},
                {"Num_cota", 5.0},
                {"NRO_PLACA", "HMX1234"},
                {"NOM_MOTORISTA", "JOAO PEREIRA"},
                {"END_MOTORISTA", "RUA DAS FLORES"},
                {"END_NUM_MOTORISTA", 0.0},
                {"NUN_MOTORISTA", "CURVELO"},
                {"UF_MOTORISTA", "MG"},
                {"CGCCPF_MOTORISTA", "11144477735"},
                {"INC_EST_MOTORISTA", "ISENTO"},
                {"CIC_PRODUTOR", "52998224725"},
                {"TIPO_PESS_PRODUTOR", "F"},
                {"INSC_EST_PRODUTOR", "0012345678"},
                {"Nom_produtor", "ANTONIO CARLOS DA SILVA"},
                {"End_produtor", "FAZENDA BOA VISTA"},
                {"END_NUM_PRODUTOR", 12.0},
                {"End_produtor_bairro", "ZONA RURAL"},
                {"CEP_produtor", "35790000"},
                {"Cod_uf_produtor", "MG"},
                {"Nom_munic_produtor", "CURVELO"},
                {"Cod_aut_desmate", "APEF-2231"},
                {"NRO_NF_AVULSA", "88123"},
                {"Dat_nf_avulsa", day(2026, 10, 5)},
                {"QTD_M3_AVULSA", 25.5},
                {"VLR_NF_AVULSA", 1800.0},
                {"VLR_ICMS_AVULSA", 0.0},
                {"QTD_KG_BRUTO", 18450.0},
                {"Moinha", 150.0},
                {"QTD_KG_CARGA", 6300.0},
                {"PER_UMIDADE", 8.5},
                {"Qtd_kg_m3", 247.06}};
    // The amounts agree: 25.5 m3 at 80.00 is 2,040.00, 2.3 % of that is 46.92 withheld, and
    // 2,040.00 less 46.92 is the total 1,993.08.
    in.invoice = {{"Nro_nfe", 1234},
                  {"Dat_nfe", day(2026, 10, 6)},
                  {"Nro_guia", 700123},
                  {"Nro_selo", 4411},
                  {"Qtd_m3", 25.5},
                  {"Vlr_m3", 80.0},
                  {"Vlr_inss", 46.92},
                  {"Vlr_total", 1993.08},
                  {"Vr_base_iocms", 0.0},
                  {"Vlr_icms", 0.0},
                  {"Obs1", "PRIMEIRA OBSERVACAO"},
                  {"Obs5", "QUINTA"}};
    in.cfop = "1.101";
    in.stateFound = true;
    in.statePerIcms = 18;
    in.socialSecurityRate = 2.3;
    // A fixed day, so the output does not depend on when the test runs.
    in.today = QDate(2026, 10, 7);
    return in;
}

// A company from Bahia with a stand-alone invoice and ICMS.
PrintInputs baCompany() {
    PrintInputs in = mgPerson();
    in.entry["Cod_uf_produtor"] = "BA";
    in.entry["Nom_munic_produtor"] = "CORRENTINA";
    in.entry["TIPO_PESS_PRODUTOR"] = "J";
    in.entry["CIC_PRODUTOR"] = "11222333000181";
    in.entry["END_NUM_PRODUTOR"] = 0.0;
    // ICMS of 216.00 is 12 % of the 1,800.00 base. With nothing withheld for a company, the total
    // equals the goods value, 2,040.00.
    in.entry["VLR_ICMS_AVULSA"] = 216.0;
    in.invoice["Vlr_inss"] = 0.0;
    in.invoice["Vlr_total"] = 2040.0;
    in.invoice["Vr_base_iocms"] = 1800.0;
    in.invoice["Vlr_icms"] = 216.0;
    in.cfop = "2.101";
    in.statePerIcms = 12;
    return in;
}

// Reads a golden file from the test data folder and splits it into lines, dropping the empty piece
// after the final newline. A missing file yields one placeholder line naming it, so the comparison
// fails showing which file rather than stopping.
QStringList golden(const QString& name) {
    QFile file(QStringLiteral(BRASALIS_INVOICING_TESTDATA "/") + name);
    if (!file.open(QIODevice::ReadOnly)) return {QStringLiteral("<missing %1>").arg(name)};
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

TEST(PrintedInvoice, EachLayoutMatchesItsReviewedForm) {
    struct Case {
        const char* model;
        PrintInputs inputs;
        const char* file;
    };
    const Case cases[] = {
        {"Quintaro", mgPerson(), "layout_a_mg_person.txt"},
        {"Montelavra", baCompany(), "layout_b_ba_company.txt"},
        {"N.Varzena -Qui", mgPerson(), "layout_c_mg_person.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        PrintInputs in = c.inputs;
        in.invoiceModel = c.model;
        const QStringList lines = printedInvoiceLines(in);
        // A new or changed layout is written over its golden file for review, never accepted unseen.
        if (qEnvironmentVariableIsSet("BRASALIS_WRITE_GOLDEN")) {
            QFile out(QStringLiteral(BRASALIS_INVOICING_TESTDATA "/") + c.file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write((lines.join('\n') + '\n').toUtf8());
        }
        const QStringList expected = golden(c.file);
        // The line count is checked on its own, so lines are then compared only up to the shorter
        // list, each mismatch naming its 1-based line.
        EXPECT_EQ(lines.size(), expected.size());
        for (int i = 0; i < std::min(lines.size(), expected.size()); ++i)
            EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
    }
}

// Stored texts with line breaks, tabs or printer commands print as blanks: each layout keeps its lines,
// each as long as with a plain text of the same length.
TEST(PrintedInvoice, ControlCharactersInStoredTextsBecomeBlanks) {
    // The literal is split after \x1b because "\x1bD" would be read as one longer hex escape. The
    // text has 12 characters: A to E with CR, LF, tab, ESC, form feed, NUL and U+0085 between
    // them.
    const QString hostile = QString("A\r\nB\tC\x1b"
                                    "D\x0c") +
                            QChar(0) + QChar(0x85) + "E";
    const auto inputs = [](const QString& text) {
        PrintInputs in = mgPerson();
        for (const char* column :
             {"Nom_produtor", "End_produtor", "NOM_MOTORISTA", "DES_CLASSE", "NRO_PLACA"})
            in.entry[column] = text;
        in.invoice["Obs1"] = text;
        return in;
    };
    for (const char* model : {"Quintaro", "Montelavra", "N.Varzena -Qui"}) {
        SCOPED_TRACE(model);
        // The plain text has the same number of characters, all x, so a line that grows or shrinks
        // shows a control character dropped or expanded rather than replaced one for one.
        PrintInputs in = inputs(hostile), plain = inputs(QString(hostile.size(), 'x'));
        in.invoiceModel = plain.invoiceModel = model;
        const QStringList lines = printedInvoiceLines(in), expected = printedInvoiceLines(plain);
        ASSERT_EQ(lines.size(), expected.size());
        for (int i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].size(), expected[i].size()) << "line " << i + 1;
            for (const QChar c : lines[i])
                EXPECT_FALSE(c < u' ' || (c >= u'\x7f' && c < u'\xa0')) << "line " << i + 1;
        }
        // Each control character becomes one blank: CR and LF give two between A and B, and form
        // feed, NUL and U+0085 give three between D and E. Joining with | lets the run be found on
        // whichever line prints it.
        EXPECT_TRUE(lines.join('|').contains("A  B C D   E")) << lines.join('\n').toStdString();
    }
}

TEST(PrintedInvoice, ModelsWithoutALayoutPrintNothing) {
    // Model names must match exactly: lowercase quintaro and the empty name give no lines, as do
    // the models without a layout.
    for (const char* model : {"NFe", "Orvel", "", "quintaro"}) {
        PrintInputs in = mgPerson();
        in.invoiceModel = model;
        EXPECT_TRUE(printedInvoiceLines(in).isEmpty()) << model;
    }
}

TEST(PrintedInvoice, LinesThatFollowTheProducerAndTheInvoice) {
    struct Case {
        const char* name;
        const char* model;
        PrintInputs inputs;
        int line;
        QString expected;
        bool endsWith = false;
    };
    PrintInputs transfer = baCompany();
    transfer.entry["Cod_uf_produtor"] = "TO";
    transfer.cfop = "2.151";
    PrintInputs unknownState = baCompany();
    unknownState.stateFound = false;
    PrintInputs bigNumber = mgPerson();
    bigNumber.invoice["Nro_nfe"] = 2345678;
    // Quantity, price per m3 and goods value, each right-aligned in its mask's length.
    const QString goods = QString("25,50").rightJustified(6) + QString("80,00").rightJustified(12) +
                          QString("2.040,00").rightJustified(13);
    // Lines are 1-based. The invoice number prints as six zero-padded digits, so 2345678 keeps
    // only 345678. With the state not found, the rate and the MG legal lines are blank. CFOP 2.151
    // selects the transfer nature, shortened in layout C. The withholding line shows 2,30% and
    // 46,92 for a person and is empty for a company. A house number of 0 prints as S/N.
    const Case cases[] = {
        {"number 1234", "Quintaro", mgPerson(), 2, QString(84, ' ') + "  001234"},
        {"six last digits", "Montelavra", bigNumber, 1, QString(84, ' ') + "  345678"},
        {"MG code and blank rate", "Quintaro", mgPerson(), 21, "015 05  m3 " + goods + "  " + "   ", true},
        {"MG legal line 1", "Quintaro", mgPerson(), 58,
         QString(10, ' ') + "ICMS DIF CONF. ART. 148 INCISO III"},
        {"MG legal line 2", "Quintaro", mgPerson(), 59, QString(10, ' ') + "DO DEC. 43.080 DE 13/12/2002"},
        {"other state's rate", "Montelavra", baCompany(), 20, "000  m3 " + goods + " 12%", true},
        {"state not in uf, B", "Montelavra", unknownState, 20,
         "Carvao vegetal  " + QString(20, ' ') + "  m3 " + goods + " "},
        {"state not in uf, A", "Quintaro", unknownState, 58, QString(10, ' ')},
        {"transfer nature", "Quintaro", transfer, 9, "Transferencia p/ Industrializacao2.151"},
        {"transfer nature, C", "N.Varzena -Qui", transfer, 8, "Transferencia p/ Indust.   2.151"},
        {"person's withholding, A", "Quintaro", mgPerson(), 31,
         "Retencao Seguridade Social: 2,30%  " + QString(27, ' ') + "         46,92"},
        {"company: no withholding, A", "Quintaro", baCompany(), 31, ""},
        {"company: no withholding, B", "Montelavra", baCompany(), 28, ""},
        {"company: no withholding, C", "N.Varzena -Qui", baCompany(), 50, ""},
        {"house number 0 is S/N", "Montelavra", baCompany(), 13,
         QString("FAZENDA BOA VISTA, S/N").leftJustified(49) + QString("ZONA RURAL").leftJustified(21) +
             QString("35790000").leftJustified(14) + "06/10/2026"},
        {"driver's house number 0 is S/N", "Montelavra", mgPerson(), 48,
         QString("RUA DAS FLORES, S/N").leftJustified(50) + QString("CURVELO").leftJustified(21) +
             "MG  ISENTO      "},
    };
    for (const Case& c : cases) {
        PrintInputs in = c.inputs;
        in.invoiceModel = c.model;
        const QStringList lines = printedInvoiceLines(in);
        // Guards the index below, so a short output fails the case instead of reading past the
        // list.
        ASSERT_GE(lines.size(), c.line) << c.name;
        // endsWith cases check only the line's tail, where the quantity, price, value and rate
        // sit; the start of the line is left to the golden files.
        if (c.endsWith)
            EXPECT_TRUE(lines[c.line - 1].endsWith(c.expected))
                << c.name << ": " << lines[c.line - 1].toStdString();
        else
            EXPECT_EQ(lines[c.line - 1], c.expected) << c.name;
    }
}

} // namespace
