// The quota holders and contractors windows, driven as the user does.
#include "simple_fixture.h"

#include "forms/binding.h"
#include "forms/navigator.h"
#include "reference/registration.h"
#include "reference/tfcotista.h"
#include "reference/tfempreiteiro.h"
#include "shell/windowregistry.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

using namespace brasalis;
using namespace brasalis::test;
using brasalis::forms::DbNavigator;

namespace {

// Compared exactly with the information message the contractors window shows for an unknown code,
// so the trailing space is part of the expected text.
const QString kNotFound = QStringLiteral("Empreiteiro nao Encontrado ");
// Expected warning when deleting a contractor that still has kilns; the leading space must match
// exactly as well.
const QString kHasKilns = QStringLiteral(
    " Não é possível excluir Empreiteiro que tem Carvoaria cadastrado. Exclua primeiro as Carvoarias.");

// Drives TFCotista and TFEmpreiteiro as the user does: windows are built through the registry,
// found by object name and deleted after each test.
class PartyWindows : public SimpleWindowTest {
  protected:
    // Every window made by create, held through guarded pointers so that a window already
    // destroyed during the test, for instance by closing it, reads as null.
    QList<QPointer<QWidget>> windows;

    // Deleting a null pointer does nothing, so windows that closing already destroyed are skipped.
    void TearDown() override {
        for (const QPointer<QWidget>& w : windows)
            delete w.data();
    }

    // The window as the menu or the entry window opens it: by class name through the registry.
    template <class W> W* create(const QString& className) {
        // Registration has to happen before the lookup, or the factory for className would be
        // empty.
        reference::registerPartyWindows();
        const shell::WindowRegistry::Factory factory = shell::WindowRegistry::factory(className);
        // A missing factory is a non-fatal failure and create returns null, which the tests check
        // with ASSERT_NE before use.
        EXPECT_TRUE(factory) << className.toStdString();
        if (!factory) return nullptr;
        // Built from the shared context with no parent, so the window is top-level like one opened
        // from the menu.
        QWidget* w = factory(*context, nullptr);
        // Recorded before the cast, so a widget of an unexpected class is still deleted in
        // TearDown.
        windows << w;
        // qobject_cast yields null when the widget is not a W.
        return qobject_cast<W*>(w);
    }
    // Looks the child up by object name among all descendants; a missing one is recorded as a
    // failure and null is returned to the caller.
    template <class T> static T* child(QWidget& w, const char* name) {
        T* found = w.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Clicks the given button of the navigator named by navigator.
    static void click(QWidget& w, const char* navigator, DbNavigator::Button button) {
        QTest::mouseClick(child<DbNavigator>(w, navigator)->button(button), Qt::LeftButton);
    }
    // A single click at the cell's centre comes first, so the row is current when the double click
    // arrives, as with a real mouse.
    static void doubleClick(QTableView& grid, int row) {
        // visualRect is in viewport coordinates, which is why both clicks go to the viewport
        // rather than the view itself.
        const QPoint at = grid.visualRect(grid.model()->index(row, 0)).center();
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
    }
    // Types a text into the "Codigo" box (already focused) and leaves it with Tab.
    static void typeCodeAndLeave(QLineEdit& code, const QString& text) {
        // Focus set with a mouse reason, as if the user clicked into the box; selectAll makes the
        // typed text replace the old code.
        code.setFocus(Qt::MouseFocusReason);
        code.selectAll();
        QTest::keyClicks(&code, text);
        // Tab moves the focus out of the box, which is what triggers the window's handling of
        // leaving Codigo.
        QTest::keyClick(&code, Qt::Key_Tab);
        // Processes pending events so that whatever the window queues on leaving the box has run
        // before the caller checks.
        QTest::qWait(0);
    }
    // Reads the current record of the data module's table, not the database, so it shows where the
    // shared table object stands.
    QString field(const char* table, const char* name) {
        return dm->table(QString::fromLatin1(table)).field(QString::fromLatin1(name)).asString();
    }
    // Two contractors; only the second has kilns.
    void contractorsWithKilns() {
        // E1 has a coal price of 80.5, shown in the grid as "80,50"; E2 has none, so its price
        // cell is empty.
        insertRow(
            db(), "empreteiros",
            {{"Codigo", "E1"}, {"Nome", "JOSE DA SILVA"}, {"NomeReduzido", "ZE"}, {"Vlr_Carvao", 80.5}});
        insertRow(db(), "empreteiros",
                  {{"Codigo", "E2"}, {"Nome", "CARVOEJAMENTO LTDA"}, {"NomeReduzido", "CL"}});
        // Both kilns belong to E2, which makes E2 the contractor that cannot be deleted and E1 one
        // without kilns.
        insertKiln(db(), "E2", "K21");
        insertKiln(db(), "E2", "K22");
    }
};

TEST_P(PartyWindows, QuotaHoldersWindowRereadsOnCreationAndShowsItsColumns) {
    // The module opens before the row is inserted, so the row only shows if the window rereads the
    // table on creation.
    openModule();
    // Saved after the data module opened the table, as from another workstation.
    insertRow(db(), "cotista",
              {{"Num_cota", 12},
               {"Nom_cotista", "MARIA SOUZA"},
               {"Nom_cotista_red", "MARIA"},
               {"Per_comissao", 2.5}});
    auto* w = create<reference::TFCotista>("TFCotista");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName(), QStringLiteral("TFCotista"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Cadastramento de Cotistas"));
    // Headers in grid order: quota number, name, short name, commission.
    EXPECT_EQ(titles(*w->grid()),
              (QStringList{"Nº cota", "Nome do cotista", "Apelido do cotista", "% comissão"}));
    EXPECT_EQ(column(*w->grid(), 1), QStringList{"MARIA SOUZA"});
    // The stored 2.5 shows with a comma and two digits on each side of it, "02,50".
    EXPECT_EQ(column(*w->grid(), 3), QStringList{"02,50"});
    EXPECT_EQ(w->navigator()->button(DbNavigator::Insert)->toolTip(), QStringLiteral("Inserir (Alt+Ins)"));
}

TEST_P(PartyWindows, QuotaHolderTypedInTheGridIsStoredOnlyWithEveryRequiredColumn) {
    // One case per required column left empty, then a complete row.
    const struct {
        QStringList cells; // Num_cota, Nom_cotista, Nom_cotista_red, Per_comissao
        QString message;   // empty: stored
    } cases[] = {
        {{"7", "JOAO", "", "1,5"}, "Field 'Nom_cotista_red' must have a value"},
        {{"7", "JOAO", "JO", ""}, "Field 'Per_comissao' must have a value"},
        {{"7", "", "JO", "1,5"}, "Field 'Nom_cotista' must have a value"},
        {{"7", "JOAO", "JO", "1,5"}, ""},
    };
    openModule();
    for (const auto& c : cases) {
        // The joined cells name the case in a failure, e.g. "7|JOAO||1,5".
        SCOPED_TRACE(c.cells.join('|').toStdString());
        // Messages from the previous case are dropped so each case checks only its own.
        dialogs.clear();
        // A fresh window per case; the previous one was closed at the end of the loop.
        auto* w = create<reference::TFCotista>("TFCotista");
        activate(*w);
        click(*w, "DBNavigator", DbNavigator::Insert);
        // Empty cells are skipped rather than typed, so that column gets no value at all.
        for (int col = 0; col < c.cells.size(); ++col)
            if (!c.cells[col].isEmpty()) typeInCell(*w->grid(), 0, col, c.cells[col]);
        // Post runs the required-field check.
        click(*w, "DBNavigator", DbNavigator::Post);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.texts().join('|').toStdString();
            // The typed "1,5" is stored as 1.5.
            EXPECT_EQ(countRows(db(), "cotista", "Nom_cotista = ? AND Per_comissao = ?", {"JOAO", 1.5}), 1);
        } else {
            // Exactly one error dialog, naming the column that was left empty.
            EXPECT_EQ(dialogs.messages, (QList<Message>{{MessageKind::Error, c.message}}));
            // A refused post leaves the dataset editing and nothing in the database.
            EXPECT_TRUE(dm->Cotista().isEditing());
            EXPECT_EQ(countRows(db(), "cotista"), 0);
        }
        w->close();
        // Lets the closing finish before the next case creates another window.
        QTest::qWait(0);
    }
}

TEST_P(PartyWindows, ClosingTheQuotaHoldersDropsUnsavedChangesAndKeepsTheTableOpen) {
    // Inserted before openModule, so the module reads it when the table opens.
    insertRow(db(), "cotista",
              {{"Num_cota", 1}, {"Nom_cotista", "ANA"}, {"Nom_cotista_red", "ANA"}, {"Per_comissao", 1.0}});
    openModule();
    // Guarded, so the test can see that the exit button destroys the window.
    QPointer<reference::TFCotista> w = create<reference::TFCotista>("TFCotista");
    activate(*w);
    // Changes row 0's name without posting it.
    typeInCell(*w->grid(), 0, 1, "OUTRA");
    QTest::mouseClick(child<QPushButton>(*w, "BtnSair"), Qt::LeftButton);
    QTest::qWait(0);
    // The window was destroyed, not just hidden.
    EXPECT_TRUE(w.isNull());
    // The database keeps the old name: the typed change was never posted.
    EXPECT_EQ(scalar(db(), "SELECT Nom_cotista FROM cotista").toString(), QStringLiteral("ANA"));
    // The shared table stays open, the edit is cancelled and its current record shows the stored
    // name again.
    ASSERT_TRUE(dm->Cotista().isOpen());
    EXPECT_FALSE(dm->Cotista().isEditing());
    EXPECT_EQ(field("Cotista", "Nom_cotista"), QStringLiteral("ANA"));
}

TEST_P(PartyWindows, ContractorsWindowOpensOnTheListsWithTheCurrentContractorInEdit) {
    contractorsWithKilns();
    openModule();
    // Moves the shared table to the last record; the edit boxes are still expected to show E1, the
    // first.
    dm->TEmpreiteiros().last(); // where a previous window left it: reopening starts from the first
    auto* w = create<reference::TFEmpreiteiro>("TFEmpreiteiro");
    ASSERT_NE(w, nullptr);
    activate(*w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Empreiteiros"));
    // Tab 0 holds the pick lists, tab 1 the edit form.
    auto* tabs = child<QTabWidget>(*w, "PageControl1");
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Empreiteiros"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Cadastra Empreiteiros"));
    // DBGrid2 on the first tab and DBGrid3 on the second both list kilns with the same columns.
    const QStringList kilnTitles{"Nº Carvoaria", "Nome Carvoaria", "Cidade Destino", "Preço do Frete"};
    EXPECT_EQ(titles(*child<QTableView>(*w, "DBGrid1")),
              (QStringList{"Nome do Empreiteiro", "Bônus", "Preço do Carvão"}));
    EXPECT_EQ(titles(*child<QTableView>(*w, "DBGrid2")), kilnTitles);
    EXPECT_EQ(titles(*child<QTableView>(*w, "DBGrid3")), kilnTitles);
    // Column 0 of DBGrid1 holds the short names, in table order.
    EXPECT_EQ(column(*child<QTableView>(*w, "DBGrid1"), 0), (QStringList{"ZE", "CL"}));
    EXPECT_EQ(column(*child<QTableView>(*w, "DBGrid1"), 2), (QStringList{"80,50", ""}));
    // Opening the window puts the current contractor into Edit state at once.
    EXPECT_EQ(dm->TEmpreiteiros().state(), data::DatasetState::Edit);
    EXPECT_EQ(child<QLineEdit>(*w, "Codigo")->text(), QStringLiteral("E1"));
    EXPECT_EQ(child<QLineEdit>(*w, "Nome")->text(), QStringLiteral("JOSE DA SILVA"));
    EXPECT_EQ(child<DbNavigator>(*w, "DBNavigator1")->button(DbNavigator::Post)->toolTip(),
              QStringLiteral("Confirmar operação (Alt+Return)"));
    // The first tab's lists only pick: no cell is typed, Insert starts no row, Escape drops nothing.
    for (const char* list : {"DBGrid1", "DBGrid2"}) {
        SCOPED_TRACE(list);
        QTableView& grid = *child<QTableView>(*w, list);
        // Row 0, column 0 stands for the list: its cells cannot be edited.
        EXPECT_FALSE(grid.model()->flags(grid.model()->index(0, 0)) & Qt::ItemIsEditable);
        const int rows = grid.model()->rowCount();
        grid.setFocus();
        // In an editable grid Insert would start a row and Escape would cancel one; here neither
        // may change anything.
        for (const Qt::Key key : {Qt::Key_Insert, Qt::Key_Escape})
            QTest::keyClick(&grid, key);
        EXPECT_EQ(dm->TEmpreiteiros().state(), data::DatasetState::Edit);
        EXPECT_FALSE(dm->TCarvoaria().isEditing());
        EXPECT_EQ(grid.model()->rowCount(), rows);
    }
}

TEST_P(PartyWindows, CodigoLooksUpTheContractorAndAnUnknownCodeKeepsTheCurrentOne) {
    contractorsWithKilns();
    openModule();
    auto* w = create<reference::TFEmpreiteiro>("TFEmpreiteiro");
    activate(*w);
    // Codigo is on the second tab.
    child<QTabWidget>(*w, "PageControl1")->setCurrentIndex(1);
    QLineEdit& code = *child<QLineEdit>(*w, "Codigo");
    // Each message takes the focus away and gives it back, as a real message box does.
    dialogs.onMessage = [w](const Message&) { visitAnotherWindow(*w); };

    // The spaces around " E2 " are trimmed: E2 is found, without any message.
    typeCodeAndLeave(code, " E2 ");
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(field("TEmpreiteiros", "Codigo"), QStringLiteral("E2"));
    EXPECT_EQ(child<QLineEdit>(*w, "Nome")->text(), QStringLiteral("CARVOEJAMENTO LTDA"));
    // The kiln grid follows the contractor found, listing E2's K21 and K22.
    EXPECT_EQ(column(*child<QTableView>(*w, "DBGrid3"), 0), (QStringList{"K21", "K22"}));

    // An unknown code gives one information message, keeps E2 current, returns the focus to Codigo
    // and inserts nothing.
    typeCodeAndLeave(code, "XX");
    EXPECT_EQ(dialogs.messages, (QList<Message>{{MessageKind::Information, kNotFound}}));
    EXPECT_EQ(field("TEmpreiteiros", "Codigo"), QStringLiteral("E2"));
    EXPECT_TRUE(code.hasFocus());
    EXPECT_EQ(countRows(db(), "empreteiros"), 2);
    // Another window and back is no leaving of the box: the message does not come back.
    visitAnotherWindow(*w);
    EXPECT_TRUE(code.hasFocus());
    // Still only the message from the unknown code.
    EXPECT_EQ(dialogs.messages.size(), 1);

    // Closing the window is not leaving the box: no look-up, no message.
    dialogs.clear();
    // Guarded, to observe that closing destroys the window.
    QPointer<QWidget> window(w);
    code.selectAll();
    // Unknown text is left pending in the box when the window closes.
    QTest::keyClicks(&code, "YY");
    w->close();
    QTest::qWait(0);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.texts().join('|').toStdString();
    // The pending "YY" was not looked up and the current record stays on E2.
    EXPECT_EQ(field("TEmpreiteiros", "Codigo"), QStringLiteral("E2"));
}

TEST_P(PartyWindows, NewContractorTakesTheTypedCodeAndIsSavedOnEnteringCodigoAgain) {
    contractorsWithKilns();
    openModule();
    auto* w = create<reference::TFEmpreiteiro>("TFEmpreiteiro");
    activate(*w);
    child<QTabWidget>(*w, "PageControl1")->setCurrentIndex(1);
    QLineEdit& code = *child<QLineEdit>(*w, "Codigo");

    // Insert on the contractors' navigator starts a new record with an empty Codigo.
    click(*w, "DBNavigator1", DbNavigator::Insert);
    EXPECT_EQ(code.text(), QString());
    // In a new record the typed code is taken as the record's own code instead of being looked up.
    typeCodeAndLeave(code, "E3");
    EXPECT_EQ(field("TEmpreiteiros", "Codigo"), QStringLiteral("E3"));
    QLineEdit& nome = *child<QLineEdit>(*w, "Nome");
    // Tab took the focus on to Nome.
    ASSERT_TRUE(nome.hasFocus());
    QTest::keyClicks(&nome, "NOVO");
    // Nothing is stored yet: the new contractor exists only in the dataset.
    EXPECT_EQ(countRows(db(), "empreteiros", "Codigo = ?", {"E3"}), 0);

    // Coming back to Codigo posts the new record.
    code.setFocus(Qt::MouseFocusReason);
    QTest::qWait(0);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(countRows(db(), "empreteiros", "Codigo = ? AND Nome = ?", {"E3", "NOVO"}), 1);
    EXPECT_FALSE(dm->TEmpreiteiros().isEditing());
}

TEST_P(PartyWindows, EachNavigatorsKeysActInItsOwnPart) {
    contractorsWithKilns();
    openModule();
    auto* w = create<reference::TFEmpreiteiro>("TFEmpreiteiro");
    activate(*w);
    child<QTabWidget>(*w, "PageControl1")->setCurrentIndex(1);
    // Each case puts the focus somewhere, presses an Alt key and checks which contractor and kiln
    // are current.
    const struct {
        const char* where;
        QKeyCombination key;
        const char* contractor;
        const char* kiln; // empty: the contractor has none
    } cases[] = {
        {"Nome", Qt::ALT | Qt::Key_PageDown, "E2", "K21"},
        {"DBGrid3", Qt::ALT | Qt::Key_End, "E2", "K22"},
        {"DBGrid3", Qt::ALT | Qt::Key_PageUp, "E2", "K21"},
        {"Codigo", Qt::ALT | Qt::Key_Home, "E1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.where) + " " + QKeySequence(c.key).toString().toStdString());
        // Cases run in order from where the previous one left off: from E1, Alt+PageDown in Nome
        // goes to E2 on its first kiln K21; in DBGrid3 Alt+End goes to the last kiln K22 and
        // Alt+PageUp back to K21 with E2 kept; Alt+Home in Codigo goes to E1, which has no kilns.
        child<QWidget>(*w, c.where)->setFocus();
        press(c.key);
        EXPECT_EQ(field("TEmpreiteiros", "Codigo"), c.contractor);
        EXPECT_EQ(child<QLineEdit>(*w, "Codigo")->text(), c.contractor);
        // For E1 the kiln table is empty, so an empty string stands for "no kiln".
        EXPECT_EQ(dm->TCarvoaria().isEmpty() ? QString() : field("TCarvoaria", "Carvoaria"), c.kiln);
    }
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.texts().join('|').toStdString();
}

TEST_P(PartyWindows, ContractorWithKilnsCannotBeDeleted) {
    contractorsWithKilns();
    openModule();
    auto* w = create<reference::TFEmpreiteiro>("TFEmpreiteiro");
    activate(*w);
    child<QTabWidget>(*w, "PageControl1")->setCurrentIndex(1);

    // Last is E2, the contractor with kilns.
    click(*w, "DBNavigator1", DbNavigator::Last);
    click(*w, "DBNavigator1", DbNavigator::Delete);
    // The confirmation comes first; the kiln check then blocks the deletion with a warning.
    EXPECT_EQ(dialogs.messages, (QList<Message>{{MessageKind::Question, "Excluir o registro?"},
                                                {MessageKind::Warning, kHasKilns}}));
    EXPECT_EQ(field("TEmpreiteiros", "Codigo"), QStringLiteral("E2"));
    EXPECT_EQ(child<QLineEdit>(*w, "Codigo")->text(), QStringLiteral("E2"));
    EXPECT_EQ(countRows(db(), "empreteiros"), 2);

    // Without kilns it goes, and the window stands on the next one, in edit.
    dialogs.clear();
    // First is E1, which has no kilns.
    click(*w, "DBNavigator1", DbNavigator::First);
    click(*w, "DBNavigator1", DbNavigator::Delete);
    EXPECT_EQ(dialogs.messages, (QList<Message>{{MessageKind::Question, "Excluir o registro?"}}));
    EXPECT_EQ(countRows(db(), "empreteiros", "Codigo = ?", {"E1"}), 0);
    // After the deletion the window stands on E2, the record that follows.
    EXPECT_EQ(child<QLineEdit>(*w, "Codigo")->text(), QStringLiteral("E2"));
    EXPECT_EQ(dm->TEmpreiteiros().state(), data::DatasetState::Edit);
}

TEST_P(PartyWindows, KilnTypedInTheGridBelongsToTheCurrentContractor) {
    contractorsWithKilns();
    openModule();
    auto* w = create<reference::TFEmpreiteiro>("TFEmpreiteiro");
    activate(*w);
    child<QTabWidget>(*w, "PageControl1")->setCurrentIndex(1);
    auto& grid = *child<QTableView>(*w, "DBGrid3");

    // DBNavigator2 drives the kiln grid.
    click(*w, "DBNavigator2", DbNavigator::Insert);
    typeInCell(grid, 0, 0, "K11");
    typeInCell(grid, 0, 1, "CARVOARIA DO ZE");
    // Cidade_destino was left empty, so the post is refused and the row stays pending.
    click(*w, "DBNavigator2", DbNavigator::Post);
    EXPECT_EQ(dialogs.messages,
              (QList<Message>{{MessageKind::Error, "Field 'Cidade_destino' must have a value"}}));

    dialogs.clear();
    // The same pending row is completed and posted again.
    typeInCell(grid, 0, 2, "CURVELO");
    typeInCell(grid, 0, 3, "12,5");
    click(*w, "DBNavigator2", DbNavigator::Post);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.texts().join('|').toStdString();
    // The kiln is stored under E1, the current contractor, with "12,5" as 12.5.
    EXPECT_EQ(countRows(db(), "carvoarias", "Empreteiro = ? AND Carvoaria = ? AND Vlr_Frete = ?",
                        {"E1", "K11", 12.5}),
              1);
}

// However it is closed, the window saves the contractor being edited, reports OK and leaves the
// shared table objects on what the user chose, even after mere browsing.
TEST_P(PartyWindows, PickReturnsTheContractorAndKilnTheWindowStoodOn) {
    // The five ways the window can be left.
    enum How { DoubleClickContractor, DoubleClickKilnList, DoubleClickKilnGrid, ExitButton, CloseBox };
    const struct {
        const char* name;
        How how;
        QString apelido; // typed over the short name; empty: the user only browses
    } cases[] = {
        {"double click on the contractors", DoubleClickContractor, ""},
        {"double click on the kiln list", DoubleClickKilnList, "CL1"},
        {"double click on the kiln grid", DoubleClickKilnGrid, "CL2"},
        {"&Sair", ExitButton, "CL3"},
        {"close box", CloseBox, ""},
    };
    // Set up once; each case runs on the rows the previous one left.
    contractorsWithKilns();
    openModule();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false;
        // pick runs the window modally, so the user's steps are queued on a zero timer and run
        // inside the modal loop pick starts.
        QTimer::singleShot(0, [&] {
            QWidget* w = nullptr;
            // Only a visible TFEmpreiteiro among the top-level widgets counts as the one pick
            // opened.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == QLatin1String("TFEmpreiteiro") && top->isVisible()) w = top;
            // An ASSERT here only leaves the lambda; seen then stays false and the check after
            // pick reports it.
            ASSERT_NE(w, nullptr);
            seen = true;
            EXPECT_TRUE(w->isModal());
            // Browse to the second contractor and its second kiln, and maybe change its short name.
            auto& contractors = *child<QTableView>(*w, "DBGrid1");
            // Row 1 of the contractor list is E2.
            QTest::mouseClick(contractors.viewport(), Qt::LeftButton, {},
                              contractors.visualRect(contractors.model()->index(1, 0)).center());
            auto& kilns = *child<QTableView>(*w, "DBGrid2");
            // Row 1 of E2's kiln list is K22.
            QTest::mouseClick(kilns.viewport(), Qt::LeftButton, {},
                              kilns.visualRect(kilns.model()->index(1, 0)).center());
            auto& tabs = *child<QTabWidget>(*w, "PageControl1");
            tabs.setCurrentIndex(1);
            // Makes the modal window active so the focus changes below take effect.
            QApplication::setActiveWindow(w);
            QLineEdit& apelido = *child<QLineEdit>(*w, "NomeReduzido");
            apelido.setFocus(Qt::MouseFocusReason);
            if (!c.apelido.isEmpty()) {
                apelido.selectAll();
                QTest::keyClicks(&apelido, c.apelido);
            }
            switch (c.how) {
            case DoubleClickContractor:
                tabs.setCurrentIndex(0);
                doubleClick(contractors, 1);
                break;
            case DoubleClickKilnList:
                tabs.setCurrentIndex(0);
                doubleClick(kilns, 1);
                break;
            case DoubleClickKilnGrid:
                doubleClick(*child<QTableView>(*w, "DBGrid3"), 1);
                break;
            case ExitButton:
                // BitBtn2 is the exit button here.
                QTest::mouseClick(child<QPushButton>(*w, "BitBtn2"), Qt::LeftButton);
                break;
            case CloseBox:
                w->close();
                break;
            }
        });
        reference::ContractorChoice choice;
        // pick returns true and fills choice for every way of closing, including the close box.
        EXPECT_TRUE(reference::TFEmpreiteiro::pick(*context, nullptr, &choice));
        EXPECT_TRUE(seen);
        EXPECT_EQ(choice.codigo, QStringLiteral("E2"));
        EXPECT_EQ(choice.carvoaria, QStringLiteral("K22"));
        EXPECT_EQ(field("TEmpreiteiros", "Codigo"), QStringLiteral("E2"));
        EXPECT_EQ(field("TCarvoaria", "NomeCarvoaria"), QStringLiteral("CARVOARIA K22"));
        // The edit was posted on closing, so the table is no longer editing.
        EXPECT_FALSE(dm->TEmpreiteiros().isEditing());
        // Closing saved the typed short name to the database.
        if (!c.apelido.isEmpty()) {
            EXPECT_EQ(
                scalar(db(), "SELECT NomeReduzido FROM empreteiros WHERE Codigo = ?", {"E2"}).toString(),
                c.apelido);
        }
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.texts().join('|').toStdString();
        // Lets the closed window's deferred events run before the next case looks for a visible
        // window.
        QTest::qWait(0);
    }
}

TEST_P(PartyWindows, ClosingWithAContractorThatCannotBeSavedKeepsTheWindowOpen) {
    openModule();
    QPointer<reference::TFEmpreiteiro> w = create<reference::TFEmpreiteiro>("TFEmpreiteiro");
    activate(*w);
    // An empty table: the window starts a new contractor; left untouched it is dropped on closing.
    EXPECT_EQ(dm->TEmpreiteiros().state(), data::DatasetState::Insert);
    child<QTabWidget>(*w, "PageControl1")->setCurrentIndex(1);
    QLineEdit& nome = *child<QLineEdit>(*w, "Nome");
    nome.setFocus(Qt::MouseFocusReason);
    // A name but no code, which is required.
    QTest::keyClicks(&nome, "SEM CODIGO");
    // Closing tries to save; the save fails on Codigo and the close is refused.
    w->close();
    EXPECT_EQ(dialogs.messages, (QList<Message>{{MessageKind::Error, "Field 'Codigo' must have a value"}}));
    // Asserted because the lines below dereference w.
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(w->isVisible());

    // Cancel drops the new record, after which closing succeeds.
    click(*w, "DBNavigator1", DbNavigator::Cancel);
    dialogs.clear();
    w->close();
    QTest::qWait(0);
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.texts().join('|').toStdString();
    // Nothing was stored.
    EXPECT_EQ(countRows(db(), "empreteiros"), 0);
}

// Instantiates the parameterized suite; each test runs once for every parameter the macro
// supplies.
BRASALIS_INSTANTIATE_BACKENDS(PartyWindows);

} // namespace
