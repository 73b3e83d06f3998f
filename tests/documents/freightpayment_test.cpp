// The freight payment: its income tax against the table in force and the month's other payments, the
// description from the entry's invoice, the printed layouts, and the window as the clerk fills it in.
#include "documentfixture.h"
#include "documents/freightpayment.h"
#include "documents/tfnps.h"

#include <QSqlQuery>

using namespace brasalis;
using namespace brasalis::test;
using documents::FreightPaymentPrint;

namespace {

// The payment moment most cases use. It falls inside June, after the January table's reference
// date and before the July one, so only the January version applies to it.
const QDateTime kPaid(QDate(2026, 6, 1), QTime(14, 5, 9));

class FreightPaymentTest : public DocumentTest {
  protected:
    // Two versions of the income-tax table are written here, and the cases below choose between
    // them by the payment date alone.
    void SetUp() override {
        // The version in force from January: 20 % of the freight is taxable, 150.00 per dependant.
        addTable(QDate(2026, 1, 1), 150.0, 20.0,
                 {{500.0, 0.0, 0.0}, {1000.0, 100.0, 15.0}, {99999.0, 300.0, 27.5}});
        // A later version must not apply to a June payment.
        addTable(QDate(2026, 7, 1), 0.0, 100.0, {{99999.0, 0.0, 50.0}});
    }
    // Writes one table version: a header row in irenda and one irenda_faixa row per band, all
    // stamped with the same Dat_referencia at midnight, which ties the bands to their header. Each
    // band is {ceiling, deduction, rate in percent}. The social-security percentages are fixed
    // because no case here varies them.
    void addTable(const QDate& reference, double perDependant, double share,
                  const QList<std::array<double, 3>>& bands) {
        insertRow(db(), "irenda",
                  {{"Vlr_desc_dep", perDependant},
                   {"Per_base_frete", share},
                   {"Per_seg_social_fis", 2.3},
                   {"Per_seg_social_jur", 0.0},
                   {"Dat_referencia", reference.startOfDay()}});
        for (const auto& b : bands)
            insertRow(db(), "irenda_faixa",
                      {{"Vlr_max_faixa", b[0]},
                       {"Vlr_desconto", b[1]},
                       {"Per_faixa", b[2]},
                       {"Dat_referencia", reference.startOfDay()}});
    }
    // Stores a freight payment of an entry under fact "EF", with its CPF, date, freight and the
    // tax already withheld. These rows are what the month's accumulation and the
    // earlier-transporter lookup read.
    void addPayment(int ticket, const QString& cpf, const QDateTime& date, double freight, double tax,
                    const QString& name = "JOAO TRANSPORTES", int dependants = 0) {
        insertRow(db(), "rpa",
                  {{"Nro_entrada", ticket},
                   {"Fato", "EF"},
                   {"Cpf_rpa", cpf},
                   {"Nom_rpa", name},
                   {"Qtd_dependentes", dependants},
                   {"Dat_rpa", date},
                   {"Vlr_rpa", freight},
                   {"Vlr_ir", tax}});
    }
};

TEST_P(FreightPaymentTest, IncomeTaxFollowsTheVersionInForceAndTheBands) {
    struct Case {
        const char* what;
        QDateTime paid;
        double freight;
        int dependants;
        double tax;
    };
    // Traced under the January version: 3000 gives a base of 600, and 600 × 15 % − 100 = −10 is
    // floored to 0. 10000 gives 2000, above the 1000 ceiling, so 550 − 300 = 250. 5000 without
    // dependants gives exactly 1000, which stays in the 15 % band (50) instead of the top band,
    // where it would come out negative. The July case is 100 × 100 % = 100 at 50 % with no
    // deduction.
    const QList<Case> cases = {
        {"the worked example: base 700.00 at 15 % less 100.00", kPaid, 5000, 2, 5.00},
        {"a base below the band's deduction is floored at 0", kPaid, 3000, 0, 0},
        {"the first band taxes nothing", kPaid, 2000, 0, 0},
        {"the top band", kPaid, 10000, 0, 2000 * 0.275 - 300},
        {"a ceiling is inclusive", kPaid, 5000, 0, 1000 * 0.15 - 100},
        {"no version before the first reference date", QDateTime(QDate(2025, 12, 31), QTime(9, 0)), 5000, 0,
         0},
        {"the later version from its reference date", QDateTime(QDate(2026, 7, 1), QTime(9, 0)), 100, 0, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(documents::freightIncomeTax(db(), c.paid, c.freight, c.dependants), c.tax, 1e-9);
    }
    // The version is looked up by date on its own, and its base is computed with empty month
    // totals: 5000 × 20 % − 2 × 150.00 = 700.00.
    const auto version = documents::incomeTaxVersion(db(), kPaid);
    ASSERT_TRUE(version);
    EXPECT_DOUBLE_EQ(documents::taxableBase(*version, 5000, 2, {}), 700.0);
}

TEST_P(FreightPaymentTest, MonthlyAccumulationCountsOnlyTheTransportersOtherPaymentsOfTheMonth) {
    const QString cpf = "11144477735";
    addPayment(1, cpf, QDateTime(QDate(2026, 6, 30), QTime(18, 0)), 1000, 0); // last day, late: counts
    addPayment(2, cpf, QDateTime(QDate(2026, 5, 31), QTime(9, 0)), 7000, 50); // another month
    addPayment(3, "99999999999", kPaid, 7000, 50);                            // another transporter
    addPayment(9, cpf, kPaid, 7000, 50);                                      // this very entry
    // The entry's own ticket is passed so that its stored row is left out. Of the four rows, only
    // ticket 1 has the same CPF, the same month and another entry, so freight is 1000 and tax is
    // 0.
    const documents::MonthPayments month = documents::monthPayments(db(), cpf, kPaid, 9);
    EXPECT_DOUBLE_EQ(month.freight, 1000);
    EXPECT_DOUBLE_EQ(month.tax, 0);
    // (5000 + 1000) × 20 % − 2 × 150.00 = 900.00 at 15 % less 100.00
    EXPECT_NEAR(documents::freightIncomeTax(db(), kPaid, 5000, 2, month), 35.0, 1e-9);
    // Tax already withheld in the month is subtracted before the floor.
    EXPECT_NEAR(documents::freightIncomeTax(db(), kPaid, 5000, 2, {1000, 30}), 5.0, 1e-9);
    // 35.00 less 40.00 withheld is −5.00, which is floored to exactly zero, hence the exact
    // comparison.
    EXPECT_DOUBLE_EQ(documents::freightIncomeTax(db(), kPaid, 5000, 2, {1000, 40}), 0.0);
    // Alone in the month: exactly the single-payment result.
    EXPECT_NEAR(
        documents::freightIncomeTax(db(), kPaid, 5000, 2, documents::monthPayments(db(), "123", kPaid, 9)),
        5.0, 1e-9);

    // Every payment written in this test carries the default name, so any earlier row of this CPF
    // yields it.
    const auto earlier = documents::earlierTransporter(db(), cpf, 9);
    ASSERT_TRUE(earlier);
    EXPECT_EQ(earlier->name, "JOAO TRANSPORTES");
}

TEST_P(FreightPaymentTest, DescriptionComesFromTheFirstInvoiceThatIsNeitherComplementNorUnitQuantity) {
    struct Case {
        const char* what;
        QList<QVariantMap> invoices; // in the order written
        std::optional<QString> description;
    };
    const QList<Case> cases = {
        {"no invoice", {}, std::nullopt},
        {"the entry invoice", {{{"Nro_nfe", 42}, {"Qtd_m3", 30.0}}}, "FRETE CARVAO VEGETAL - NFE 42"},
        {"a complement and a unit quantity are skipped",
         {{{"Nro_nfe", 40}, {"Tipo_nf", "C"}, {"Qtd_m3", 30.0}},
          {{"Nro_nfe", 41}, {"Qtd_m3", 1.0}},
          {{"Nro_nfe", 43}, {"Qtd_m3", 30.0}}},
         "FRETE CARVAO VEGETAL - NFE 43"},
        {"the first other invoice without a number leaves it",
         {{{"Nro_nfe", 0}, {"Qtd_m3", 30.0}}},
         std::nullopt},
    };
    // Each case gets a fresh ticket (101, 102, …), so the invoices written for one case never
    // reach the next.
    int ticket = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++ticket;
        for (QVariantMap invoice : c.invoices) {
            // The invoice number is taken out of the map and passed on its own. The remaining keys
            // go in as the invoice's other columns.
            const int number = invoice.take("Nro_nfe").toInt();
            insertInvoice(db(), ticket, "EF", number, invoice);
        }
        EXPECT_EQ(documents::freightDescription(db(), ticket, "EF"), c.description);
    }
}

// A payment whose figures agree with each other: 62.5 × 80 = 5000 freight, and the net is 5000 − 5
// − 350 − 100 − 14.65 = 4530.35.
FreightPaymentPrint examplePayment() {
    FreightPaymentPrint p;
    p.name = "JOAO TRANSPORTES";
    p.address = "RUA A 10";
    p.town = "CURVELO";
    p.state = "MG";
    p.cpf = "11144477735";
    p.unit = "M3";
    p.description = "FRETE CARVAO VEGETAL - NFE 42";
    p.cheque = "000123";
    p.bank = "BANCO DO BRASIL";
    p.date = QDate(2026, 6, 1);
    p.quantity = 62.5;
    p.unitPrice = 80;
    p.freight = 5000;
    p.tax = 5;
    p.fuel = 350;
    p.advances = 100;
    p.sest = 14.65;
    p.net = 4530.35;
    return p;
}

// Quintaro and Orvel share layout A (24 lines), and Montelavra uses layout B (28 lines). Any other
// model, blank included, gives no lines. Money has a comma and two decimals without thousands
// grouping, the quantity keeps one decimal, and the day and month carry no leading zero.
TEST(FreightPaymentLayout, LayoutsByModelWithMoneyInTheirFormatAndTheDateAsPlainNumbers) {
    const FreightPaymentPrint p = examplePayment();
    const QString sp10(10, ' ');
    const QStringList a = documents::freightPaymentLines("Quintaro", p);
    ASSERT_EQ(a.size(), 24);
    EXPECT_EQ(a[0], " ");
    EXPECT_EQ(a[5], sp10 + QString("JOAO TRANSPORTES").leftJustified(46) + "1   6   2026");
    EXPECT_EQ(a[7], sp10 + QString("CURVELO").leftJustified(38) + "MG     ");
    EXPECT_EQ(a[11], "    62,5  M3  " + QString("FRETE CARVAO VEGETAL - NFE 42").leftJustified(33) +
                         QString("80,00").leftJustified(15) + QString("5000,00").leftJustified(14));
    EXPECT_EQ(a[15], QString(60, ' ') + QString("5000,00").leftJustified(12));
    EXPECT_EQ(a[16], sp10 + QString("000123").leftJustified(18) + QString(32, ' ') +
                         QString("5,00").leftJustified(12));
    EXPECT_EQ(a[17], sp10 + QString("BANCO DO BRASIL").leftJustified(18) + QString(32, ' ') +
                         QString("14,65").leftJustified(12));
    EXPECT_EQ(a[18], QString(60, ' ') + QString("350,00").leftJustified(12));
    EXPECT_EQ(a[19], QString(60, ' ') + QString("4530,35").leftJustified(12));
    EXPECT_FALSE(a.join('\n').contains("100,00")) << "layout A prints no advances";
    EXPECT_EQ(documents::freightPaymentLines("Orvel", p), a);

    const QStringList b = documents::freightPaymentLines("Montelavra", p);
    ASSERT_EQ(b.size(), 28);
    EXPECT_EQ(b[7], sp10 + QString("JOAO TRANSPORTES").leftJustified(50));
    EXPECT_EQ(b[9], sp10 + QString("CURVELO").leftJustified(38) + "MG     11144477735    ");
    EXPECT_EQ(b[17], "  62,5   M3  " + QString("FRETE CARVAO VEGETAL - NFE 42").leftJustified(33) +
                         QString("80,00").leftJustified(15) + QString("5000,00").leftJustified(14));
    EXPECT_EQ(b[20],
              QString(42, ' ') + QString("000123").leftJustified(18) + QString("5,00").leftJustified(12));
    EXPECT_EQ(b[21], QString(42, ' ') + QString("BANCO DO BRASIL").leftJustified(18) +
                         QString("350,00").leftJustified(12));
    EXPECT_EQ(b[22], QString(60, ' ') + QString("100,00").leftJustified(12));
    EXPECT_FALSE(b.join('\n').contains("14,65")) << "layout B prints no SEST/SENAT";
    EXPECT_FALSE(b.join('\n').contains("2026")) << "layout B prints no date";

    for (const char* model : {"NFe", "N.Varzena -Qui", ""})
        EXPECT_TRUE(documents::freightPaymentLines(model, p).isEmpty()) << model;
}

// leftJustified pads but never cuts, so a name beyond 46 characters is printed whole and the date
// follows it with no gap.
TEST(FreightPaymentLayout, LongNamePushesTheDateRight) {
    FreightPaymentPrint p = examplePayment();
    p.name = "TRANSPORTADORA DE CARVAO VEGETAL DO ALTO SAO FRANCISCO";
    ASSERT_GT(p.name.size(), 46);
    const QStringList a = documents::freightPaymentLines("Quintaro", p);
    EXPECT_EQ(a[5], QString(10, ' ') + p.name + "1   6   2026");
}

// The net takes tax, fuel, advances and SEST/SENAT off the freight: 5000 − 5 − 350 − 100 − 14.65 =
// 4530.35.
TEST(FreightPaymentRules, SestSenatOnlyForQuintaroAndTheNet) {
    EXPECT_TRUE(documents::computesSestSenat("Quintaro"));
    EXPECT_FALSE(documents::computesSestSenat("Montelavra"));
    EXPECT_NEAR(documents::sestSenat(5000), 14.65, 1e-9);
    EXPECT_NEAR(documents::freightNet(5000, 5, 350, 100, 14.65), 4530.35, 1e-9);
}

// ---- The window ----

class TFNPSTest : public FreightPaymentTest {
  protected:
    // Entry 77 gives the window the driver's data and 62.5 m³. Its one invoice, number 42 with a
    // quantity other than 1, is where the description comes from.
    void SetUp() override {
        FreightPaymentTest::SetUp();
        insertEntry(db(), 77, "EF",
                    {{"NOM_MOTORISTA", "JOAO TRANSPORTES"},
                     {"CGCCPF_MOTORISTA", "11144477735"},
                     {"END_MOTORISTA", "RUA A 10"},
                     {"NUN_MOTORISTA", "CURVELO"},
                     {"UF_MOTORISTA", "MG"},
                     {"QTD_M3", 62.5},
                     {"Num_cota", 5.0}});
        insertInvoice(db(), 77, "EF", 42, {{"Qtd_m3", 62.5}});
    }
    // The module is opened on entry 77 before the window is built, so the window finds that
    // entry's stored payment or starts a new one.
    documents::TFNPS& open() {
        openModuleOn(77);
        return show(std::make_unique<documents::TFNPS>(*context));
    }
    // Reads the saved column straight from the database, so the checks see what was stored rather
    // than what the window holds.
    QVariant stored(const QString& column) {
        return scalar(db(), "SELECT " + column + " FROM rpa WHERE Nro_entrada = 77 AND Fato = 'EF'");
    }
};

TEST_P(TFNPSTest, NewPaymentIsFilledInComputedAndPrintedOnLayoutA) {
    setParameter("Modelo_NF", "Quintaro");
    documents::TFNPS& nps = open();
    EXPECT_EQ(nps.windowTitle(), "NPS");
    data::Dataset& rpa = dm->RPA();
    ASSERT_EQ(rpa.state(), data::DatasetState::Insert);
    EXPECT_EQ(text("Nom_rpa"), "JOAO TRANSPORTES");
    EXPECT_EQ(text("Descricao"), "FRETE DE CARVAO VEGETAL ");
    EXPECT_EQ(text("Dat_rpa"), "01/06/2026");
    EXPECT_FALSE(widget("Dat_rpa")->isEnabled());

    // The unit price times the entry's 62.5 m³ gives the 5000,00 freight once the total is
    // entered.
    type("Vlr_unit", "80");
    // Entering the description replaces the default text with the one built from invoice 42.
    enter("Descricao");
    EXPECT_EQ(text("Descricao"), "FRETE CARVAO VEGETAL - NFE 42");
    type("Qtd_dependentes", "2");
    enter("Vlr_rpa");
    EXPECT_EQ(text("Vlr_rpa"), "5000,00");
    enter("Qtd_dependentes"); // leaving "Vr. Total" computes the tax
    // This is the worked example: base 700.00 at 15 % less 100.00, with two dependants and no
    // other payment in the month.
    EXPECT_EQ(text("Vlr_ir"), "5,00");
    type("Abastecimento", "350");
    enter("Vlr_outros");
    EXPECT_EQ(text("Vlr_outros"), "14,65");
    enter("Vlr_liq");
    // No advances were typed, so the net is 5000 − 5 − 350 − 14.65 = 4630.35, not the 4530.35 of
    // the example print.
    EXPECT_EQ(text("Vlr_liq"), "4630,35");
    type("Cheque", "000123");

    click("EmitirNPS");
    EXPECT_EQ(dialogs.texts(), QStringList());
    EXPECT_EQ(stored("Fato"), "EF");
    EXPECT_DOUBLE_EQ(stored("Vlr_ir").toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(stored("Vlr_liq").toDouble(), 4630.35);
    ASSERT_EQ(printer.jobs.size(), 1);
    EXPECT_EQ(printer.jobs[0].pointSize, 13);
    EXPECT_EQ(printer.jobs[0].font, "Courier New");
    // The printed lines are exactly the layout built from the saved row, so the window and the
    // layout function cannot drift apart unnoticed.
    EXPECT_EQ(printer.jobs[0].lines,
              documents::freightPaymentLines("Quintaro", FreightPaymentPrint::fromRow(rpa)));
    EXPECT_TRUE(printer.jobs[0].lines[5].startsWith(QString(10, ' ') + "JOAO TRANSPORTES"));
    EXPECT_TRUE(nps.isVisible()) << "the window stays open after printing";
}

TEST_P(TFNPSTest, ZeroFreightIsRefusedAndOtherModelsOnlyPost) {
    setParameter("Modelo_NF", "NFe");
    open();
    type("Vlr_unit", "0");
    enter("Vlr_rpa");
    enter("Qtd_dependentes");
    // Leaving the dependants field after a zero freight is what raises the message.
    EXPECT_EQ(dialogs.texts(), QStringList{"Valor RPA invalido"});
    type("Vlr_rpa", "1000");
    type("Vlr_outros", "7");
    enter("Vlr_outros");
    EXPECT_EQ(text("Vlr_outros"), "7,00") << "SEST/SENAT is typed with another model";
    click("EmitirNPS");
    // The NFe model has an empty layout, so the button saves the payment but sends no print job.
    EXPECT_TRUE(printer.jobs.isEmpty());
    EXPECT_DOUBLE_EQ(stored("Vlr_rpa").toDouble(), 1000.0);
}

TEST_P(TFNPSTest, CpfLeftTakesTheTransporterFromEarlierPaymentsAndTheMonthCounts) {
    // Paid on 2 June, the month of the window's date, with 1000 freight and nothing withheld. With
    // 5000 typed and two dependants, the base is (5000 + 1000) × 20 % − 300 = 900, and 900 at 15 %
    // less 100 gives the 35,00 below.
    addPayment(60, "22233344405", QDateTime(QDate(2026, 6, 2), QTime(8, 0)), 1000, 0, "MARIA FRETES", 2);
    setParameter("Modelo_NF", "Montelavra");
    open();
    type("Cpf_rpa", "22233344405");
    EXPECT_EQ(text("Nom_rpa"), "MARIA FRETES");
    EXPECT_EQ(text("Qtd_dependentes"), "2");
    type("Vlr_rpa", "5000");
    EXPECT_EQ(text("Vlr_ir"), "35,00");
}

// An rpa row already stored for entry 77 makes the window open in Edit rather than Insert.
TEST_P(TFNPSTest, ExistingPaymentIsEditedAndCancelDeletesIt) {
    addPayment(77, "11144477735", kPaid, 800, 0);
    open();
    EXPECT_EQ(dm->RPA().state(), data::DatasetState::Edit);
    EXPECT_EQ(text("Vlr_rpa"), "800,00");
    click("CancelarNPS");
    EXPECT_FALSE(window->isVisible());
    // Cancel removes the stored row itself, not only the unsaved changes.
    EXPECT_EQ(countRows(db(), "rpa", "Nro_entrada = 77"), 0);
}

TEST_P(TFNPSTest, SairSavesAndTheCloseBoxAbandons) {
    open();
    type("Vlr_rpa", "1200");
    // The close box abandons the typed payment, so nothing is stored.
    window->close();
    EXPECT_EQ(countRows(db(), "rpa"), 0);
    // The closed window is dropped before a second one is opened on the same entry.
    window.reset();
    open();
    type("Vlr_rpa", "1200");
    enter("Cheque");
    // Escape from the cheque field takes the leaving path that saves. Pending events are processed
    // before the row is read back.
    QTest::keyClick(widget("Cheque"), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(stored("Vlr_rpa").toDouble(), 1200.0);
}

// Both suites run once per database backend that the macro instantiates.
BRASALIS_INSTANTIATE_BACKENDS(FreightPaymentTest);
BRASALIS_INSTANTIATE_BACKENDS(TFNPSTest);

} // namespace
