/*
 * Drives the charcoal entry window TFcompra the way a clerk does, once for each database backend
 * named by the test parameter. The fixture seeds states, municipalities, a class, a deposit, quota
 * holder 5 and a price period, and insertComplete adds stored entries; open() then builds the
 * window from the module context and makes it active. The helpers type, choose, enter and click
 * move the focus and send keys or clicks, so the window's own enter and leave handling runs. The
 * tests then check three places: the shared Ent_carvao dataset, the rows read back with stored(),
 * and the messages the dialogs object recorded. registerDocuments puts recording factories into
 * the global window registry, and the destructor removes those names so no test sees another's.
 */
#include "receiving/tfcompra.h"

#include "data/database.h"
#include "data/tdm.h"
#include "forms/navigator.h"
#include "receiving/weighing.h"
#include "shell/windowregistry.h"
#include "support/builders.h"
#include "support/fakes.h"
#include "support/modulefixture.h"
#include "support/testdb.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using namespace brasalis;
using brasalis::test::Message;
using brasalis::test::MessageKind;

namespace {

// Producer number the tests treat as passing the check; "11144477700", used further down, is the
// one the window refuses with a warning.
const QString kValidCpf = "11144477735";

// A document window as the registry would give it: records what the entry looked like, then closes.
struct OpenedWindow {
    // Registry name the factory was asked for, compared with the button's expected window.
    QString className;
    QVariant ticket;
    // True when the dataset had already left edit at the moment the document window was built,
    // which shows the button posted before opening it.
    bool entrySaved = false;
    // Read from the table, not the dataset, so it shows the post reached the database and not only
    // the edit buffer.
    QVariant storedName;
};

// The fixed clock stands on 01/06/2026.
class TFcompraTest : public ::testing::TestWithParam<std::string>, protected test::ModuleFixture {
  protected:
    // Replaced by each open(); the fixture owns it, so the window is destroyed along with the
    // test.
    std::unique_ptr<receiving::TFcompra> window;
    // Filled by the factories from registerDocuments; the document test clears it before each
    // button.
    QList<OpenedWindow> opened;

    // ModuleFixture is built first, so t.db() is ready here. Two states with one town each let a
    // state change visibly refill the municipality list. The 2020 period with 10 % tolerance is
    // the one density uses on the fixed day, giving 322.6446 for the worked numbers.
    TFcompraTest() : ModuleFixture(GetParam()) {
        test::insertState(t.db(), "MG", "MINAS GERAIS");
        test::insertState(t.db(), "BA", "BAHIA");
        test::insertMunicipality(t.db(), "MG", "CURVELO", "3120904");
        test::insertMunicipality(t.db(), "BA", "SALVADOR", "2927408");
        test::insertRow(t.db(), "classe", {{"DES_CLASSE", "EUCALIPTO"}});
        test::insertRow(t.db(), "deposito", {{"DES_DEPOSITO", "GERAL"}});
        test::insertRow(t.db(), "cotista",
                        {{"Num_cota", 5.0},
                         {"Nom_cotista", "JOSE DA SILVA"},
                         {"Nom_cotista_red", "JOSE"},
                         {"Per_comissao", 1.0}});
        test::insertRow(t.db(), "vigencia_preco",
                        {{"DAT_INICIO_VIG", QDateTime(QDate(2020, 1, 1), QTime())}, {"PER_UMIDADE", 10.0}});
    }
    // The registry is reached through static calls and so outlives the fixture; without this,
    // factories capturing this fixture would stay registered for later tests.
    ~TFcompraTest() override {
        for (const char* name : {"TFNFiscal", "TFNFC", "TFNPS", "TFrecibo"})
            shell::WindowRegistry::unregisterWindow(name);
    }

    // An entry with every column a post requires.
    void insertComplete(int ticket, const QVariantMap& extra = {}) {
        // Defaults that an extra map may override.
        QVariantMap values{{"DES_CLASSE", "EUCALIPTO"},
                           {"Num_cota", 5.0},
                           {"Cod_uf_produtor", "MG"},
                           {"Nom_munic_produtor", "CURVELO"},
                           {"TIPO_PESS_PRODUTOR", "F"},
                           {"CIC_PRODUTOR", kValidCpf},
                           {"DAT_ENTRADA", QDateTime(QDate(2026, 6, 1), QTime())}};
        // Each extra key replaces the default of the same name or adds a column, e.g.
        // {"CIC_PRODUTOR", "11144477700"} swaps in the refused number.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            values[it.key()] = it.value();
        // Stored with Fato 'EF', the same value stored() filters on.
        test::insertEntry(t.db(), ticket, "EF", values);
    }

    receiving::TFcompra& open() {
        // A new ticket takes this code as cod_Produto; the first test expects "000123" back from
        // it.
        data::CompanySettings settings;
        settings.produtosCodCarvao = "000123";
        window = std::make_unique<receiving::TFcompra>(openModule(settings));
        window->show();
        // type() relies on focus moves, and Qt only delivers focus to the active window. EXPECT
        // rather than ASSERT, because a fatal assertion cannot return from a function that returns
        // a reference.
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return *window;
    }

    // Each factory records what the entry looked like when its document window was asked for, then
    // returns a window that closes itself, so one button click yields exactly one OpenedWindow.
    void registerDocuments() {
        for (const char* name : {"TFNFiscal", "TFNFC", "TFNPS", "TFrecibo"}) {
            // name points at a string literal, so capturing the pointer stays valid for as long as
            // the factory is registered.
            shell::WindowRegistry::registerWindow(name, [this, name](shell::AppContext& c, QWidget* parent) {
                data::Dataset& e = c.dm.Ent_carvao();
                // Ticket and editing state come from the context's dataset, the name from the
                // database, all read while the window is built.
                opened << OpenedWindow{
                    name, e.value("NRO_ENTRADA"), !e.isEditing(),
                    test::scalar(t.db(), "SELECT Nom_produtor FROM ent_carvao WHERE NRO_ENTRADA = ?",
                                 {e.value("NRO_ENTRADA")})};
                // Parented to the caller's parent, so Qt deletes it together with that widget.
                auto* w = new QWidget(parent, Qt::Window);
                // Closed on the next turn of the event loop, which hands activation back so the
                // loop can type into the entry window again.
                QTimer::singleShot(0, w, &QWidget::close);
                return w;
            });
        }
    }

    // A missing name fails the test with that name in the report and returns null.
    template <typename T = QLineEdit> T* widget(const QString& name) {
        T* w = window->findChild<T*>(name);
        EXPECT_TRUE(w) << name.toStdString();
        return w;
    }
    // Focus into the box, replace its text, and leave it with Tab.
    void type(const QString& name, const QString& text) {
        // The person type radio button is the group's first focus stop, hence the second setFocus
        // when the first one did not reach the box.
        QLineEdit* e = widget(name);
        e->setFocus();
        // Entering the producer's group lands on the person type first: the operator clicks again.
        if (QApplication::focusWidget() != e) e->setFocus();
        // Select all and delete, so "10" typed into a box showing "20" replaces it instead of
        // appending.
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
        // Leaving with Tab is what runs the window's leave handling, such as the ticket step, the
        // date check and the weight computations.
        QTest::keyClick(e, Qt::Key_Tab);
        // Lets queued focus and validation work finish before the test reads any field.
        QCoreApplication::processEvents();
    }
    // Only enters a widget, for computations that run on entering a field, such as density.
    void enter(const QString& name) {
        widget<QWidget>(name)->setFocus();
        QCoreApplication::processEvents();
    }
    void choose(const QString& name, const QString& item) {
        auto* box = widget<QComboBox>(name);
        box->setFocus();
        // MatchStartsWith lets "5" find the quota entry and "BA" the state, whatever text follows
        // on the item.
        const int index = box->findText(item, Qt::MatchStartsWith);
        ASSERT_GE(index, 0) << item.toStdString();
        // setCurrentIndex does not emit activated, which Qt keeps for user choices, so it is
        // emitted by hand to run the handler a real pick would.
        box->setCurrentIndex(index);
        emit box->activated(index);
        QTest::keyClick(box, Qt::Key_Tab);
    }
    void click(const QString& name) {
        auto* button = widget<QAbstractButton>(name);
        // On a small screen the form scrolls: the clerk brings the button into view first.
        for (QWidget* w = button->parentWidget(); w; w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w)) area->ensureWidgetVisible(button);
        // A radio button is clicked on its circle, as the clerk does, not in the blank right of its text.
        const QPoint at = qobject_cast<QRadioButton*>(button) ? QPoint(6, button->height() / 2) : QPoint();
        // The default QPoint() clicks the centre of the button.
        QTest::mouseClick(button, Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }
    // The data module's single Ent_carvao dataset, the same one every window on this context works
    // on.
    data::Dataset& entries() { return dm->Ent_carvao(); }
    // Returns an invalid QVariant when no 'EF' row has that ticket, which the deletion test relies
    // on.
    QVariant stored(int ticket, const QString& column) {
        return test::scalar(
            t.db(), "SELECT " + column + " FROM ent_carvao WHERE NRO_ENTRADA = ? AND Fato = 'EF'", {ticket});
    }
};

TEST_P(TFcompraTest, NewTicketGetsTheDefaultsAndIsSavedWhenComplete) {
    open();
    EXPECT_EQ(window->windowTitle(), "Entrada de Carvão");
    // An unknown ticket starts an insert and fills in the defaults checked below.
    type("Ticket", "501");
    ASSERT_EQ(entries().state(), data::DatasetState::Insert);
    EXPECT_EQ(entries().field("NRO_ENTRADA").asInteger(), 501);
    EXPECT_EQ(entries().field("cod_Produto").asString(), "000123");
    EXPECT_EQ(entries().field("nom_Produto").asString(), "CARVAO VEGETAL ");
    EXPECT_EQ(entries().field("END_PAIS_COD_PRODUTOR").asString(), "1058");
    EXPECT_EQ(entries().field("DES_DEPOSITO").asString(), "GERAL");
    EXPECT_TRUE(widget<QRadioButton>("ProdutorJuridica")->isChecked());
    EXPECT_TRUE(widget<QRadioButton>("MotoristaFisica")->isChecked());

    // Changing the state refills the town list: BA has only SALVADOR among the seeded rows.
    choose("Cod_uf_produtor", "BA");
    EXPECT_EQ(widget<QComboBox>("Nom_munic_produtor")->itemText(0), "SALVADOR");
    choose("Cod_uf_produtor", "MG");
    choose("Nom_munic_produtor", "CURVELO");
    EXPECT_EQ(widget("CodMunProd")->text(), "3120904");
    choose("Num_cota", "5");
    EXPECT_EQ(widget("Nom_cotista")->text(), "JOSE");
    // Spaces and lower case still resolve to 1058, the same country code the producer gets by
    // default.
    type("END_PAIS_MOTORISTA", "  brasil ");
    EXPECT_EQ(entries().field("END_PAIS_COD_MOTORISTA").asString(), "1058");
    click("Post");
    // An empty list means no check objected to the post.
    EXPECT_EQ(dialogs.messages, QList<Message>{});
    EXPECT_EQ(stored(501, "Nom_cotista"), "JOSE");
    EXPECT_EQ(stored(501, "cod_Produto").toString().trimmed(), "000123");
    EXPECT_TRUE(entries().isEditing()); // the navigator leaves the entry in edit
}

TEST_P(TFcompraTest, TicketStepSavesTheCurrentEntryOrRefusesBadInput) {
    insertComplete(10);
    insertComplete(20);
    open();
    type("Ticket", "10");
    type("Nom_produtor", "novo nome");
    // Leaving for another ticket posts the edited one first; the name comes back in upper case.
    type("Ticket", "20");
    EXPECT_EQ(stored(10, "Nom_produtor"), "NOVO NOME");
    EXPECT_EQ(entries().field("NRO_ENTRADA").asInteger(), 20);
    EXPECT_EQ(entries().state(), data::DatasetState::Edit);

    // A refused ticket keeps the dataset on entry 20.
    type("Ticket", "12a");
    EXPECT_EQ(dialogs.messages, (QList<Message>{{MessageKind::Error, "'12a' is not a valid integer value"}}));
    EXPECT_EQ(entries().field("NRO_ENTRADA").asInteger(), 20);

    dialogs.clear();
    // An empty ticket shows as 0 and starts an insert; the count stays at two, so entry 20 was not
    // written a second time.
    type("Ticket", "");
    EXPECT_EQ(widget("Ticket")->text(), "0");
    EXPECT_EQ(entries().field("NRO_ENTRADA").asInteger(), 0);
    EXPECT_EQ(entries().state(), data::DatasetState::Insert);
    EXPECT_EQ(test::countRows(t.db(), "ent_carvao"), 2);
    EXPECT_EQ(dialogs.messages, QList<Message>{});
}

TEST_P(TFcompraTest, ProducerIsFilledFromAnEarlierEntry) {
    insertComplete(10, {{"INSC_EST_PRODUTOR", "123"},
                        {"Nom_produtor", "FULANO"},
                        {"End_produtor", "RUA A"},
                        {"CEP_produtor", "35790000"}});
    open();
    type("Ticket", "11");
    click("ProdutorFisica");
    type("CIC_PRODUTOR", kValidCpf);
    choose("Cod_uf_produtor", "MG");
    // Registration 999 matches no stored entry, so nothing is copied.
    type("INSC_EST_PRODUTOR", "999");
    EXPECT_TRUE(entries().field("Nom_produtor").isNull()); // another registration: nobody to copy
    // Entry 10 has the same producer number, state and registration 123, so its name, address and
    // town are copied into the new ticket.
    type("INSC_EST_PRODUTOR", "123");
    EXPECT_EQ(entries().field("Nom_produtor").asString(), "FULANO");
    EXPECT_EQ(entries().field("End_produtor").asString(), "RUA A");
    EXPECT_EQ(entries().field("Nom_munic_produtor").asString(), "CURVELO");
    EXPECT_EQ(widget("Nom_produtor")->text(), "FULANO");
    EXPECT_EQ(dialogs.messages, QList<Message>{});
}

TEST_P(TFcompraTest, FieldMessages) {
    insertComplete(10);
    open();
    type("Ticket", "10");
    // A date other than the fixed day 01/06/2026 is only warned about and kept; the next line puts
    // the day back, which draws no message.
    type("DAT_ENTRADA", "02/06/2026");
    type("DAT_ENTRADA", "01/06/2026");
    // 31/02 does not exist: an error, and the cursor stays in the box.
    type("DAT_ENTRADA", "31/02/2026");
    EXPECT_EQ(QApplication::focusWidget(), widget<QWidget>("DAT_ENTRADA"))
        << "a refused date keeps the cursor";
    QTest::keyClick(widget("DAT_ENTRADA"), Qt::Key_Escape); // the clerk drops the typing
    click("ProdutorFisica");
    // The number is warned about but kept in the field, and the focus goes back to the person type
    // button.
    type("CIC_PRODUTOR", "11144477700");
    EXPECT_EQ(QApplication::focusWidget(), widget<QWidget>("ProdutorFisica"));
    EXPECT_EQ(entries().field("CIC_PRODUTOR").asString(), "11144477700");
    EXPECT_EQ(dialogs.messages,
              (QList<Message>{
                  {MessageKind::Warning, "A data informada é diferente da data de hoje"},
                  {MessageKind::Error, "'31/02/2026' is not a valid date"},
                  {MessageKind::Warning, "CNPJ/CIC Inválido! informe CNPJ/CIC valido para continuar"}}));
}

TEST_P(TFcompraTest, ComputedFieldsOnEnteringThem) {
    open();
    type("Ticket", "40");
    // Net weight: 32450.4 rounds to 32450 and 12299.5 to the even 12300, then 32450 − 12300 − 150
    // fines = 20000.
    type("QTD_KG_BRUTO", "32450,4");
    type("QTD_KG_TARA", "12299,5");
    type("Moinha", "150");
    EXPECT_EQ(widget("QTD_KG_CARGA")->text(), "20000");
    type("QTD_M3", "60,5");
    type("VLR_M3", "45");
    // Load value: 60.5 m³ × (45 + 2.5) = 2873.75.
    type("VLR_BONUS", "2,5");
    EXPECT_DOUBLE_EQ(entries().field("Vlr_carga").asFloat(), 2873.75);
    // 12.4 % against the seeded 10 % tolerance deducts 2.4 % of 20000 = 480 kg, and 19520 / 60.5 =
    // 322.6446.
    type("PER_UMIDADE", "12,4");
    EXPECT_DOUBLE_EQ(entries().field("Qtd_kg_m3").asFloat(), 322.6446);

    // A zero volume, seen on entering the density field, brings the zero volume message and leaves
    // the last density in place.
    type("QTD_M3", "0");
    enter("Qtd_kg_m3");
    EXPECT_EQ(dialogs.texts(), QStringList{receiving::kZeroVolumeMessage});
    EXPECT_DOUBLE_EQ(entries().field("Qtd_kg_m3").asFloat(), 322.6446);
}

TEST_P(TFcompraTest, NavigatorMovesAndGuardsDeletion) {
    insertComplete(10);
    insertComplete(20);
    insertComplete(30);
    // An invoice for ticket 20 is what blocks its deletion below.
    test::insertInvoice(t.db(), 20, "EF", 1);
    open();
    auto* navigator = widget<forms::DbNavigator>("Navigator");
    EXPECT_FALSE(navigator->button(forms::DbNavigator::Insert)->isVisible());
    EXPECT_TRUE(navigator->button(forms::DbNavigator::Next)->toolTip().startsWith("Proximo ("));
    click("First");
    click("Next");
    EXPECT_EQ(widget("Ticket")->text(), "20");
    EXPECT_EQ(entries().state(), data::DatasetState::Edit);

    // The question comes first and is accepted; only then does the invoice check refuse, and all
    // three rows remain.
    click("Delete");
    EXPECT_EQ(dialogs.messages, (QList<Message>{{MessageKind::Question, "Excluir o registro?"},
                                                {MessageKind::Warning, "Entrada não pode ser excluida\n"
                                                                       "Exite nota fiscal para entrada"}}));
    EXPECT_EQ(test::countRows(t.db(), "ent_carvao"), 3);

    // Ticket 30 has no invoice and is removed; the window then stands on 20 again.
    click("Next");
    click("Delete");
    EXPECT_EQ(test::countRows(t.db(), "ent_carvao"), 2);
    EXPECT_FALSE(stored(30, "Fato").isValid());
    EXPECT_EQ(widget("Ticket")->text(), "20");
}

TEST_P(TFcompraTest, DocumentButtonsSaveThenOpen) {
    // 1000 gross − 400 tare = 600 net, which each button has to store on its way.
    insertComplete(10, {{"QTD_KG_BRUTO", 1000.0}, {"QTD_KG_TARA", 400.0}});
    registerDocuments();
    open();
    struct Case {
        const char* button;
        const char* caption;
        const char* window;
    } cases[] = {{"NFE", "NFE        ", "TFNFiscal"},
                 {"NFC", "NFC         ", "TFNFC"},
                 {"NPS", "NPS", "TFNPS"},
                 {"RECIBOS", "RECIBOS", "TFrecibo"}};
    for (const Case& c : cases) {
        opened.clear();
        // The previous document window took activation; typing needs this one active again.
        QApplication::setActiveWindow(window.get()); // back from the document window
        // Captions are compared exactly, trailing spaces included.
        EXPECT_EQ(widget<QPushButton>(c.button)->text(), c.caption);
        type("Ticket", "10");
        // Each case types another name, so storedName tells which post belongs to which button.
        type("Nom_produtor", c.window);
        click(c.button);
        ASSERT_EQ(opened.size(), 1) << c.button;
        EXPECT_EQ(opened[0].className, c.window);
        EXPECT_EQ(opened[0].ticket.toInt(), 10);
        EXPECT_TRUE(opened[0].entrySaved);
        EXPECT_EQ(opened[0].storedName.toString(), QString(c.window).toUpper());
        EXPECT_EQ(stored(10, "QTD_KG_CARGA").toDouble(), 600);
    }
    EXPECT_EQ(dialogs.messages, QList<Message>{});
}

TEST_P(TFcompraTest, DocumentButtonsStopOnRefusedEntries) {
    insertComplete(10, {{"CIC_PRODUTOR", "11144477700"}});
    registerDocuments();
    open();
    type("Ticket", "10");
    // The stored number fails the check when NFE is pressed: warning, focus on the number field,
    // no document window.
    click("NFE");
    EXPECT_EQ(dialogs.messages, (QList<Message>{{MessageKind::Warning, "CPF/CNPJ do Produtor Inválido"}}));
    EXPECT_EQ(QApplication::focusWidget(), widget<QWidget>("CIC_PRODUTOR"));

    type("Ticket", "11"); // new, without quota holder, state or municipality
    dialogs.clear();      // leaving the invalid number on the way said so again
    // The new ticket lacks required values, so the post fails with the dataset's must-have-a-value
    // error, the entry stays in edit and nothing opens.
    click("NFC");
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].kind, MessageKind::Error);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Field '")) << dialogs.messages[0].text.toStdString();
    EXPECT_TRUE(dialogs.messages[0].text.endsWith("' must have a value"));
    EXPECT_TRUE(entries().isEditing());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_P(TFcompraTest, ClosingAsksBeforeAbandoningTheEntry) {
    insertComplete(10, {{"Nom_produtor", "FULANO"}});
    open();
    type("Ticket", "10");
    type("Nom_produtor", "OUTRO");
    // Answering no keeps the window open and the typed name.
    dialogs.answers.enqueue(false);
    click("Sair");
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(entries().field("Nom_produtor").asString(), "OUTRO");
    // Answering yes cancels the edit: the dataset shows the stored FULANO again and the database
    // never changed.
    dialogs.answers.enqueue(true);
    click("Sair");
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(entries().isEditing());
    EXPECT_EQ(entries().field("Nom_produtor").asString(), "FULANO");
    EXPECT_EQ(stored(10, "Nom_produtor"), "FULANO");
    EXPECT_EQ(dialogs.texts(), QStringList(2, "Entrada não foi gravada. Abandona?"));
}

// Two entry windows of one workstation show the one shared entry: opening and closing the second
// leaves the entry the first is typing, unsaved, and the first then saves it.
TEST_P(TFcompraTest, ASecondEntryWindowLeavesTheFirstOnesUnsavedEntry) {
    insertComplete(10, {{"Nom_produtor", "FULANO"}});
    open();
    type("Ticket", "10");
    type("Nom_produtor", "CICRANO");
    ASSERT_EQ(entries().state(), data::DatasetState::Edit);

    // Built on the same context, so it shows and shares the first window's unsaved entry.
    auto second = std::make_unique<receiving::TFcompra>(*context);
    second->show();
    EXPECT_EQ(second->findChild<QLineEdit*>("Nom_produtor")->text(), "CICRANO");
    second->close(); // no question: the entry is still the first window's
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(dialogs.messages, QList<Message>{});
    ASSERT_TRUE(entries().isOpen());
    EXPECT_EQ(entries().state(), data::DatasetState::Edit);
    EXPECT_EQ(entries().field("Nom_produtor").asString(), "CICRANO");
    EXPECT_EQ(stored(10, "Nom_produtor"), "FULANO");

    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    click("Post");
    EXPECT_EQ(dialogs.messages, QList<Message>{});
    EXPECT_EQ(stored(10, "Nom_produtor"), "CICRANO");
}

TEST_P(TFcompraTest, SameNewTicketInTwoWindowsKeepsOneRow) {
    // A second workstation: its own connection and data module.
    QSqlDatabase other = t.openConnection();
    test::FakeDialogs otherDialogs;
    // Its own connection and data module, so it shares no dataset with the window and only meets
    // it in the table.
    data::TDm otherDm(other, {}, otherDialogs, clock);
    test::composeModule(otherDm);
    otherDm.openAll();
    open();
    type("Ticket", "77");
    choose("Cod_uf_produtor", "MG");
    choose("Nom_munic_produtor", "CURVELO");
    choose("Num_cota", "5");

    data::Dataset& e = otherDm.Ent_carvao();
    // The other workstation posts ticket 77 before the window does.
    e.insert();
    for (auto [column, value] : {std::pair<const char*, QVariant>{"NRO_ENTRADA", 77},
                                 {"Num_cota", 5.0},
                                 {"Cod_uf_produtor", "MG"},
                                 {"Nom_munic_produtor", "CURVELO"}})
        e.setValue(column, value);
    e.post();

    // The window's post then hits the duplicate key: one message, the entry stays in insert with
    // what was typed, and the table still holds one row for 77.
    click("Post");
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Já existe um registro com a mesma chave em ent_carvao"))
        << dialogs.messages[0].text.toStdString();
    EXPECT_EQ(entries().state(), data::DatasetState::Insert);
    EXPECT_EQ(test::countRows(t.db(), "ent_carvao", "NRO_ENTRADA = ?", {77}), 1);
}

TEST_P(TFcompraTest, ReopenedEntryShowsItsMunicipalitiesWhateverStateTheListStandsOn) {
    // The driver's state BA differs from the producer's MG, so each list has to show its own
    // state's towns at once.
    insertComplete(10, {{"UF_MOTORISTA", "BA"}, {"NUN_MOTORISTA", "SALVADOR"}});
    open();
    type("Ticket", "10");
    for (const auto& [list, code, town, number] :
         {std::tuple{"Nom_munic_produtor", "CodMunProd", "CURVELO", "3120904"},
          std::tuple{"NUN_MOTORISTA", "CodMunMot", "SALVADOR", "2927408"}}) {
        EXPECT_EQ(widget<QComboBox>(list)->currentText(), town) << list;
        EXPECT_EQ(widget(code)->text(), number) << code;
    }
    // Passing through the lists keeps what is stored.
    enter("NUN_MOTORISTA");
    enter("Nom_munic_produtor");
    enter("Nom_produtor");
    EXPECT_EQ(entries().field("NUN_MOTORISTA").asString(), "SALVADOR");
    EXPECT_EQ(entries().field("Nom_munic_produtor").asString(), "CURVELO");
    EXPECT_EQ(dialogs.messages, QList<Message>{});
}

TEST_P(TFcompraTest, AWeightTooLargeIsToldAndNothingIsLost) {
    open();
    type("Ticket", "40");
    // Sixteen digits; leaving the fines box computes the net weight, which brings the too-large
    // message while the window stays open.
    type("QTD_KG_BRUTO", "9999999999999999");
    type("QTD_KG_TARA", "100");
    type("Moinha", "0");
    EXPECT_EQ(dialogs.texts(), QStringList{receiving::kTooLargeWeight});
    EXPECT_TRUE(window->isVisible());
    dialogs.clear();
    // With a usable gross, 1100 − 100 − 0 gives 1000 on entering the net field, with no message.
    type("QTD_KG_BRUTO", "1100");
    enter("QTD_KG_CARGA");
    EXPECT_EQ(widget("QTD_KG_CARGA")->text(), "1000");
    EXPECT_EQ(dialogs.messages, QList<Message>{});
}

TEST_P(TFcompraTest, ADatabaseFailureWhileOpeningIsToldAndTheWindowStillOpens) {
    shell::AppContext& context = openModule();
    // Dropped after the module opened, so the failure surfaces while the window is being built.
    data::exec(t.db(), "DROP TABLE deposito"); // the server loses a table under the running program
    window = std::make_unique<receiving::TFcompra>(context);
    window->show();
    // Exactly one error is shown, and the window opens anyway.
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].kind, MessageKind::Error);
    EXPECT_TRUE(window->isVisible());
}

TEST_P(TFcompraTest, TheFormFitsASmallScreenAndFollowsTheFocus) {
    open();
    const QSize screen = window->screen()->availableGeometry().size();
    EXPECT_LE(window->frameGeometry().height(), screen.height());
    EXPECT_LE(window->frameGeometry().width(), screen.width());
    // The minimum size hint has to fit in 1024 × 768, so the form relies on its scroll area.
    EXPECT_LE(window->minimumSizeHint().height(), 768);
    EXPECT_LE(window->minimumSizeHint().width(), 1024);
    auto* area = window->findChild<QScrollArea*>();
    ASSERT_TRUE(area);
    // Entering the density field scrolls the area until the field is inside the viewport.
    enter("Qtd_kg_m3");
    const QRect shown = area->viewport()->rect();
    const QWidget* density = widget("Qtd_kg_m3");
    EXPECT_TRUE(shown.contains(QRect(density->mapTo(area->viewport(), QPoint()), density->size())))
        << "the field being typed is in view";
}

BRASALIS_INSTANTIATE_BACKENDS(TFcompraTest);

} // namespace
