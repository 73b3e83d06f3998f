/*
 * Checks the sale window where charcoal exits are typed, found and saved, and the buttons that
 * lead from it to the invoice and packing list windows. open() opens the module afresh and shows
 * the window over it. Tests type an exit number to load or start an exit, then read the Sai_Carvao
 * dataset or the stored ent_carvao row. Where a button opens another window, a fake registered
 * under that window's name records the exit it got and closes itself on the next event-loop turn.
 */
#include "dispatch/tfvenda.h"

#include "dispatch_fixture.h"
#include "forms/navigator.h"
#include "shell/windowregistry.h"

#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <memory>

using namespace brasalis;
using brasalis::test::kBuyerCnpj;
using brasalis::test::kValidCpf;
using brasalis::test::Message;
using brasalis::test::MessageKind;

namespace {

class TFVendaTest : public test::DispatchFixture {
  protected:
    std::unique_ptr<dispatch::TFVenda> window;
    QList<QVariant> openedOn; // exit numbers the invoice window was opened on, saved
    // Removed after every test, so a fake registered by one test never reaches the next.
    ~TFVendaTest() override { shell::WindowRegistry::unregisterWindow("TFNFiscalSaida"); }

    void open() {
        window = std::make_unique<dispatch::TFVenda>(openModule(settings()));
        showWindow(window.get());
    }
    void registerInvoiceWindow() {
        shell::WindowRegistry::registerWindow(
            "TFNFiscalSaida", [this](shell::AppContext& c, QWidget* parent) {
                data::Dataset& e = c.dm.Sai_Carvao();
                // A null entry means the exit was still being edited when the invoice window
                // opened, that is, not yet saved.
                openedOn << (e.isEditing() ? QVariant() : e.value("NRO_ENTRADA"));
                auto* w = new QWidget(parent, Qt::Window);
                QTimer::singleShot(0, w, &QWidget::close);
                return w;
            });
    }
    data::Dataset& exits() { return dm->Sai_Carvao(); }
};

TEST_P(TFVendaTest, ExitNumberFindsOrStartsAnExit) {
    insertExit(532, "MG", {{"END_PAIS_PRODUTOR", "ARGENTINA"}});
    // An entry numbered 600 exists, yet typing 600 still starts a new exit, so entries do not
    // count as existing exits.
    test::insertEntry(t.db(), 600, "EF", {{"DES_CLASSE", "EUCALIPTO"}}); // an entry of the same number space
    open();
    EXPECT_EQ(window->windowTitle(), "Saída de Carvão");
    type("NroSaida", "600");
    // A new exit gets the exit mark, BRASIL and 1058 for producer and driver, a company buyer and
    // an individual transporter.
    ASSERT_EQ(exits().state(), data::DatasetState::Insert);
    EXPECT_EQ(exits().field("Fato").asString(), "SC");
    for (const char* country : {"END_PAIS_PRODUTOR", "END_PAIS_MOTORISTA"})
        EXPECT_EQ(exits().field(country).asString(), "BRASIL");
    for (const char* code : {"END_PAIS_COD_PRODUTOR", "END_PAIS_COD_MOTORISTA"})
        EXPECT_EQ(exits().field(code).asString(), "1058");
    EXPECT_TRUE(widget<QRadioButton>("DestinatarioJuridica")->isChecked());
    EXPECT_TRUE(widget<QRadioButton>("TransportadorFisica")->isChecked());

    // Moving to an existing exit loads it in edit mode, and the untouched new exit 600 is not
    // stored.
    type("NroSaida", "532");
    EXPECT_EQ(exits().state(), data::DatasetState::Edit);
    EXPECT_EQ(widget("END_PAIS_PRODUTOR")->text(), "ARGENTINA");
    EXPECT_EQ(test::countRows(t.db(), "ent_carvao", "Fato = 'SC'"), 1); // the untouched new exit was dropped

    // An empty number reads as 0; text that is not an integer is refused with the conversion
    // message.
    type("NroSaida", "");
    EXPECT_EQ(widget("NroSaida")->text(), "0");
    EXPECT_EQ(exits().field("NRO_ENTRADA").asInteger(), 0);
    type("NroSaida", "5x");
    EXPECT_EQ(dialogs.messages, (QList<Message>{{MessageKind::Error, "'5x' is not a valid integer value"}}));
}

TEST_P(TFVendaTest, GoodsValueAndProducts) {
    open();
    type("NroSaida", "700");
    // The load value matches 30 × (150 + 5) = 4650, so the bonus is added per cubic metre.
    type("QTD_M3", "30");
    type("VLR_M3", "150");
    type("VLR_BONUS", "5");
    EXPECT_EQ(widget("Vlr_carga")->text(), "4650,00");
    EXPECT_DOUBLE_EQ(exits().field("Vlr_carga").asFloat(), 4650.0);

    struct Case {
        QString typed;
        QString code, description;
        QStringList messages;
    } cases[] = {
        {"Mudas", "000200", "MUDAS DE EUCALIPTO", {}},
        {"Carvao", "000123", "CARVAO VEGETAL - PLANTADA", {}},
        {"Pinus", "000123", "CARVAO VEGETAL - PLANTADA", {"Produto nao Identificado"}},
        {"Outros", "000300", "", {"Falta Informar a descricao do produto "}},
    };
    // Known products fill the code and description. An unknown one warns, keeps the focus on the
    // list and leaves the previous product. Outros takes its code but clears the description,
    // which must then be typed.
    for (const Case& c : cases) {
        dialogs.clear();
        auto* product = widget<QComboBox>("Produto");
        product->setFocus();
        product->setCurrentText(c.typed);
        QTest::keyClick(product, Qt::Key_Tab);
        QCoreApplication::processEvents();
        // Only the unknown product keeps the cursor; the others move on to the description field.
        if (c.typed == "Pinus") {
            EXPECT_EQ(QApplication::focusWidget(), product);
        } else {
            EXPECT_EQ(QApplication::focusWidget(), widget<QWidget>("nom_Produto")) << c.typed.toStdString();
            QTest::keyClick(widget("nom_Produto"), Qt::Key_Tab); // and on past the description
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(exits().field("cod_Produto").asString().trimmed(), c.code) << c.typed.toStdString();
        EXPECT_EQ(exits().field("nom_Produto").asString(), c.description);
        EXPECT_EQ(dialogs.texts(), c.messages) << c.typed.toStdString();
    }
    // The last case leaves the description empty, so its warning keeps the cursor there.
    EXPECT_EQ(QApplication::focusWidget(), widget<QWidget>("nom_Produto"));
}

TEST_P(TFVendaTest, BuyerAndTransporterComeFromEarlierMovements) {
    // The buyer's latest movement is the entry 900; the driver's latest one the exit 10.
    insertExit(10, "SP",
               {{"CIC_PRODUTOR", kBuyerCnpj},
                {"INSC_EST_PRODUTOR", "111"},
                {"CGCCPF_MOTORISTA", kValidCpf},
                {"NOM_MOTORISTA", "JOSE DO CAMINHAO"},
                {"NRO_PLACA", "XYZ9876"},
                {"UF_PLACA", "SP"}});
    test::insertEntry(t.db(), 900, "EF",
                      {{"CIC_PRODUTOR", kBuyerCnpj},
                       {"INSC_EST_PRODUTOR", "222"},
                       {"Nom_produtor", "COMPRADORA NOVA"},
                       {"End_produtor", "RUA B"},
                       {"CEP_produtor", "35790000"},
                       {"Cod_uf_produtor", "MG"},
                       {"Nom_munic_produtor", "CURVELO"},
                       {"Cod_aut_desmate", "AUT-9"}});
    open();
    type("NroSaida", "20");
    click("DestinatarioJuridica");
    // Typing the buyer's number fills the name, registration, address, authorisation and
    // municipality code from the buyer's latest movement, which here is an entry.
    type("CIC_PRODUTOR", kBuyerCnpj);
    EXPECT_EQ(exits().field("Nom_produtor").asString(), "COMPRADORA NOVA");
    EXPECT_EQ(exits().field("INSC_EST_PRODUTOR").asString(), "222");
    EXPECT_EQ(exits().field("Cod_aut_desmate").asString(), "AUT-9");
    EXPECT_EQ(widget("End_produtor")->text(), "RUA B");
    EXPECT_EQ(widget("CodMunProd")->text(), "3120904");
    click("TransportadorFisica");
    // The driver's number fills the driver's name and plate from the latest exit that has it.
    type("CGCCPF_MOTORISTA", kValidCpf);
    EXPECT_EQ(exits().field("NOM_MOTORISTA").asString(), "JOSE DO CAMINHAO");
    EXPECT_EQ(exits().field("NRO_PLACA").asString(), "XYZ9876");
    EXPECT_EQ(dialogs.messages, QList<Message>{});

    // A buyer already named keeps the name; a wrong number is refused and the cursor goes to the type.
    type("NroSaida", "10");
    type("Nom_produtor", "OUTRA");
    // The number is rejected, and the name typed before is not replaced.
    type("CIC_PRODUTOR", "11222333000100");
    EXPECT_EQ(exits().field("Nom_produtor").asString(), "OUTRA");
    EXPECT_EQ(dialogs.texts(), QStringList{"CNPJ/CIC Inválido informe novamente para continuar"});
    EXPECT_EQ(QApplication::focusWidget(), widget<QWidget>("DestinatarioFisica"));
}

TEST_P(TFVendaTest, NatureIsChecked) {
    test::insertRow(t.db(), "Naturezas", {{"Codigo", "P1"}, {"Nome", "PROJETO UM"}});
    open();
    type("NroSaida", "30");
    // The nature code is found in any letter case, so p1 passes; an unknown code stays as typed
    // but is reported.
    type("Natureza", "p1");
    type("Natureza", "ZZ");
    EXPECT_EQ(exits().field("Natureza").asString(), "ZZ");
    EXPECT_EQ(dialogs.texts(), QStringList{"O projeto informado não existe!"});
}

TEST_P(TFVendaTest, InvoiceButtonSavesAValidExitThenOpensTheInvoice) {
    // The stored producer number is invalid, so the invoice button first stops at validation.
    insertExit(532, "MG", {{"CIC_PRODUTOR", "11222333000100"}});
    registerInvoiceWindow();
    open();
    type("NroSaida", "532");
    click("NotaFiscalSaida");
    EXPECT_EQ(dialogs.texts(), QStringList{"CPF/CNPJ do Produtor Inválido"});
    EXPECT_EQ(QApplication::focusWidget(), widget<QWidget>("CIC_PRODUTOR"));
    EXPECT_TRUE(openedOn.isEmpty());

    dialogs.clear();
    type("CIC_PRODUTOR", kBuyerCnpj);
    type("Nom_produtor", "NOVO NOME");
    // Once the number is valid, the edited exit is saved before the invoice window opens on it.
    click("NotaFiscalSaida");
    EXPECT_EQ(dialogs.messages, QList<Message>{});
    ASSERT_EQ(openedOn.size(), 1);
    EXPECT_EQ(openedOn[0].toInt(), 532);
    EXPECT_EQ(stored("ent_carvao", 532, "Nom_produtor").toString(), "NOVO NOME");
}

TEST_P(TFVendaTest, ButtonPanelWantsAnExitAndClosingAsks) {
    insertExit(40);
    open();
    type("NroSaida", "");
    // Entering the button panel with no exit asks for the exit's data.
    enter("NotaFiscalSaida");
    EXPECT_EQ(dialogs.texts(), QStringList{"Favor informar os dados da saída "});

    dialogs.clear();
    type("NroSaida", "40");
    type("NOM_MOTORISTA", "OUTRO MOTORISTA");
    // Leaving with unsaved changes asks first. Declining keeps the window open; accepting closes
    // it without saving, so the driver stays as stored.
    dialogs.answers.enqueue(false);
    click("Sair");
    EXPECT_TRUE(window->isVisible());
    dialogs.answers.enqueue(true);
    click("Sair");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(stored("ent_carvao", 40, "NOM_MOTORISTA").toString(), "JOAO MOTORISTA");
    EXPECT_EQ(dialogs.texts(), QStringList(2, "Saida não foi gravada. Abandona?"));
}

// A new exit nobody typed into has no packing list yet: the button says so instead of doing nothing.
TEST_P(TFVendaTest, PackingListOfAnUntouchedNewExitSaysWhyNothingOpens) {
    insertExit(40);
    QList<int> packingLists; // exits the packing list window was opened on
    shell::WindowRegistry::registerWindow("TFRomaneio", [&](shell::AppContext& c, QWidget* parent) {
        packingLists << c.dm.Sai_Carvao().field("NRO_ENTRADA").asInteger();
        auto* w = new QWidget(parent, Qt::Window);
        QTimer::singleShot(0, w, &QWidget::close);
        return w;
    });
    open();
    type("NroSaida", "701");
    ASSERT_EQ(exits().state(), data::DatasetState::Insert);
    // The untouched new exit 701 has no packing list, so only the information message appears and
    // no exit row is added.
    click("Romaneio");
    EXPECT_EQ(dialogs.messages,
              (QList<Message>{{MessageKind::Information, "Favor informar os dados da saída "}}));
    EXPECT_TRUE(packingLists.isEmpty());
    EXPECT_EQ(test::countRows(t.db(), "ent_carvao", "Fato = 'SC'"), 1);

    dialogs.clear();
    type("NroSaida", "40");
    click("Romaneio");
    EXPECT_EQ(dialogs.messages, QList<Message>{});
    EXPECT_EQ(packingLists, QList<int>{40});
    shell::WindowRegistry::unregisterWindow("TFRomaneio");
}

// The navigator leaves each exit it moves to in edit mode. Deleting an exit that has an invoice
// asks first, then refuses, and the record stays, so Prior still reaches exit 10.
TEST_P(TFVendaTest, NavigatorKeepsTheExitInEditAndGuardsDeletion) {
    insertExit(10);
    insertExit(20);
    test::insertInvoice(t.db(), 20, "SC", 20);
    open();
    auto* navigator = widget<forms::DbNavigator>("Navigator");
    EXPECT_TRUE(navigator->button(forms::DbNavigator::Next)->toolTip().startsWith("Proximo "));
    click("Last");
    EXPECT_EQ(widget("NroSaida")->text(), "20");
    EXPECT_EQ(exits().state(), data::DatasetState::Edit);
    click("Delete");
    EXPECT_EQ(dialogs.messages, (QList<Message>{{MessageKind::Question, "Excluir o registro?"},
                                                {MessageKind::Warning, "Saida não pode ser excluida\n"
                                                                       "Exite nota fiscal para entrada"}}));
    click("Prior");
    EXPECT_EQ(widget("NroSaida")->text(), "10");
}

BRASALIS_INSTANTIATE_BACKENDS(TFVendaTest);

} // namespace
