// The guide receipt window: lots numbered after the highest, guides registered one "OK" at a time with
// every column the lot gives them, the two layouts by state and the authorisation number's mask.
#include "guides/tfgca.h"

#include "common/conversion.h"
#include "data/tdm.h"
#include "forms/navigator.h"
#include "guides/guidereceipt.h"
#include "guides_fixture.h"
#include "shell/windowregistry.h"

#include <QLabel>
#include <QToolButton>

using namespace brasalis;
using brasalis::test::Message;
using brasalis::test::MessageKind;

namespace {

// Per these rows gcaGc wins when it compares greater than "1" as text: "10" and "2" win, "1" ties
// and loses, " 9" loses because a space sorts before digits, and an empty gcaGc gives the
// document.
TEST(GuideNumber, TakesGcaGcWhenItSortsAfterOneElseTheTransportDocument) {
    struct Case {
        const char* gcaGc;
        const char* document;
        int number;
    } cases[] = {{"5001", "", 5001}, {"1", "777", 777}, {"", "12345", 12345},
                 {"10", "777", 10},  {"2", "777", 2},   {" 9", "777", 777}};
    for (const Case& c : cases)
        EXPECT_EQ(guides::guideNumber(c.gcaGc, c.document), c.number) << c.gcaGc << " / " << c.document;
    // The chosen text must convert: an empty pair throws, and "12A" sorts after "1" so it is the
    // text converted and it throws.
    EXPECT_THROW(guides::guideNumber("", ""), common::ConversionError);
    EXPECT_THROW(guides::guideNumber("12A", ""), common::ConversionError);
}

TEST(GuideLayout, TypesAndMasksFollowTheState) {
    // In these rows São Paulo turns APEF into CE and keeps GF3, and Minas Gerais turns DOF into
    // IBAMA and keeps a blank.
    EXPECT_EQ(guides::typeForState("SP", "APEF"), "CE");
    EXPECT_EQ(guides::typeForState("SP", "GF3"), "GF3");
    EXPECT_EQ(guides::typeForState("MG", "DOF"), "IBAMA");
    EXPECT_EQ(guides::typeForState("MG", " "), " ");
    // Only the Minas Gerais APEF and DCC rows give masks; each 9 takes a digit and the backslashes
    // make '-', 'A' and 'B' literal.
    EXPECT_EQ(guides::documentMask("MG", "APEF"), "9999999\\-\\A");
    EXPECT_EQ(guides::documentMask("MG", "DCC"), "999999\\-\\B");
    EXPECT_EQ(guides::documentMask("MG", "IBAMA"), "");
    EXPECT_EQ(guides::documentMask("SP", "APEF"), "");
}

class TFGcaTest : public test::GuideWindowTest {
  protected:
    data::Dataset& lots() { return dm->GCA(); }
    // A guide with no row gives an invalid value, and toInt turns that into 0.
    int lotOf(const QString& uf, int number) { return guideValue(uf, number, "LOTE").toInt(); }
    // A lot of São Paulo whose guide number comes from the transport document.
    void fillSaoPauloLot(const QString& document) {
        // The state is chosen first because it decides which fields the window shows.
        type("Estado", "SP");
        type("Tipo_Autorizacao", "DOF");
        type("Tipo_Doc_Transporte", document);
        type("Orgao_Expedidor", "IBAMA");
        type("Vencto", "31032027");
    }
};

TEST_P(TFGcaTest, NewLotsAreNumberedAfterTheHighestEvenAfterDeletions) {
    struct Case {
        QList<int> lots;
        int next;
    } cases[] = {{{}, 1}, {{1, 2, 5}, 6}};
    // Only gca is cleared between cases, so each case registers a new guide number, 101 and then
    // 102, to avoid the earlier guide.
    int guide = 100;
    for (const Case& c : cases) {
        data::exec(db(), "DELETE FROM gca");
        for (int lot : c.lots)
            insertLot(lot);
        open<guides::TFGca>();
        fillSaoPauloLot(QString::number(++guide));
        click("OK");
        EXPECT_EQ(dialogs.messages, QList<Message>{});
        EXPECT_EQ(lotOf("SP", guide), c.next);
        EXPECT_EQ(shown("Lote"), QString::number(c.next));
        // The window, context and module are dropped, window first, before the next case opens a
        // new window.
        window.reset();
        context.reset();
        dm.reset();
    }
}

TEST_P(TFGcaTest, ThreeGuidesOfOneLotKeepTheLotAndFillEveryColumn) {
    // With lot 3 already in the table, the new lot becomes 4, and the check below expects all
    // three guides there.
    insertLot(3);
    auto& w = open<guides::TFGca>();
    EXPECT_EQ(w.windowTitle(), "Recebimento de Guias");
    EXPECT_EQ(widget<QLabel>("StatusLine")->text(), "....");
    fillSaoPauloLot("12345");
    for (const char* number : {"12345", "12346", "12347"}) {
        type("Tipo_Doc_Transporte", number);
        click("OK");
        EXPECT_EQ(widget<QLabel>("StatusLine")->text(), QString("Incluindo Guia : %1").arg(number));
        EXPECT_EQ(dm->nroUltimaGuia(), QString(number).toInt());
        EXPECT_TRUE(lots().isEditing()) << "the lot waits for its next guide";
    }
    EXPECT_EQ(dialogs.messages, QList<Message>{});
    // The seeded lot 3 plus the new lot 4.
    EXPECT_EQ(test::countRows(db(), "gca"), 2);
    EXPECT_EQ(test::countRows(db(), "guia", "LOTE = ?", {4.0}), 3);

    const QDateTime zero(QDate(1900, 1, 1), QTime(0, 0));
    const QDateTime returnDate(QDate(2027, 3, 31), QTime(0, 0));
    // Vencto 31032027 becomes DAT_DEVOLUCAO_IEF 2027-03-31, the driver and status stay blank, the
    // two dates sit at 1900-01-01 and Nro_GCA_GC is empty for São Paulo.
    const QList<std::pair<const char*, QVariant>> expected{{"DAT_DEVOLUCAO_IEF", returnDate},
                                                           {"NOM_MOTORISTA", " "},
                                                           {"DAT_ENT_MOTORISTA", zero},
                                                           {"STATUS", " "},
                                                           {"DAT_CANCEL", zero},
                                                           {"Tipo_Autorizacao", "DOF"},
                                                           {"Nro_GCA_GC", ""},
                                                           {"Serie_GCA_GC", "C"},
                                                           {"Tipo_Doc_Transporte", "12345"},
                                                           {"Orgao_Expedidor", "IBAMA"}};
    for (const auto& [column, value] : expected) {
        const QVariant stored = guideValue("SP", 12345, column);
        // Date columns go through fromDbDateTime before the comparison, and every other column is
        // compared as text.
        if (value.typeId() == QMetaType::QDateTime)
            EXPECT_EQ(data::fromDbDateTime(stored), value.toDateTime()) << column;
        else
            EXPECT_EQ(stored.toString(), value.toString()) << column;
    }
}

TEST_P(TFGcaTest, AnExistingGuideIsSkippedSilentlyAndTheLotStillSaved) {
    // The cancelled guide SP 12345 already sits in lot 1, while gca has no rows.
    insertGuide("SP", 12345, {{"STATUS", "Cancelada"}, {"LOTE", 1.0}});
    open<guides::TFGca>();
    fillSaoPauloLot("12345");
    click("OK");
    EXPECT_EQ(dialogs.messages, QList<Message>{});
    // The one row is the new lot, saved although its only guide was skipped.
    EXPECT_EQ(test::countRows(db(), "gca"), 1);
    EXPECT_EQ(guideValue("SP", 12345, "STATUS"), "Cancelada");
    EXPECT_EQ(lotOf("SP", 12345), 1);
}

TEST_P(TFGcaTest, MinasGeraisLayoutTakesTheGcaGcNumberAndTheApefMask) {
    open<guides::TFGca>();
    type("Estado", "MG");
    EXPECT_EQ(widget<QLabel>("StatusLine")->text(), "....");
    auto* type2 = widget<QComboBox>("Tipo_Autorizacao");
    QStringList items;
    for (int i = 0; i < type2->count(); ++i)
        items << type2->itemText(i);
    // Exactly these four types, in this order.
    EXPECT_EQ(items, (QStringList{"APEF", "DCC", "IBAMA", "PROMOTORIA"}));
    for (const char* name : {"Nro_GCA_GC", "Serie_GCA_GC"})
        EXPECT_TRUE(widget<QWidget>(name)->isVisible()) << name;
    for (const char* name : {"Tipo_Doc_Transporte", "Orgao_Expedidor"})
        EXPECT_FALSE(widget<QWidget>(name)->isVisible()) << name;

    type("Tipo_Autorizacao", "APEF");
    focus("Nro_Autorizacao");
    // Keys go straight into the masked field: the 'a' has no digit place and the 8 comes after the
    // seventh digit, which leaves 1234567-A.
    QTest::keyClicks(QApplication::focusWidget(), "12a345678");
    key(Qt::Key_Tab);
    EXPECT_EQ(lots().field("Nro_Autorizacao").asString(), "1234567-A");
    // "5001" sorts after "1", so it becomes the guide's number.
    type("Nro_GCA_GC", "5001");
    type("Tipo_Doc_Transporte", "1"); // hidden for Minas Gerais: never the guide's number here
    type("Vencto", "31032027");
    click("OK");
    EXPECT_EQ(dialogs.messages, QList<Message>{});
    EXPECT_EQ(guideValue("MG", 5001, "Nro_Autorizacao"), "1234567-A");
    EXPECT_EQ(guideValue("MG", 5001, "Nro_GCA_GC"), "5001");

    // Back to another state: the type of Minas Gerais gives way, the GCA-GC number goes.
    type("Estado", "SP");
    // The lot's APEF goes through the São Paulo mapping and becomes CE, as typeForState shows.
    EXPECT_EQ(lots().field("Tipo_Autorizacao").asString(), "CE");
    EXPECT_TRUE(lots().field("Nro_GCA_GC").isNull());
    EXPECT_EQ(lots().field("Serie_GCA_GC").asString(), "C");
    EXPECT_EQ(widget<QLabel>("Tipo_AutorizacaoLabel")->text(), "Tipo Docto Transporte");
    EXPECT_FALSE(widget<QWidget>("Nro_GCA_GC")->isVisible());
    EXPECT_TRUE(widget<QWidget>("Orgao_Expedidor")->isVisible());
}

TEST_P(TFGcaTest, BadInputChangesNothing) {
    struct Case {
        const char* document;
        const char* returnDate;
        QStringList messages;
    } cases[] = {{"12A45", "31032027", {"'12A45' is not a valid integer value"}},
                 {"", "31032027", {"'' is not a valid integer value"}},
                 // Leaving the empty date for the button tells it again before the registration stops.
                 {"12345", "", {"Data da devolução em branco", "'' is not a valid date"}}};
    for (const Case& c : cases) {
        open<guides::TFGca>();
        fillSaoPauloLot(c.document);
        dialogs.clear();
        // An empty returnDate selects the branch that blanks Vencto; leaving the field raises the
        // blank-date message and keeps focus there.
        if (!*c.returnDate) {
            type("Vencto", "");
            EXPECT_EQ(dialogs.texts(), QStringList{"Data da devolução em branco"});
            EXPECT_EQ(focusName(), "Vencto");
            dialogs.clear();
        }
        click("OK");
        EXPECT_EQ(dialogs.texts(), c.messages) << c.document;
        // Neither table gains a row.
        EXPECT_EQ(test::countRows(db(), "gca"), 0);
        EXPECT_EQ(test::countRows(db(), "guia"), 0);
        EXPECT_EQ(lots().state(), data::DatasetState::Insert) << "what was typed stays";
        window.reset();
        context.reset();
        dm.reset();
        dialogs.clear();
    }
}

TEST_P(TFGcaTest, OpenedModallyItClosesAfterOneGuide) {
    auto& w = open<guides::TFGca>();
    // With delete-on-close off, w still exists for the isVisible check after it closes; window
    // still owns it.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    // Qt applies a new modality only on a hidden window, so the window is hidden, made modal and
    // shown again.
    w.hide();
    w.setWindowModality(Qt::ApplicationModal);
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    fillSaoPauloLot("4242");
    click("OK");
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(dm->nroUltimaGuia(), 4242);
    EXPECT_EQ(guideValue("SP", 4242, "COD_UF"), "SP");
}

// The lot navigator edits and rereads: a lot changed by another window or program shows on refresh, and
// the row is back in edit afterwards.
TEST_P(TFGcaTest, NavigatorEditsAndRefreshesTheLot) {
    using forms::DbNavigator;
    insertLot(1);
    insertLot(2);
    open<guides::TFGca>();
    auto* navigator = widget<DbNavigator>("Navigator");
    QStringList visible;
    // Only buttons visible within the navigator are collected, in child order, so a hidden one
    // such as Post is absent from the list.
    for (QToolButton* b : navigator->findChildren<QToolButton*>())
        if (b->isVisibleTo(navigator)) visible << b->objectName();
    EXPECT_EQ(visible, (QStringList{"First", "Prior", "Next", "Last", "Insert", "Delete", "Edit", "Cancel",
                                    "Refresh"}));

    navigator->button(DbNavigator::Last)->click();
    ASSERT_EQ(lots().field("Lote").asInteger(), 2);
    // The row is changed behind the dataset, so the field keeps its old date until Refresh rereads
    // it.
    data::exec(db(), "UPDATE gca SET Vencto = ? WHERE Lote = 2", {QDateTime(QDate(2027, 3, 31), QTime())});
    EXPECT_NE(shown("Vencto"), "31/03/2027");
    navigator->button(DbNavigator::Refresh)->click();
    EXPECT_EQ(shown("Vencto"), "31/03/2027");
    EXPECT_EQ(lots().field("Lote").asInteger(), 2);
    EXPECT_EQ(lots().state(), data::DatasetState::Edit);

    navigator->button(DbNavigator::Cancel)->click();
    ASSERT_EQ(lots().state(), data::DatasetState::Edit); // every navigator button ends in edit
    // The dataset is cancelled directly, so the Edit button is pressed from outside edit.
    lots().cancel();
    navigator->button(DbNavigator::Edit)->click();
    EXPECT_EQ(lots().state(), data::DatasetState::Edit);
    EXPECT_EQ(dialogs.messages, QList<Message>{});
}

// Each parameter it supplies reaches ModuleFixture through GetParam.
BRASALIS_INSTANTIATE_BACKENDS(TFGcaTest);

} // namespace
