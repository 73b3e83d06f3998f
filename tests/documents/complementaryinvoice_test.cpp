// The complementary invoice: its number, withholding, total and ICMS, the preparation for issuing,
// the printed forms, and the window as the clerk adds and issues a complement.
#include "documentfixture.h"
#include "documents/complementaryinvoice.h"
#include "documents/tfnfc.h"
#include "invoicing/entryemission.h"

#include <QDir>
#include <QFile>
#include <QRadioButton>

using namespace brasalis;
using namespace brasalis::test;

namespace {

// Every test here starts from one entry, 77 of kind "EF", whose producer is a natural person ("F")
// from BA, plus two states, a class and one income-tax row; the remaining tests switch the state,
// the person type or the stand-alone ICMS as each case needs.
class ComplementTest : public DocumentTest {
  protected:
    void SetUp() override {
        insertRow(db(), "uf", {{"COD_UF", "MG"}, {"NOM_UF", "MINAS GERAIS"}, {"PER_ICMS", 18.0}});
        insertRow(db(), "uf", {{"COD_UF", "BA"}, {"NOM_UF", "BAHIA"}, {"PER_ICMS", 12.0}});
        // The class rate 6.35 set here is the rate the issuing test passes to
        // prepareComplementForIssue.
        insertRow(db(), "classe", {{"DES_CLASSE", "EUCALIPTO"}, {"Vlr_taxa", 6.35}});
        // Per_seg_social_fis 2.3 is the rate personSocialSecurityRate reads back; the company rate
        // Per_seg_social_jur is 0.
        insertRow(db(), "irenda",
                  {{"Vlr_desc_dep", 150.0},
                   {"Per_base_frete", 20.0},
                   {"Per_seg_social_fis", 2.3},
                   {"Per_seg_social_jur", 0.0},
                   {"Dat_referencia", QDateTime(QDate(2026, 1, 1), QTime())}});
        insertEntry(db(), 77, "EF",
                    {{"Nom_produtor", "JOSE PRODUTOR"},
                     {"CIC_PRODUTOR", "11144477735"},
                     {"TIPO_PESS_PRODUTOR", "F"},
                     {"End_produtor", "FAZENDA BOA VISTA"},
                     {"End_produtor_bairro", "ZONA RURAL"},
                     {"Nom_munic_produtor", "SALVADOR"},
                     {"Cod_uf_produtor", "BA"},
                     {"INSC_EST_PRODUTOR", "ISENTO"},
                     {"DAT_ENTRADA", QDateTime(QDate(2026, 5, 28), QTime(10, 30))},
                     {"VLR_ICMS_AVULSA", 100.0},
                     {"Nom_cotista", "JOSE DA SILVA"},
                     {"DES_CLASSE", "EUCALIPTO"},
                     {"NOM_MOTORISTA", "JOAO MOTORISTA"},
                     {"NRO_PLACA", "HMX1234"},
                     {"UF_MOTORISTA", "MG"},
                     {"CGCCPF_MOTORISTA", "22233344405"},
                     {"END_MOTORISTA", "RUA B 20"},
                     {"NUN_MOTORISTA", "CORINTO"}});
    }
    // This writes straight to the table, so it has to run before the window opens and loads the
    // entry.
    void setProducerState(const QString& uf) {
        data::exec(db(), "UPDATE ent_carvao SET Cod_uf_produtor = ? WHERE NRO_ENTRADA = 77", {uf});
    }
};

TEST_P(ComplementTest, NumberWithholdingTotalAndIcmsByModel) {
    insertInvoice(db(), 77, "EF", 41, {{"Serie", "1"}});
    insertInvoice(db(), 90, "SC", 40, {{"Serie", "1"}});
    insertInvoice(db(), 91, "EF", 100, {{"Serie", "2"}});
    // Series "1" holds numbers 41 and 40 and series "2" holds 100, so the next number is 41 + 1 =
    // 42; the spaces around " 1 " are ignored, and an unused series "9" starts at 1.
    EXPECT_EQ(documents::nextInvoiceNumber(db(), " 1 "), 42);
    EXPECT_EQ(documents::nextInvoiceNumber(db(), "9"), 1);
    EXPECT_DOUBLE_EQ(documents::personSocialSecurityRate(db()), 2.3);

    // 2.3% of 1000 is 23.00, and the total subtracts the withholding: 1000 - 23 = 977.
    EXPECT_DOUBLE_EQ(documents::complementWithholding(1000, 2.3), 23.00);
    EXPECT_DOUBLE_EQ(documents::complementTotal(1000, 23), 977.00);
    EXPECT_DOUBLE_EQ(documents::complementWithholding(1015, 2.3), 23.35); // 23.345: a half cent goes up

    // Quintaro charges 12% of the base, since 977 × 0.12 = 117.24; Montelavra returns a zero base
    // and zero ICMS, and Orvel returns nothing at all.
    const auto quintaro = documents::complementIcms("Quintaro", 977);
    ASSERT_TRUE(quintaro);
    EXPECT_DOUBLE_EQ(quintaro->base, 977);
    EXPECT_DOUBLE_EQ(quintaro->icms, 117.24);
    const auto montelavra = documents::complementIcms("Montelavra", 977);
    ASSERT_TRUE(montelavra);
    EXPECT_DOUBLE_EQ(montelavra->base, 0);
    EXPECT_DOUBLE_EQ(montelavra->icms, 0);
    EXPECT_FALSE(documents::complementIcms("Orvel", 977));
}

TEST_P(ComplementTest, IssuingSetsForestTaxCfopAndIcmsByTheProducersState) {
    struct Case {
        const char* state;
        double icmsTyped;
        bool message;
        QString cfop;
        double icms;
    };
    // A BA producer keeps the typed ICMS and gets CFOP 2.101 with no message; an MG producer gets
    // CFOP 1.101 with the ICMS zeroed, and the message comes only when a nonzero ICMS had been
    // typed.
    const QList<Case> cases = {
        {"BA", 117.24, false, "2.101", 117.24}, {"MG", 50, true, "1.101", 0}, {"MG", 0, false, "1.101", 0}};
    openModuleOn(77);
    data::Dataset& entry = dm->Ent_carvao();
    data::Dataset& nfe = dm->NFE();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        entry.setValue("Cod_uf_produtor", c.state);
        nfe.insert();
        nfe.setValue("Qtd_m3", 0.0);
        nfe.setValue("Vlr_icms", c.icmsTyped);
        // The CFOP starts as "9.999" so the assertion proves that preparing the issue overwrites
        // it.
        nfe.setValue("CFOP", "9.999");
        EXPECT_EQ(documents::prepareComplementForIssue(nfe, entry, 6.35), c.message);
        EXPECT_EQ(nfe.field("CFOP").asString(), c.cfop);
        EXPECT_DOUBLE_EQ(nfe.field("Vlr_icms").asFloat(), c.icms);
        EXPECT_DOUBLE_EQ(nfe.field("Vlr_tx_florestal").asFloat(), 0.0);
        // The forest tax is the volume times the class rate: 0 m³ gives 0.00 and 2 m³ gives 2 ×
        // 6.35 = 12.70.
        nfe.setValue("Qtd_m3", 2.0);
        documents::prepareComplementForIssue(nfe, entry, 6.35);
        EXPECT_DOUBLE_EQ(nfe.field("Vlr_tx_florestal").asFloat(), 12.70);
        // The invoice is cancelled after every case so the next case inserts a fresh one.
        nfe.cancel();
    }
    entry.cancel();
}

TEST_P(ComplementTest, IcmsAndWithholdingFollowTheEntry) {
    struct Case {
        const char* state;
        double standAloneIcms;
        const char* personType;
        bool icms, withholds;
    };
    // ICMS is carried only for a BA producer whose stand-alone ICMS is above zero, even 0.01;
    // social security is withheld only for person type "F", whatever the state.
    const Case cases[] = {
        {"BA", 100, "F", true, true},  {"BA", 0.01, "J", true, false}, {"BA", 0, "F", false, true},
        {"MG", 100, "F", false, true}, {"MG", 100, "J", false, false},
    };
    openModuleOn(77);
    data::Dataset& entry = dm->Ent_carvao();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.state) + " " + std::to_string(c.standAloneIcms) + " " + c.personType);
        entry.setValue("Cod_uf_produtor", c.state);
        entry.setValue("VLR_ICMS_AVULSA", c.standAloneIcms);
        entry.setValue("TIPO_PESS_PRODUTOR", c.personType);
        EXPECT_EQ(documents::complementCarriesIcms(entry), c.icms);
        EXPECT_EQ(documents::withholdsSocialSecurity(entry), c.withholds);
    }
}

TEST_P(ComplementTest, PrintedFormsByModelAndState) {
    openModuleOn(77);
    data::Dataset& entry = dm->Ent_carvao();
    data::Dataset& nfe = dm->NFE();
    nfe.insert();
    nfe.setValue("Nro_nfe", 1234567);
    nfe.setValue("Dat_nfe", QDateTime(QDate(2026, 6, 1), QTime()));
    nfe.setValue("Vlr_m3", 1000.0);
    nfe.setValue("Vlr_inss", 23.0);
    nfe.setValue("Vlr_total", 977.0);
    nfe.setValue("Vlr_icms", 150.0);
    nfe.setValue("Vr_base_iocms", 0.0);
    nfe.setValue("Obs5", "Cotista: JOSE DA SILVA");
    // Printing copies the total (977) into a zero ICMS base, which is what the next check asserts.
    documents::adjustForPrinting(nfe);
    EXPECT_DOUBLE_EQ(nfe.field("Vr_base_iocms").asFloat(), 977.0);
    const QDate today(2026, 6, 1);
    const auto print = [&] { return documents::ComplementPrint::from(nfe, entry, db(), 2.3, today); };
    // The expected tax line is the base 977,00, the ICMS 150,00 and the total 977,00, each
    // right-aligned in a 14-character field with a comma as the decimal separator.
    const QString taxes = "        977,00        150,00" + QString(51, ' ') + "        977,00";

    // Quintaro's form has 70 lines, Montelavra's 77 and N.Varzena -Qui's 71; Orvel and NFe produce
    // no lines at all.
    const QStringList ca = documents::complementLines("Quintaro", print());
    ASSERT_EQ(ca.size(), 70);
    EXPECT_EQ(ca[0], "");
    // Number 1234567 prints as "  234567", which keeps only its last six digits inside an
    // 8-character field.
    EXPECT_EQ(ca[1], QString(84, ' ') + "  234567");
    EXPECT_EQ(ca[8], "Nota Fiscal Complementar      2.101");
    EXPECT_EQ(ca[11], QString("JOSE PRODUTOR").leftJustified(60) + QString("11144477735").leftJustified(24) +
                          "01/06/2026");
    EXPECT_EQ(ca[13], QString("FAZENDA BOA VISTA").leftJustified(49) +
                          QString("ZONA RURAL").leftJustified(35) + "28/05/2026");
    EXPECT_EQ(ca[15], QString("SALVADOR").leftJustified(56) + "BA  ISENTO");
    EXPECT_EQ(ca[20],
              "NF complementar " + QString(17, ' ') + "015 00" + QString(23, ' ') + "     1.000,00  12");
    EXPECT_EQ(ca[23], "Retenção Seguridade Social:        " + QString("2,30").rightJustified(14) + "%  " +
                          QString(9, ' ') + QString("23,00").rightJustified(14));
    EXPECT_EQ(ca[41], taxes);
    EXPECT_EQ(ca[43], QString(79, ' ') + "        977,00");
    EXPECT_EQ(ca[57], QString(10, ' ') + QString("Cotista: JOSE DA SILVA").leftJustified(50));
    // The observation block is a 10-space margin followed by the field text, so a blank
    // observation still leaves one space after the margin.
    EXPECT_EQ(ca[58], QString(10, ' ') + " ");
    EXPECT_EQ(ca[69], "01/06/2026" + QString(78, ' ') + "  234567");

    const QStringList cb = documents::complementLines("Montelavra", print());
    ASSERT_EQ(cb.size(), 77);
    EXPECT_EQ(cb[7], "Compra de Carvão Vegetal        2.101");
    EXPECT_EQ(cb[20],
              "NF complementar " + QString(17, ' ') + "015 00" + QString(23, ' ') + "     1.000,00  12%");
    EXPECT_EQ(cb[41], taxes);
    EXPECT_EQ(cb[46], QString("JOAO MOTORISTA").leftJustified(61) + "HMX1234   MG  22233344405");
    EXPECT_EQ(cb[76], "01/06/2026" + QString(80, ' '));

    const QStringList cc = documents::complementLines("N.Varzena -Qui", print());
    ASSERT_EQ(cc.size(), 71);
    EXPECT_EQ(cc[18],
              "NF complementar " + QString(17, ' ') + "015 00" + QString(23, ' ') + "     1.000,00  12");
    EXPECT_EQ(cc[25], "        977,00        150,00" + QString(48, ' ') + "        977,00");

    for (const char* model : {"Orvel", "NFe"})
        EXPECT_TRUE(documents::complementLines(model, print()).isEmpty()) << model;

    // A producer from MG: the deferred-ICMS wording and CFOP 1.101 on every form.
    entry.setValue("Cod_uf_produtor", "MG");
    // Switching the producer to MG changes the CFOP on both forms to 1.101 and replaces the
    // observation lines with the deferred-ICMS wording.
    EXPECT_EQ(documents::complementLines("Montelavra", print())[7], "Compra de Carvão Vegetal        1.101");
    EXPECT_EQ(documents::complementLines("Montelavra", print())[58],
              "     ICMS DIFERIDO CONF. ART. 148, DO ANEXO IX, DECRETO 43080/02.");
    const QStringList mg = documents::complementLines("Quintaro", print());
    EXPECT_EQ(mg[8], "Nota Fiscal Complementar      1.101");
    EXPECT_TRUE(mg[20].contains("015 05")) << mg[20].toStdString();
    EXPECT_EQ(mg[58], QString(10, ' ') + "ICMS DIF CONF. ART. 148 INCISO III");
    EXPECT_EQ(mg[59], QString(10, ' ') + "DO DEC. 43.080 DE 13/12/2002");
    // A state missing from the table keeps the initial values.
    entry.setValue("Cod_uf_produtor", "TO");
    EXPECT_EQ(documents::complementLines("Montelavra", print())[7], "Compra de Carvão Vegetal        1.101");
    EXPECT_EQ(documents::complementLines("Quintaro", print())[8], "Nota Fiscal Complementar      ");

    // No amount, no total.
    nfe.setValue("Vlr_m3", 0.0);
    documents::adjustForPrinting(nfe);
    EXPECT_TRUE(documents::complementLines("Quintaro", print())[43].endsWith("          0,00"));
    nfe.cancel();
    entry.cancel();
}

// ---- The window ----

class TFNFCTest : public ComplementTest {
  protected:
    // The series passed in becomes the company setting the window reads, which is how
    // MissingSeriesStopsThePreparation gets a blank series.
    documents::TFNFC& open(const QString& series = "1") {
        data::CompanySettings settings;
        settings.serie = series;
        openModuleOn(77, settings);
        return show(std::make_unique<documents::TFNFC>(*context));
    }
    // The lookup always uses series '1', so it finds only rows issued under the default series
    // that open() sets up.
    QVariant stored(int number, const QString& column) {
        return scalar(db(), "SELECT " + column + " FROM nfe WHERE Nro_nfe = ? AND Serie = '1'", {number});
    }
};

TEST_P(TFNFCTest, ComplementIsAddedComputedAndPrinted) {
    setParameter("Modelo_NF", "Quintaro");
    setParameter("NFE", "Não");
    insertInvoice(db(), 77, "EF", 41,
                  {{"Serie", "1"}, {"Qtd_m3", 30.0}, {"Vlr_m3", 80.0}, {"Nro_selo", 0}, {"Nro_guia", 0}});
    documents::TFNFC& nfc = open();
    EXPECT_EQ(nfc.windowTitle(), "Emissão da NFC");
    // The entry's own invoice, number 41, is shown first, and its number and date are read-only.
    EXPECT_EQ(text("Nro_nfe"), "41") << "the entry invoice is shown first";
    EXPECT_FALSE(widget("Nro_nfe")->isEnabled());
    EXPECT_FALSE(widget("Dat_nfe")->isEnabled());

    click("IncluirNFC");
    // Including a complement gives it the next number in the series (41 + 1 = 42), unlocks the
    // number field, fills the cotista observation and selects the by-value type TipoV.
    EXPECT_EQ(text("Nro_nfe"), "42");
    EXPECT_TRUE(widget("Nro_nfe")->isEnabled());
    EXPECT_EQ(text("Dat_nfe"), "01/06/2026");
    EXPECT_EQ(text("Obs5"), "Cotista: JOSE DA SILVA");
    EXPECT_TRUE(widget<QRadioButton>("TipoV")->isChecked());
    EXPECT_EQ(focusWidgetName(), "Nro_nfe");

    // Moving into each field in turn works out its value: 2.3% of 1000 is 23,00, the total is 1000
    // - 23 = 977,00, and Quintaro's 12% of 977 is 117,24.
    type("Vlr_m3", "1000");
    enter("Vlr_inss");
    EXPECT_EQ(text("Vlr_inss"), "23,00");
    enter("Vlr_total");
    EXPECT_EQ(text("Vlr_total"), "977,00");
    enter("Vlr_icms");
    EXPECT_EQ(text("Vlr_icms"), "117,24");

    // A successful issue shows no message, closes the window and stores a by-value complement with
    // the BA CFOP, the total as its ICMS base and no volume.
    click("EmitirNFC");
    EXPECT_EQ(dialogs.texts(), QStringList());
    EXPECT_FALSE(nfc.isVisible());
    EXPECT_EQ(stored(42, "TIPO_COMPLEMENTO_NFE"), "V");
    EXPECT_EQ(stored(42, "CFOP"), "2.101");
    EXPECT_DOUBLE_EQ(stored(42, "Vlr_total").toDouble(), 977.0);
    EXPECT_DOUBLE_EQ(stored(42, "Vr_base_iocms").toDouble(), 977.0);
    EXPECT_DOUBLE_EQ(stored(42, "Qtd_m3").toDouble(), 0.0);
    EXPECT_EQ(stored(42, "Nro_entrada").toInt(), 77);
    // Exactly one job is printed, the 70-line Quintaro form, and its number 42 is zero-padded to
    // six digits.
    ASSERT_EQ(printer.jobs.size(), 1);
    EXPECT_EQ(printer.jobs[0].pointSize, 10);
    EXPECT_EQ(printer.jobs[0].lines.size(), 70);
    EXPECT_EQ(printer.jobs[0].lines[1], QString(84, ' ') + "  000042");
    EXPECT_TRUE(printer.jobs[0].lines[41].endsWith("977,00"));
}

// Issuing straight after the amount, the withholding and total fields never visited: they come from the
// fields as they are then; a complement without a total is refused naming the field.
TEST_P(TFNFCTest, IssuingComputesFromTheFieldsAsTheyAre) {
    struct Case {
        const char* name;
        QString amount;
        QStringList messages;
        double inss, total, icms;
    };
    const Case cases[] = {
        {"an amount", "1000", {}, 23.0, 977.0, 117.24},
        {"no amount", "0", {"A nota não foi emitida: o campo \"Vr. Total\" está vazio ou zerado."}, 0, 0, 0},
    };
    setParameter("Modelo_NF", "Quintaro");
    setParameter("NFE", "Não");
    insertInvoice(db(), 77, "EF", 41,
                  {{"Serie", "1"}, {"Qtd_m3", 30.0}, {"Vlr_m3", 80.0}, {"Nro_selo", 0}, {"Nro_guia", 0}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the messages and print jobs here, and resetting the window at the end of the
        // loop, means each case opens a fresh window on the same database.
        dialogs.clear();
        printer.jobs.clear();
        documents::TFNFC& nfc = open();
        click("IncluirNFC");
        type("Vlr_m3", c.amount);
        click("EmitirNFC");
        // With no amount, the single message names the "Vr. Total" field, the window stays open
        // and nothing is printed.
        EXPECT_EQ(dialogs.texts(), c.messages);
        EXPECT_EQ(nfc.isVisible(), !c.messages.isEmpty());
        EXPECT_EQ(printer.jobs.size(), c.messages.isEmpty() ? 1 : 0);
        if (c.messages.isEmpty()) {
            EXPECT_DOUBLE_EQ(stored(42, "Vlr_inss").toDouble(), c.inss);
            EXPECT_DOUBLE_EQ(stored(42, "Vlr_total").toDouble(), c.total);
            EXPECT_DOUBLE_EQ(stored(42, "Vlr_icms").toDouble(), c.icms);
        }
        window.reset();
    }
}

TEST_P(TFNFCTest, MgProducerIsToldItsIcmsGoesAndAMessageKeepsWhatWasTyped) {
    setParameter("Modelo_NF", "Orvel");
    setParameter("NFE", "Não");
    setProducerState("MG");
    open();
    // Entry 77 has no invoice in this test, so opening the window starts inserting one, with an
    // editable date that defaults to the entry date 28/05/2026.
    EXPECT_EQ(dm->NFE().state(), data::DatasetState::Insert) << "an entry without invoice gets one";
    EXPECT_TRUE(widget("Dat_nfe")->isEnabled());
    EXPECT_EQ(text("Dat_nfe"), "28/05/2026");
    type("Nro_nfe", "7");
    type("Vlr_m3", "500");
    // A message in front of the window does not drop what was typed.
    dialogs.answers.enqueue(false);
    click("CancelarNFC");
    EXPECT_EQ(dialogs.texts(), QStringList{"Confirma cancelamento da nota"});
    EXPECT_EQ(text("Vlr_m3"), "500,00");
    EXPECT_EQ(text("Nro_nfe"), "7");
    type("Vlr_icms", "40");
    dialogs.clear();
    // For an MG producer, issuing warns that the ICMS will be zeroed and then stores CFOP 1.101
    // with zero ICMS, even though 40 was typed.
    click("EmitirNFC");
    EXPECT_EQ(dialogs.texts(),
              QStringList{"Valor do ICMS será zerado, UF do produtor de MG, nao gera complemento de ICMS"});
    EXPECT_EQ(stored(7, "CFOP"), "1.101");
    EXPECT_DOUBLE_EQ(stored(7, "Vlr_icms").toDouble(), 0.0);
    EXPECT_TRUE(printer.jobs.isEmpty()) << "Orvel has no complementary form";
}

TEST_P(TFNFCTest, MissingSeriesStopsThePreparation) {
    // A series of only spaces shows kSeriesMissing, disables including a complement and writes no
    // invoice row.
    open("  ");
    EXPECT_EQ(dialogs.texts(), QStringList{documents::kSeriesMissing});
    EXPECT_FALSE(widget<QWidget>("IncluirNFC")->isEnabled());
    EXPECT_EQ(countRows(db(), "nfe"), 0);
}

TEST_P(TFNFCTest, CancelDeletesOnlyTheCurrentInvoice) {
    insertInvoice(db(), 77, "EF", 41, {{"Serie", "1"}, {"Qtd_m3", 30.0}, {"Vlr_m3", 80.0}});
    insertInvoice(db(), 77, "EF", 42, {{"Serie", "1"}, {"Qtd_m3", 0.0}, {"Vlr_m3", 1000.0}});
    open();
    // "Last" moves to complement 42; after the confirmation is answered "yes", only 42 is deleted
    // and the entry invoice 41 stays.
    click("Last");
    EXPECT_EQ(text("Nro_nfe"), "42");
    dialogs.answers.enqueue(true);
    click("CancelarNFC");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(countRows(db(), "nfe", "Nro_entrada = 77"), 1);
    EXPECT_EQ(countRows(db(), "nfe", "Nro_nfe = 41"), 1);
}

TEST_P(TFNFCTest, ElectronicInvoicesSendOnlyComplementsByValue) {
    setParameter("Modelo_NF", "NFe");
    setParameter("NFE", "Sim");
    insertInvoice(db(), 77, "EF", 41, {{"Serie", "1"}, {"Qtd_m3", 30.0}, {"Vlr_m3", 80.0}});
    documents::TFNFC& nfc = open();
    click("IncluirNFC");
    type("Vlr_m3", "1000");
    // Choosing TipoQ (not by value) makes the electronic issue stop with
    // kOnlyValueComplementsElectronic before any emitter call or print.
    widget<QRadioButton>("TipoQ")->click();
    click("EmitirNFC");
    EXPECT_EQ(dialogs.texts(), QStringList{documents::kOnlyValueComplementsElectronic});
    EXPECT_TRUE(nfc.isVisible());
    EXPECT_TRUE(processes.calls.isEmpty());
    EXPECT_TRUE(printer.jobs.isEmpty());
}

// The emitter stands in as a program that answers with its return file.
class TFNFCElectronicTest : public TFNFCTest {
  protected:
    QStringList arguments;
    // The reply has a one-character status ("0" here), then a protocol padded to 44 characters,
    // then the message text.
    QString answer = "0" + QString("PROTOCOLO-123").leftJustified(44) + "Autorizado o uso da NF-e";

    void SetUp() override {
        TFNFCTest::SetUp();
        setParameter("Modelo_NF", "NFe");
        setParameter("NFE", "Sim");
        // The SALVADOR/BA municipality row lets the BA producer's municipality be found when the
        // electronic files are written.
        insertRow(db(), "municipio",
                  {{"COD_UF", "BA"}, {"NOM_MUNICIPIO", "SALVADOR"}, {"COD_MUNICIPIO", "2927408"}});
        insertInvoice(db(), 77, "EF", 41, {{"Serie", "1"}, {"Qtd_m3", 30.0}, {"Vlr_m3", 80.0}});
        QDir(t.folder()).mkpath("nfe/Retorno");
        // The fake emitter records its arguments, takes the key from the text before '#' in the
        // first argument, writes key.ret into nfe/Retorno with the reply followed by CRLF, and
        // always exits with 0.
        processes.onRun = [this](const FakeProcessRunner::Call& call) {
            arguments << call.args;
            const QString key = call.args.value(0).section('#', 0, 0).trimmed();
            QFile ret(t.folder() + "/nfe/Retorno/" + key + ".ret");
            if (ret.open(QIODevice::WriteOnly)) ret.write(answer.toLatin1() + "\r\n");
            return 0;
        };
    }
    documents::TFNFC& openHere() {
        documents::TFNFC& nfc = open();
        // The install folder is set after the window opens, so the files the window writes and
        // reads resolve under the test's temporary folder.
        context->session.installDir = t.folder();
        return nfc;
    }
    // Visiting the withholding and total fields after typing the amount works them out before
    // issuing.
    void addComplement(const QString& amount) {
        click("IncluirNFC");
        type("Vlr_m3", amount);
        enter("Vlr_inss");
        enter("Vlr_total");
    }
    QStringList entryFiles() { return QDir(t.folder() + "/nfe/Entrada").entryList(QDir::Files); }
};

TEST_P(TFNFCElectronicTest, ComplementByValueIsWrittenEmittedAndItsProtocolKept) {
    documents::TFNFC& nfc = openHere();
    addComplement("1000");
    click("EmitirNFC");
    EXPECT_EQ(dialogs.texts(), QStringList{"NFe emitida com sucesso!"});
    EXPECT_FALSE(nfc.isVisible());
    // Exactly one emitter call is made, and its argument ends with "#1"; the protocol and the
    // status 0 from the reply are stored on invoice 42.
    ASSERT_EQ(arguments.size(), 1);
    EXPECT_TRUE(arguments[0].endsWith("#1"));
    EXPECT_EQ(stored(42, "PROTOCOLO").toString().trimmed(), "PROTOCOLO-123");
    EXPECT_EQ(stored(42, "AutorizacaoNFe").toInt(), 0);
    EXPECT_EQ(stored(42, "CFOP"), "2.101");
    // Six files end up in nfe/Entrada, and together they contain the text "NOTA COMPLEMENTAR"; an
    // electronic complement prints nothing.
    EXPECT_EQ(entryFiles().size(), 6) << entryFiles().join(", ").toStdString();
    QString written;
    for (const QString& name : entryFiles()) {
        QFile f(t.folder() + "/nfe/Entrada/" + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        written += QString::fromLatin1(f.readAll());
    }
    EXPECT_TRUE(written.contains("NOTA COMPLEMENTAR"));
    EXPECT_TRUE(printer.jobs.isEmpty());
}

TEST_P(TFNFCElectronicTest, RejectionIsToldAndAFailingStepKeepsTheWindowOpen) {
    // A status of "2" with a blank protocol comes back as the message shown, and 2 is stored as
    // AutorizacaoNFe.
    answer = "2" + QString(44, ' ') + "Rejeicao: valor invalido";
    documents::TFNFC& nfc = openHere();
    addComplement("1000");
    click("EmitirNFC");
    EXPECT_EQ(dialogs.texts(), QStringList{"Rejeicao: valor invalido"});
    EXPECT_FALSE(nfc.isVisible()) << "an answer that is not 0 still ends the emission";
    EXPECT_EQ(stored(42, "AutorizacaoNFe").toInt(), 2);

    // The entry folder cannot be made: nothing is emitted and the window stays.
    window.reset();
    dialogs.clear();
    arguments.clear();
    // Replacing the Entrada folder with an ordinary file of the same name means the folder cannot
    // be created: one message is shown, the window stays open and the emitter is never run.
    QFile blocker(t.folder() + "/nfe/Entrada");
    ASSERT_TRUE(QDir(t.folder() + "/nfe/Entrada").removeRecursively());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    documents::TFNFC& again = openHere();
    addComplement("500");
    click("EmitirNFC");
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(again.isVisible());
    EXPECT_TRUE(arguments.isEmpty());
}

// The complement's files need the producer's state and municipality as the entry invoice's do: without
// them nothing is written or emitted and the window stays.
TEST_P(TFNFCElectronicTest, AProducerWithoutStateOrMunicipalityIsRefused) {
    struct Case {
        const char* name;
        QString state, municipality;
    };
    // ILHEUS is not in the municipality table and XX is not in the state table, so each case fails
    // the lookup and gets kInvoiceRowMissing.
    const Case cases[] = {{"municipality not registered", "BA", "ILHEUS"},
                          {"state not registered", "XX", "SALVADOR"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        arguments.clear();
        data::exec(db(),
                   "UPDATE ent_carvao SET Cod_uf_produtor = ?, Nom_munic_produtor = ? WHERE NRO_ENTRADA = 77",
                   {c.state, c.municipality});
        documents::TFNFC& nfc = openHere();
        addComplement("1000");
        click("EmitirNFC");
        EXPECT_EQ(dialogs.texts(), QStringList{invoicing::kInvoiceRowMissing});
        EXPECT_TRUE(nfc.isVisible());
        EXPECT_TRUE(arguments.isEmpty());
        EXPECT_TRUE(entryFiles().isEmpty()) << entryFiles().join(", ").toStdString();
        // A null AutorizacaoNFe shows that no reply was ever recorded for invoice 42.
        EXPECT_TRUE(stored(42, "AutorizacaoNFe").isNull());
        window.reset();
    }
}

// The parameter each suite is instantiated with reaches ModuleFixture through DocumentTest's
// constructor.
BRASALIS_INSTANTIATE_BACKENDS(ComplementTest);
BRASALIS_INSTANTIATE_BACKENDS(TFNFCElectronicTest);
BRASALIS_INSTANTIATE_BACKENDS(TFNFCTest);

} // namespace
