// The guide control window: a guide found by state and number, the navigator marking the guides that
// invoices carry, and the keys of the window.
#include "guides/tfguia_ctrl.h"

#include "data/tdm.h"
#include "forms/navigator.h"
#include "guides/guidecontrol.h"
#include "guides_fixture.h"

#include <QLabel>
#include <QToolButton>

using namespace brasalis;
using brasalis::test::Message;
using brasalis::test::MessageKind;

namespace {

class GuideControlTest : public test::GuideWindowTest {
  protected:
    // An invoice of a movement whose state is uf, carrying guide `guide`.
    void insertInvoiceCarrying(int ticket, const QString& fato, const QString& uf, int nroNfe, int guide) {
        test::insertEntry(db(), ticket, fato, {{"Cod_uf_produtor", uf}});
        // Serie is "1" for fato EF and "2" for any other.
        test::insertInvoice(db(), ticket, fato, nroNfe,
                            {{"Nro_guia", guide}, {"Serie", fato == "EF" ? "1" : "2"}});
    }
    data::Dataset& guides() { return dm->Guia(); }
    void navigate(forms::DbNavigator::Button button) {
        widget<forms::DbNavigator>("Navigator")->click(button);
        // Events are processed so the window has reacted to the move before the test checks.
        QCoreApplication::processEvents();
    }
};

TEST_P(GuideControlTest, AnInvoiceOfTheGuidesStateMarksItUsed) {
    insertInvoiceCarrying(1, "EF", "MG", 4711, 500);
    insertInvoiceCarrying(2, "EF", "SP", 4800, 600);  // guide 600 of São Paulo, not of Minas Gerais
    insertInvoiceCarrying(3, "SC", "BA", 47115, 700); // an exit: the buyer's state
    insertInvoiceCarrying(4, "EF", "MG", 4712, 500);  // a later invoice with the same guide
    struct Case {
        const char* uf;
        int number;
        std::optional<int> invoice;
    } cases[] = {{"MG", 500, 4711},
                 {"MG", 600, std::nullopt},
                 {"SP", 600, 4800},
                 {"BA", 700, 47115},
                 {"MG", 700, std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(guides::invoiceCarrying(db(), c.uf, c.number), c.invoice) << c.uf << " " << c.number;
    EXPECT_EQ(guides::usedStatus(4711), "Utilizada - NFE:4711");
    // Per these two lines, 47115 and 4711 give the same status, so the invoice number in the text
    // is not always whole.
    EXPECT_EQ(guides::usedStatus(47115), "Utilizada - NFE:4711");
}

TEST_P(GuideControlTest, MovingOntoGuidesMarksTheUsedAndShowsTheUnused) {
    insertGuide("BA", 700, {{"STATUS", "Cancelada"}});
    insertGuide("MG", 500, {{"STATUS", "Cancelada"}, {"Nro_GCA_GC", "500"}});
    insertGuide("MG", 600);
    insertInvoiceCarrying(1, "EF", "MG", 4711, 500);
    insertInvoiceCarrying(2, "SC", "BA", 47115, 700);
    insertInvoiceCarrying(3, "EF", "SP", 4800, 600);
    auto& w = open<guides::TFGuia_ctrl>();
    EXPECT_EQ(w.windowTitle(), "Controle de Guias");
    EXPECT_FALSE(widget<QWidget>("Campos")->isEnabled()) << "no guide until one is found";
    EXPECT_EQ(shown("NOM_MOTORISTA"), "");

    navigate(forms::DbNavigator::First);
    EXPECT_EQ(shown("Estado"), "BA");
    EXPECT_EQ(shown("NroGuia"), "700");
    // Moving onto BA 700 stores the used status in place of Cancelada, because the exit invoice
    // for BA carries guide 700.
    EXPECT_EQ(guideValue("BA", 700, "STATUS"), "Utilizada - NFE:4711");
    EXPECT_EQ(widget<QLabel>("Tipo_AutorizacaoLabel")->text(), "Tipo Docto Transporte");
    EXPECT_FALSE(widget<QWidget>("Nro_GCA_GC")->isVisible());

    navigate(forms::DbNavigator::Next);
    EXPECT_EQ(guideValue("MG", 500, "STATUS"), "Utilizada - NFE:4711");
    EXPECT_EQ(shown("STATUS"), "Utilizada - NFE:4711");
    EXPECT_TRUE(widget<QWidget>("Nro_GCA_GC")->isVisible());
    EXPECT_EQ(shown("Nro_GCA_GC"), "500");

    navigate(forms::DbNavigator::Next);
    EXPECT_EQ(shown("NroGuia"), "600");
    // The only invoice of guide 600 is of São Paulo, so MG 600 shows as unused while the stored
    // blank stays.
    EXPECT_EQ(shown("STATUS"), "Não utilizada");
    EXPECT_EQ(guideValue("MG", 600, "STATUS"), " ") << "shown, not stored";
    // Moving on keeps it blank as well.
    navigate(forms::DbNavigator::Prior);
    EXPECT_EQ(guideValue("MG", 600, "STATUS"), " ");
    EXPECT_EQ(dialogs.messages, QList<Message>{});
}

TEST_P(GuideControlTest, LookUpByStateAndNumber) {
    insertGuide("MG", 500, {{"NOM_MOTORISTA", "PEDRO"}, {"Tipo_Autorizacao", "APEF"}});
    insertGuide("SP", 501, {{"NOM_MOTORISTA", "ANA"}});
    open<guides::TFGuia_ctrl>();
    type("Estado", "SP");
    // Leaving Estado sends focus on to the number.
    EXPECT_EQ(focusName(), "NroGuia");
    type("NroGuia", "500");
    // Guide 500 is of MG, not SP, so the lookup fails, focus returns to Estado and no fields are
    // filled.
    EXPECT_EQ(dialogs.texts(), QStringList{"Guia não cadastrada"});
    EXPECT_EQ(focusName(), "Estado");
    EXPECT_EQ(shown("NOM_MOTORISTA"), "");

    dialogs.clear();
    type("Estado", "MG");
    type("NroGuia", "500");
    EXPECT_EQ(dialogs.messages, QList<Message>{});
    EXPECT_EQ(shown("NOM_MOTORISTA"), "PEDRO");
    EXPECT_EQ(shown("Tipo_Autorizacao"), "APEF");
    EXPECT_TRUE(widget<QWidget>("Campos")->isEnabled());
    EXPECT_EQ(focusName(), "Tipo_Autorizacao");

    // A non-numeric number raises the conversion message, keeps focus in NroGuia and leaves the
    // guide already found on screen.
    type("NroGuia", "5x");
    EXPECT_EQ(dialogs.texts(), QStringList{"'5x' is not a valid integer value"});
    EXPECT_EQ(focusName(), "NroGuia");
    EXPECT_EQ(shown("NOM_MOTORISTA"), "PEDRO");
}

TEST_P(GuideControlTest, EnterSavesAndEscapeDropsTheChanges) {
    insertGuide("MG", 500, {{"NOM_MOTORISTA", "PEDRO"}});
    insertGuide("MG", 501, {{"NOM_MOTORISTA", "ANA"}});
    auto& w = open<guides::TFGuia_ctrl>();
    // Keeps w alive after Escape closes it, for the isVisible check.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    type("Estado", "MG");
    type("NroGuia", "500");
    focus("NOM_MOTORISTA");
    // Keys go in without clearing, so " NETO" is appended to PEDRO.
    QTest::keyClicks(QApplication::focusWidget(), " NETO");
    key(Qt::Key_Return);
    EXPECT_EQ(guideValue("MG", 500, "NOM_MOTORISTA"), "PEDRO NETO");
    EXPECT_EQ(focusName(), "Estado");

    type("Estado", "MG");
    type("NroGuia", "501");
    focus("NOM_MOTORISTA");
    QTest::keyClicks(QApplication::focusWidget(), "X");
    // Tab moves the edit out of the field before Escape, which closes the window and leaves ANA
    // unchanged.
    key(Qt::Key_Tab);
    key(Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(guideValue("MG", 501, "NOM_MOTORISTA"), "ANA");
    EXPECT_FALSE(guides().isEditing());
    EXPECT_EQ(dialogs.messages, QList<Message>{});
}

TEST_P(GuideControlTest, TheNavigatorCannotInsertNorDeleteWhatIsNotShown) {
    insertGuide("MG", 500);
    open<guides::TFGuia_ctrl>();
    auto* navigator = widget<forms::DbNavigator>("Navigator");
    EXPECT_FALSE(navigator->button(forms::DbNavigator::Insert)->isVisibleTo(navigator));
    // Only the first eight characters of the tooltip are compared.
    EXPECT_EQ(navigator->button(forms::DbNavigator::Post)->toolTip().left(8), "Confimar");
    // With no guide looked up, Delete removes nothing and shows no message.
    navigate(forms::DbNavigator::Delete);
    EXPECT_EQ(test::countRows(db(), "guia"), 1);
    EXPECT_EQ(dialogs.messages, QList<Message>{});
}

BRASALIS_INSTANTIATE_BACKENDS(GuideControlTest);

} // namespace
