// The entry invoice window driven as the clerk drives it: focus into and out of the fields, keys and
// buttons, the messages read from the dialogs double.
#include "invoicing/tfnfiscal.h"

#include "data/database.h"
#include "data/tdm.h"
#include "invoicing/entryinvoice.h"
#include "shell/windowregistry.h"
#include "support/builders.h"
#include "support/fakes.h"
#include "support/modulefixture.h"
#include "support/testdb.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace brasalis;
using test::Message;
using test::MessageKind;

namespace {

const QString kCpf = "52998224725";

// GetParam() is handed to ModuleFixture, so each test runs once for every parameter that the
// instantiation at the end of the file supplies.
class TFNFiscalTest : public ::testing::TestWithParam<std::string>, protected test::ModuleFixture {
  protected:
    // Owned by the fixture. Tests that open several entries reset it before dm, so the next open()
    // builds a new window over a new module.
    std::unique_ptr<invoicing::TFNFiscal> window;
    QStringList statusTexts; // the window's status text at each step of the interchange files

    // Seeds what every test relies on: three states, one municipality per state that matches what
    // insertEntry picks, the EUCALIPTO class and one irenda row. It starts with paper invoicing.
    TFNFiscalTest() : ModuleFixture(GetParam()) {
        for (const char* uf : {"MG", "BA", "TO"})
            test::insertState(t.db(), uf);
        // All states get 12 percent ICMS. For example, a stand-alone base of 1800 gives 216, and
        // an amount of 2040 gives 244.8.
        data::exec(t.db(), "UPDATE uf SET PER_ICMS = 12");
        test::insertMunicipality(t.db(), "MG", "CURVELO", "3120904");
        test::insertMunicipality(t.db(), "BA", "CORRENTINA", "2909307");
        test::insertMunicipality(t.db(), "TO", "PALMAS", "1721000");
        // A rate of 1.5 gives the forest tax checked on paper issue: 25.5 m3 × 1.5 = 38.25.
        test::insertRow(t.db(), "classe", {{"DES_CLASSE", "EUCALIPTO"}, {"Vlr_taxa", 1.5}});
        // Per_seg_social_fis 2.3 is the person rate: 25.5 × 80 = 2040, and 2040 × 2.3% = 46.92
        // withheld, leaving the expected total of 1993.08. Companies get no withholding in the
        // cases below.
        test::insertRow(t.db(), "irenda",
                        {{"Vlr_desc_dep", 189.59},
                         {"Per_base_frete", 40.0},
                         {"Per_seg_social_fis", 2.3},
                         {"Per_seg_social_jur", 2.05},
                         {"Dat_referencia", QDateTime(QDate(2026, 1, 1), QTime())}});
        // Paper invoicing with the "Quintaro" model is the default. The electronic tests switch to
        // "Sim"/"NFe" before opening the window.
        setParameters("Não", "Quintaro");
    }
    ~TFNFiscalTest() override { shell::WindowRegistry::unregisterWindow("TFGca"); }

    void setParameters(const QString& nfe, const QString& model) {
        // Has no WHERE clause, so it sets every parametro row.
        data::exec(t.db(), "UPDATE parametro SET NFE = ?, Modelo_NF = ?", {nfe, model});
    }
    // An entry of 25.5 m3 at 80.00 by a producer of that state and kind.
    void insertEntry(int ticket, const QString& state, const QString& kind = "F",
                     const QVariantMap& extra = {}) {
        // Base values give 25.5 m3 at 80.00, an amount of 2040. The municipality follows the
        // state: MG gives CURVELO, BA gives CORRENTINA, and any other state gives PALMAS.
        QVariantMap values{{"DES_CLASSE", "EUCALIPTO"},
                           {"Num_cota", 5.0},
                           {"Cod_uf_produtor", state},
                           {"Nom_munic_produtor", state == "MG"   ? "CURVELO"
                                                  : state == "BA" ? "CORRENTINA"
                                                                  : "PALMAS"},
                           {"TIPO_PESS_PRODUTOR", kind},
                           {"CIC_PRODUTOR", kCpf},
                           {"Nom_produtor", "ANTONIO DA SILVA"},
                           {"QTD_M3", 25.5},
                           {"VLR_M3", 80.0},
                           {"DAT_ENTRADA", QDateTime(QDate(2026, 5, 28), QTime())}};
        // Extra columns override the defaults by key. For example, VLR_M3 0 gives the no-price
        // case, and VLR_ICMS_AVULSA/VLR_NF_AVULSA add stand-alone values.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            values[it.key()] = it.value();
        // Inserted under fact "EF". open() locates the entry by (ticket, "EF").
        test::insertEntry(t.db(), ticket, "EF", values);
    }
    void insertGuide(const QString& state, int number) {
        // Tests read these fixed values back from the window's guide panel: APEF, GC-77, DCC and
        // IBAMA.
        test::insertRow(t.db(), "guia",
                        {{"COD_UF", state},
                         {"NRO_GUIA", number},
                         {"Tipo_Autorizacao", "APEF"},
                         {"Nro_GCA_GC", "GC-77"},
                         {"Tipo_Doc_Transporte", "DCC"},
                         {"Orgao_Expedidor", "IBAMA"}});
    }

    // The series goes into the company settings; one test passes a blank series. installDir is the
    // test folder, where the electronic path looks for nfe/Entrada, nfe/Retorno and
    // nfe/EmissorNFE.
    invoicing::TFNFiscal& open(int ticket, const QString& serie = "1") {
        data::CompanySettings settings;
        settings.serie = serie;
        shell::AppContext& context = openModule(settings);
        context.session.installDir = t.folder();
        // The entry row is made current before the window is built, because the window starts its
        // invoice from it. EXPECT rather than ASSERT lets the window open even if the row is
        // missing.
        EXPECT_TRUE(dm->Ent_carvao().locate({"NRO_ENTRADA", "Fato"}, {ticket, "EF"}));
        window = std::make_unique<invoicing::TFNFiscal>(context);
        window->show();
        // The window is activated and the test waits for it, so that setFocus calls give real
        // focus-in and focus-out events, which drive the field handlers.
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return *window;
    }

    // Looks up by objectName. A missing widget is reported with its name and returns null.
    template <typename T = QLineEdit> T* widget(const QString& name) {
        T* w = window->findChild<T*>(name);
        EXPECT_TRUE(w) << name.toStdString();
        return w;
    }
    // Moving focus and processing events runs the previous field's exit handler and this field's
    // entry handler without typing anything. This is how tests trigger the withholding, total and
    // ICMS computations.
    void enter(const QString& name) {
        widget<QWidget>(name)->setFocus();
        QCoreApplication::processEvents();
    }
    // Into the box, its text replaced, out of it with Tab.
    void type(const QString& name, const QString& text) {
        QLineEdit* e = widget(name);
        e->setFocus();
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    void click(const QString& name) {
        QTest::mouseClick(widget<QAbstractButton>(name), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    QString focused() const {
        // Returns an empty name when nothing has focus. Tests use it to see where validation left
        // the cursor.
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName() : QString();
    }
    data::Dataset& invoice() { return dm->NFE(); }
    // Reads the database rather than the dataset, so it shows only what the window saved. A null
    // result means there is no invoice row or the column is null. The column name is pasted into
    // the SQL.
    QVariant stored(const QString& column, int ticket = 100) {
        return test::scalar(t.db(), "SELECT " + column + " FROM nfe WHERE Nro_entrada = ? AND Fato = 'EF'",
                            {ticket});
    }
    // Counts every nfe row, including those the test inserted itself.
    int invoices() { return test::countRows(t.db(), "nfe"); }
};

// Typing 0 in Nro_nfe asks for the next number of the invoice's series. The highest number in
// series 1 wins whatever the fact, and series 2 is ignored.
TEST_P(TFNFiscalTest, ANewInvoiceStartsFromTheEntryAndTakesTheNextNumber) {
    struct Case {
        const char* name;
        QList<int> numbersOfTheSeries; // invoices of series 1 (the last one an exit's)
        qint64 expected;
    };
    // The first case has 12, 40 and 41 in series 1 (41 under "SC"), so the next number is 42. The
    // second case has none, so it starts at 1. Series 2's 500 is present in both.
    const Case cases[] = {{"after 41, whatever the kind", {12, 40, 41}, 42}, {"empty series", {}, 1}};
    int entry = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's invoices so each case sees only its own series.
        data::exec(t.db(), "DELETE FROM nfe");
        for (int i = 0; i < c.numbersOfTheSeries.size(); ++i)
            test::insertInvoice(t.db(), 900 + i, i + 1 == c.numbersOfTheSeries.size() ? "SC" : "EF",
                                c.numbersOfTheSeries[i], {{"Serie", "1"}});
        test::insertInvoice(t.db(), 950, "EF", 500, {{"Serie", "2"}});
        // A fresh ticket per case (101, then 102), so the new invoice is built from an entry
        // without one.
        insertEntry(++entry, "MG");
        open(entry);
        EXPECT_EQ(window->windowTitle(), "Emissão da NFE");
        EXPECT_EQ(widget<QLabel>("Nom_produtor")->text(), "ANTONIO DA SILVA");
        ASSERT_EQ(invoice().state(), data::DatasetState::Insert);
        // Both dates come from DAT_ENTRADA, and CFOP 1.101 is the MG default checked in
        // CfopByStateAndModel.
        EXPECT_EQ(invoice().field("Dat_nfe").asDateTime(), QDateTime(QDate(2026, 5, 28), QTime()));
        EXPECT_EQ(invoice().field("Data_Vencto").asDateTime(), QDateTime(QDate(2026, 5, 28), QTime()));
        EXPECT_EQ(invoice().field("Qtd_m3").asFloat(), 25.5);
        EXPECT_EQ(invoice().field("Vlr_m3").asFloat(), 80.0);
        EXPECT_EQ(invoice().field("CFOP").asString(), "1.101");
        EXPECT_EQ(invoice().field("Serie").asString(), "1");
        EXPECT_EQ(focused(), "Nro_nfe");

        type("Nro_nfe", "0");
        EXPECT_EQ(invoice().field("Nro_nfe").value().toLongLong(), c.expected);
        EXPECT_EQ(widget("Nro_nfe")->text(), QString::number(c.expected));
        EXPECT_EQ(focused(), "Nro_nfe"); // the number is shown where it was asked for
        EXPECT_EQ(invoice().field("TIPO_NFE").asString(), "N");
        EXPECT_EQ(invoice().field("TIPO_COMPLEMENTO_NFE").asString(), "N");
        // Window first, then module, so the next case's open() starts clean.
        window.reset();
        dm.reset();
    }
}

// Values seen after visiting Vlr_inss, Vlr_total and Vlr_icms in order, based on 2040 from 25.5 m3
// at 80.
TEST_P(TFNFiscalTest, WithholdingTotalAndIcmsFollowTheProducer) {
    struct Case {
        const char* name;
        QString state, kind;
        double icmsStandAlone, standAloneValue;
        QVariant inss;
        double total;
        QVariant base, icms;
    };
    // MG person: 46.92 withheld, total 1993.08, no ICMS. BA company: no withholding, total 2040,
    // ICMS from the stand-alone note (1800 base, 216). BA company with stand-alone ICMS 0:
    // nothing. BA person with a stand-alone value of 2500, above 2040: base 2040 and 12% gives
    // 244.8.
    const Case cases[] = {
        {"person from MG", "MG", "F", 216.0, 1800.0, 46.92, 1993.08, {}, {}},
        {"company from BA with ICMS", "BA", "J", 216.0, 1800.0, {}, 2040.0, 1800.0, 216.0},
        {"company from BA, stand-alone ICMS 0", "BA", "J", 0.0, 1800.0, {}, 2040.0, {}, {}},
        {"person from BA, stand-alone above the amount", "BA", "F", 10.0, 2500.0, 46.92, 1993.08, 2040.0,
         244.8},
    };
    int entry = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        insertEntry(++entry, c.state, c.kind,
                    {{"VLR_ICMS_AVULSA", c.icmsStandAlone}, {"VLR_NF_AVULSA", c.standAloneValue}});
        open(entry);
        enter("Vlr_inss");
        enter("Vlr_total");
        enter("Vlr_icms");
        EXPECT_EQ(invoice().field("Vlr_inss").value(), c.inss);
        EXPECT_DOUBLE_EQ(invoice().field("Vlr_total").asFloat(), c.total);
        EXPECT_EQ(invoice().field("Vr_base_iocms").value(), c.base);
        EXPECT_EQ(invoice().field("Vlr_icms").value(), c.icms);
        // None of the computations may raise a dialog.
        EXPECT_EQ(dialogs.messages, QList<Message>{});
        window.reset();
        dm.reset();
    }
}

// An out-of-state company whose price is raised from the entry's 80 to 85 gets the note in Obs5
// once the total and ICMS fields are visited.
TEST_P(TFNFiscalTest, APriceAboveTheEntrysOutOfTheStateIsNoted) {
    insertEntry(100, "BA", "J");
    open(100);
    type("Vlr_m3", "85");
    enter("Vlr_total");
    enter("Vlr_icms");
    EXPECT_EQ(invoice().field("Obs5").asString(), "VALOR DIFERENÇA DE PREÇO DE METRAGEM");
    EXPECT_EQ(widget("Obs5")->text(), "VALOR DIFERENÇA DE PREÇO DE METRAGEM");
}

// Free functions, no fixture. For these states, 1.101 is accepted only for MG and 2.101 only for
// BA. 2.151 is accepted only for TO with the Quintaro model. 5.101 and an empty CFOP are refused.
TEST(TFNFiscalRules, CfopByStateAndModel) {
    struct Case {
        const char* cfop;
        const char* state;
        const char* model;
        bool allowed;
    };
    const Case cases[] = {
        {"1.101", "MG", "NFe", true},       {"1.101", "BA", "NFe", false},
        {"2.101", "MG", "NFe", false},      {"2.101", "BA", "NFe", true},
        {"2.151", "TO", "Quintaro", true},  {"2.151", "TO", "Montelavra", false},
        {"2.151", "BA", "Quintaro", false}, {"2.151", "MG", "Quintaro", false},
        {"5.101", "MG", "NFe", false},      {"", "MG", "NFe", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(invoicing::cfopAllowed(c.cfop, c.state, c.model), c.allowed)
            << c.cfop << " " << c.state << " " << c.model;
    EXPECT_EQ(invoicing::defaultCfop("MG"), "1.101");
    EXPECT_EQ(invoicing::defaultCfop("TO"), "2.101");
}

// 1.101 for a BA producer is refused at Emitir. The warning sends focus to CFOP, and nothing is
// stored or printed. The window keeps the invoice in Insert with its typed number.
TEST_P(TFNFiscalTest, ARefusedCfopIssuesNothing) {
    insertEntry(100, "BA", "J");
    insertGuide("BA", 15001);
    open(100);
    type("Nro_nfe", "7");
    type("Nro_guia", "15001");
    type("Nro_selo", "1");
    type("CFOP", "1.101");
    click("Emitir");
    EXPECT_EQ(dialogs.messages, (QList<Message>{{MessageKind::Warning, "CFOP Invalido"}}));
    EXPECT_EQ(focused(), "CFOP");
    EXPECT_EQ(invoices(), 0);
    EXPECT_TRUE(printer.jobs.isEmpty());
    // What was typed is still there for the correction.
    EXPECT_EQ(invoice().state(), data::DatasetState::Insert);
    EXPECT_EQ(invoice().field("Nro_nfe").asInteger(), 7);
    EXPECT_TRUE(window->isVisible());
}

// An unknown guide (123) warns, zeroes the field and keeps focus there. The number, date and
// quantity typed before stay as they were.
TEST_P(TFNFiscalTest, AMessageLeavesWhatWasTypedAsItIs) {
    insertEntry(100, "MG");
    insertGuide("MG", 700001);
    // Guide 700001 is already on invoice 3 of another ticket, which makes the "already used"
    // question appear.
    test::insertInvoice(t.db(), 555, "EF", 3, {{"Serie", "1"}, {"Nro_guia", 700001}});
    open(100);
    type("Nro_nfe", "55");
    type("Dat_nfe", "30052026");
    type("Qtd_m3", "20");
    type("Nro_guia", "123");
    EXPECT_EQ(dialogs.messages, (QList<Message>{{MessageKind::Warning, "Guia nao cadastrada"}}));
    EXPECT_EQ(focused(), "Nro_guia");
    EXPECT_EQ(invoice().field("Nro_guia").asInteger(), 0);
    EXPECT_EQ(invoice().state(), data::DatasetState::Insert);
    EXPECT_EQ(invoice().field("Nro_nfe").asInteger(), 55);
    EXPECT_EQ(invoice().field("Dat_nfe").asDateTime(), QDateTime(QDate(2026, 5, 30), QTime()));
    EXPECT_EQ(invoice().field("Qtd_m3").asFloat(), 20.0);

    // A guide on another invoice: No keeps it, Yes clears it.
    dialogs.clear();
    // Answers are taken in order: No to the first question, Yes to the second.
    dialogs.answers << false << true;
    type("Nro_guia", "700001");
    EXPECT_EQ(invoice().field("Nro_guia").asInteger(), 700001);
    // For this MG entry the authorization panel shows the guide's APEF and GC-77, and the issuer
    // box is hidden. The BA tests below check the reverse.
    EXPECT_EQ(widget<QComboBox>("Tipo_Autorizacao")->currentText(), "APEF");
    EXPECT_EQ(widget("Nro_GCA_GC")->text(), "GC-77");
    EXPECT_FALSE(widget<QComboBox>("Orgao_Expedidor")->isVisibleTo(window.get()));
    // Retyping the same guide asks again. This time Yes clears it to 0 and keeps focus on the
    // field.
    type("Nro_guia", "700001");
    EXPECT_EQ(dialogs.messages,
              QList<Message>(2, {MessageKind::Question, "No. de Guia já utilizada, deseja alterá-lo?"}));
    EXPECT_EQ(invoice().field("Nro_guia").asInteger(), 0);
    EXPECT_EQ(focused(), "Nro_guia");
    EXPECT_EQ(invoice().field("Nro_nfe").asInteger(), 55);
}

// The factory stands in for the guide window. It records 15002 as the last guide and closes itself
// on the next event-loop turn. The invoice then takes that number.
TEST_P(TFNFiscalTest, IncludeGuideTakesTheGuideJustRegistered) {
    insertEntry(100, "BA", "J");
    insertGuide("BA", 15002);
    shell::WindowRegistry::registerWindow("TFGca", [](shell::AppContext& c, QWidget* parent) {
        c.dm.setNroUltimaGuia(15002);
        auto* w = new QWidget(parent, Qt::Window);
        QTimer::singleShot(0, w, &QWidget::close);
        return w;
    });
    open(100);
    type("Nro_nfe", "9");
    click("IncluiGuia");
    // The focus comes back to the invoice as the window manager gives it back.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(invoice().field("Nro_guia").asInteger(), 15002);
    EXPECT_EQ(focused(), "Nro_guia");
    // Tabbing out validates 15002: it exists in BA and is on no invoice, so no message appears.
    // The BA panel shows the issuer and transport document.
    QTest::keyClick(widget("Nro_guia"), Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.messages, QList<Message>{});
    EXPECT_EQ(widget<QComboBox>("Orgao_Expedidor")->currentText(), "IBAMA");
    EXPECT_EQ(widget<QComboBox>("Tipo_Doc_Transporte")->currentText(), "DCC");
    EXPECT_FALSE(widget<QComboBox>("Tipo_Autorizacao")->isVisibleTo(window.get()));
}

// Closed without registering, the guide window leaves the guide typed before; the panel shows the guide
// that is in the field at once.
TEST_P(TFNFiscalTest, IncludeGuideKeepsTheTypedGuideUnlessOneIsRegistered) {
    struct Case {
        const char* name;
        int registered; // 0: the window closes without registering
        int expected;
        QString issuer; // of the guide shown
    };
    // Closed without registering, the typed 15003 stays, shown with IBAMA. With 15002 registered,
    // that guide replaces it, shown with PROMOTORIA.
    const Case cases[] = {{"closed without registering", 0, 15003, "IBAMA"},
                          {"a guide registered", 15002, 15002, "PROMOTORIA"}};
    insertGuide("BA", 15003);
    // A second BA guide with a different issuer, so the displayed issuer shows which guide the
    // panel loaded.
    test::insertRow(t.db(), "guia",
                    {{"COD_UF", "BA"},
                     {"NRO_GUIA", 15002},
                     {"Tipo_Doc_Transporte", "APEF"},
                     {"Orgao_Expedidor", "PROMOTORIA"}});
    int entry = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copied into a local so the factory captures the number by value. The factory stays in
        // the registry after this iteration ends.
        const int registered = c.registered;
        shell::WindowRegistry::registerWindow("TFGca", [registered](shell::AppContext& ctx, QWidget* parent) {
            if (registered) ctx.dm.setNroUltimaGuia(registered);
            auto* w = new QWidget(parent, Qt::Window);
            QTimer::singleShot(0, w, &QWidget::close);
            return w;
        });
        insertEntry(++entry, "BA", "J");
        open(entry);
        // A guide registered earlier in the session.
        dm->setNroUltimaGuia(14999);
        type("Nro_nfe", "9");
        type("Nro_guia", "15003");
        click("IncluiGuia");
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        EXPECT_EQ(invoice().field("Nro_guia").asInteger(), c.expected);
        EXPECT_EQ(widget("Nro_guia")->text(), QString::number(c.expected));
        EXPECT_EQ(widget<QComboBox>("Orgao_Expedidor")->currentText(), c.issuer);
        EXPECT_EQ(dialogs.messages, QList<Message>{});
        window.reset();
        dm.reset();
    }
}

// An existing invoice for the ticket opens in Edit. Its empty CFOP is filled with the MG default.
// Number, guide and value fields are disabled, while Serie and the observations stay editable and
// are saved on Sair.
TEST_P(TFNFiscalTest, AStoredInvoiceReopensLockedWithItsGuide) {
    insertEntry(100, "MG");
    insertGuide("MG", 700005);
    test::insertInvoice(
        t.db(), 100, "EF", 12,
        {{"Serie", "1"}, {"Nro_guia", 700005}, {"Nro_selo", 9}, {"Qtd_m3", 25.5}, {"Vlr_m3", 80.0}});
    open(100);
    EXPECT_EQ(invoice().state(), data::DatasetState::Edit);
    EXPECT_EQ(invoice().field("CFOP").asString(), "1.101"); // completed, it was empty
    for (const char* locked : {"Nro_nfe", "Dat_nfe", "Nro_guia", "Nro_selo", "CFOP", "Qtd_m3", "Vlr_m3",
                               "Vlr_inss", "Vlr_total", "Vlr_icms", "Data_Vencto"})
        EXPECT_FALSE(widget(locked)->isEnabled()) << locked;
    for (const char* open : {"Serie", "Obs1", "Obs5"})
        EXPECT_TRUE(widget(open)->isEnabled()) << open;
    EXPECT_EQ(widget<QComboBox>("Tipo_Autorizacao")->currentText(), "APEF");
    EXPECT_EQ(widget("Nro_GCA_GC")->text(), "GC-77");
    EXPECT_EQ(widget("COD_UF")->text(), "MG");
    type("Obs2", "segunda linha");
    click("Sair");
    EXPECT_EQ(stored("Obs2"), "segunda linha");
    EXPECT_EQ(stored("CFOP"), "1.101");
}

// Leaving with no number drops the new invoice silently. Leaving with number 31 stores it without
// printing or running the emitter.
TEST_P(TFNFiscalTest, ClosingStoresANumberedInvoiceAndDropsOneWithout) {
    insertEntry(100, "MG");
    insertEntry(101, "MG");
    open(100);
    type("Nro_guia", "0");
    click("Sair");
    EXPECT_EQ(invoices(), 0);
    EXPECT_EQ(dialogs.messages, QList<Message>{});
    window.reset();
    dm.reset();

    open(101);
    type("Nro_nfe", "31");
    type("Nro_guia", "0");
    type("Nro_selo", "0");
    click("Sair");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(stored("Nro_nfe", 101), 31);
    EXPECT_TRUE(printer.jobs.isEmpty());
    EXPECT_TRUE(processes.calls.isEmpty());
}

// Ticket 100 has invoice 12 and its value complement 13. Invoice 14 belongs to ticket 200 and must
// survive. No keeps all three with the window open. Yes deletes both of ticket 100's invoices and
// closes the window.
TEST_P(TFNFiscalTest, CancellingDeletesTheInvoiceAndItsComplement) {
    insertEntry(100, "MG");
    test::insertInvoice(t.db(), 100, "EF", 12,
                        {{"Serie", "1"}, {"Nro_guia", 1}, {"Nro_selo", 1}, {"Qtd_m3", 25.5}});
    test::insertInvoice(
        t.db(), 100, "EF", 13,
        {{"Serie", "1"}, {"Nro_guia", 1}, {"Nro_selo", 1}, {"Qtd_m3", 0.0}, {"TIPO_COMPLEMENTO_NFE", "V"}});
    test::insertInvoice(t.db(), 200, "EF", 14, {{"Serie", "1"}});
    open(100);
    dialogs.answers << false;
    click("Cancelar");
    EXPECT_EQ(invoices(), 3);
    EXPECT_TRUE(window->isVisible());
    dialogs.answers << true;
    click("Cancelar");
    EXPECT_EQ(dialogs.messages, QList<Message>(2, {MessageKind::Question, "Confirma cancelamento da nota"}));
    EXPECT_EQ(invoices(), 1);
    EXPECT_FALSE(window->isVisible());
}

TEST_P(TFNFiscalTest, WithoutASeriesNothingCanBeFilledIn) {
    insertEntry(100, "MG");
    // A blank series raises the warning at open, disables filling in and issuing, and leaves only
    // Sair.
    open(100, "  ");
    EXPECT_EQ(
        dialogs.messages,
        (QList<Message>{{MessageKind::Warning,
                         " Falta Cadastrar a Serie da Nota Fiscal  no modulo integração Korda. Erro - Série "
                         "inválida"}}));
    EXPECT_FALSE(widget("Nro_nfe")->isEnabled());
    EXPECT_FALSE(widget<QPushButton>("Emitir")->isEnabled());
    EXPECT_TRUE(widget<QPushButton>("Sair")->isEnabled());
    click("Sair");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(invoices(), 0);
}

TEST_P(TFNFiscalTest, IssuingOnPaperPrintsTheModelsLayout) {
    insertEntry(100, "MG");
    insertGuide("MG", 700002);
    open(100);
    type("Nro_nfe", "1234");
    type("Nro_guia", "700002");
    type("Nro_selo", "44");
    click("Emitir");
    EXPECT_EQ(dialogs.messages, QList<Message>{});
    ASSERT_EQ(printer.jobs.size(), 1);
    EXPECT_EQ(printer.jobs[0].lines.size(), 69);
    EXPECT_EQ(printer.jobs[0].lines[1], QString(84, ' ') + "  001234");
    EXPECT_EQ(printer.jobs[0].font, "Courier New");
    EXPECT_EQ(printer.jobs[0].pointSize, 10);
    EXPECT_DOUBLE_EQ(stored("Vlr_tx_florestal").toDouble(), 38.25); // 25.5 m3 at 1.50
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(processes.calls.isEmpty());
}

TEST_P(TFNFiscalTest, IssuingElectronicallyRunsTheEmitter) {
    setParameters("Sim", "NFe");
    insertEntry(100, "MG");
    insertGuide("MG", 700003);
    open(100);
    // Stand-ins: the NFe module's writer and the emitter answering "0" with a protocol.
    window->setInterchangeWriter([this](const invoicing::InvoiceNumber& n, const QString& folder,
                                        const invoicing::StepReport& report,
                                        const invoicing::KeyClaim& claim) {
        claim(QStringLiteral("CE011000042 "));
        EXPECT_EQ(n.nroNfe, 42);
        EXPECT_EQ(n.serie, "1");
        EXPECT_EQ(QDir(folder).absolutePath(), QDir(t.folder()).filePath("nfe/Entrada"));
        for (int step = 1; step <= 6; ++step) {
            report(step, {});
            statusTexts << window->findChild<QLabel*>("Status")->text();
        }
        return QStringLiteral("CE011000042 ");
    });
    processes.onRun = [this](const test::FakeProcessRunner::Call&) {
        QDir(t.folder()).mkpath("nfe/Retorno");
        QFile ret(QDir(t.folder()).filePath("nfe/Retorno/CE011000042.ret"));
        ret.open(QIODevice::WriteOnly);
        ret.write("0" + QByteArray("135260000999888").leftJustified(44, ' ') + "Autorizado\r\n");
        return 0;
    };
    type("Nro_nfe", "42");
    type("Nro_guia", "700003");
    type("Nro_selo", "8");
    click("Emitir");
    EXPECT_EQ(dialogs.messages, (QList<Message>{{MessageKind::Information, "NFe emitida com sucesso!"}}));
    EXPECT_EQ(statusTexts, (QStringList{"Gerando arquivo de movimentação!", "Gerando arquivo de itens!",
                                        "Gerando arquivo de impostos!", "Gerando arquivo de deduções!",
                                        "Gerando arquivo financeiros!", "Gerando arquivo financeiros!"}));
    ASSERT_EQ(processes.calls.size(), 1);
    // The emitter gets the claimed key as returned, trailing space included, followed by "#1".
    EXPECT_EQ(processes.calls[0].args, QStringList{"CE011000042 #1"});
    EXPECT_EQ(stored("PROTOCOLO").toString().trimmed(), "135260000999888");
    EXPECT_EQ(stored("AutorizacaoNFe").toDouble(), 0.0);
    EXPECT_TRUE(printer.jobs.isEmpty());
    EXPECT_FALSE(window->isVisible());
}

// Issuing straight after the guide, no value field visited: the withholding, total and ICMS come from the
// fields as they are at that moment; an invoice without a total is refused naming the field.
TEST_P(TFNFiscalTest, IssuingComputesFromTheFieldsAsTheyAre) {
    struct Case {
        const char* name;
        QString state, kind;
        double price;
        QVariant inss, total, icms;
        QList<Message> messages;
        bool printed;
    };
    const QList<Message> none;
    const Case cases[] = {
        {"person from MG", "MG", "F", 80.0, 46.92, 1993.08, {}, none, true},
        {"person from BA with a stand-alone ICMS", "BA", "F", 80.0, 46.92, 1993.08, 216.0, none, true},
        {"no price",
         "MG",
         "F",
         0.0,
         0.0,
         0.0,
         {},
         {{MessageKind::Warning, "A nota não foi emitida: o campo \"Total\" está vazio ou zerado."}},
         false},
    };
    int entry = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        printer.jobs.clear();
        insertEntry(++entry, c.state, c.kind,
                    {{"VLR_M3", c.price}, {"VLR_ICMS_AVULSA", 216.0}, {"VLR_NF_AVULSA", 1800.0}});
        // Each case gets its own unused guide (700101, 700102, 700103) in the producer's state.
        insertGuide(c.state, 700000 + entry);
        open(entry);
        type("Nro_nfe", QString::number(entry));
        type("Nro_guia", QString::number(700000 + entry));
        type("Nro_selo", "4");
        click("Emitir");
        EXPECT_EQ(dialogs.messages, c.messages);
        EXPECT_EQ(printer.jobs.size(), c.printed ? 1 : 0);
        EXPECT_EQ(window->isVisible(), !c.printed);
        if (c.printed) {
            EXPECT_DOUBLE_EQ(stored("Vlr_inss", entry).toDouble(), c.inss.toDouble());
            EXPECT_DOUBLE_EQ(stored("Vlr_total", entry).toDouble(), c.total.toDouble());
            EXPECT_DOUBLE_EQ(stored("Vlr_icms", entry).toDouble(), c.icms.toDouble());
        } else {
            EXPECT_TRUE(stored("Nro_nfe", entry).isNull());
        }
        window.reset();
        dm.reset();
    }
}

// An emitter that gave no answer records nothing: the window stays and the invoice is issued again.
TEST_P(TFNFiscalTest, AFailedEmissionLeavesTheWindowToIssueAgain) {
    setParameters("Sim", "NFe");
    insertEntry(100, "MG");
    insertGuide("MG", 700003);
    open(100);
    window->setInterchangeWriter([](const invoicing::InvoiceNumber&, const QString&,
                                    const invoicing::StepReport&, const invoicing::KeyClaim& claim) {
        claim(QStringLiteral("CE011000042 "));
        return QStringLiteral("CE011000042 ");
    });
    processes.onWatch = [](const test::FakeProcessRunner::Call&) {
        return platform::ProcessOutcome{platform::ProcessOutcome::End::NotStarted, -1};
    };
    type("Nro_nfe", "42");
    type("Nro_guia", "700003");
    type("Nro_selo", "8");
    click("Emitir");
    EXPECT_EQ(dialogs.messages, (QList<Message>{{MessageKind::Error,
                                                 "NFe não emitida: o emissor da NFe não foi encontrado em " +
                                                     QDir(t.folder()).filePath("nfe/EmissorNFE") + "."}}));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(stored("PROTOCOLO").isNull());
    EXPECT_TRUE(stored("AutorizacaoNFe").isNull());

    dialogs.clear();
    // The second attempt writes the return file from the watch callback, so nfe/Retorno is created
    // before the click.
    processes.onWatch = [this](const test::FakeProcessRunner::Call&) {
        QFile ret(QDir(t.folder()).filePath("nfe/Retorno/CE011000042.ret"));
        EXPECT_TRUE(ret.open(QIODevice::WriteOnly));
        ret.write("0" + QByteArray("135260000999888").leftJustified(44, ' ') + "Autorizado\r\n");
        return platform::ProcessOutcome{};
    };
    QDir(t.folder()).mkpath("nfe/Retorno");
    click("Emitir");
    EXPECT_EQ(dialogs.messages, (QList<Message>{{MessageKind::Information, "NFe emitida com sucesso!"}}));
    EXPECT_EQ(stored("AutorizacaoNFe").toDouble(), 0.0);
    EXPECT_FALSE(window->isVisible());
}

// Instantiates the fixture once for each backend the macro supplies.
BRASALIS_INSTANTIATE_BACKENDS(TFNFiscalTest);

} // namespace
