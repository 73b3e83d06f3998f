// The list windows of classes, deposits, natures and products, driven as the user does.
#include "simple_fixture.h"

#include "forms/binding.h"
#include "forms/navigator.h"
#include "reference/registration.h"
#include "reference/tfclassif.h"
#include "reference/tfdeposito.h"
#include "reference/tfnatureza.h"
#include "reference/tfproduto.h"
#include "shell/windowregistry.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace brasalis;
using namespace brasalis::test;
using brasalis::forms::DbNavigator;

namespace {

class SimpleListWindows : public SimpleWindowTest {
  protected:
    // Registers the windows before each lookup and builds the window from the registry by class
    // name, with the shared context and no parent; an unknown name fails the expectation and
    // yields null, which callers assert on.
    std::unique_ptr<QWidget> create(const QString& className) {
        reference::registerSimpleWindows();
        const shell::WindowRegistry::Factory factory = shell::WindowRegistry::factory(className);
        EXPECT_TRUE(factory) << className.toStdString();
        return std::unique_ptr<QWidget>(factory ? factory(*context, nullptr) : nullptr);
    }
    // Precondition: w must be a ListWindow, since qobject_cast returns null for any other widget
    // and the result is dereferenced.
    static reference::ListWindow& list(QWidget& w) { return *qobject_cast<reference::ListWindow*>(&w); }
    // Clicks the navigator's own tool button with the mouse, as the user would.
    static void click(reference::ListWindow& w, DbNavigator::Button button) {
        QTest::mouseClick(w.navigator()->button(button), Qt::LeftButton);
    }
};

TEST_P(SimpleListWindows, EachMenuEntryOpensItsWindowWithCaptionAndColumns) {
    openModule();
    // Class names must match the registry exactly, case included, as in "TFdeposito".
    const struct {
        const char* className;
        const char* caption;
        QStringList titles;
    } cases[] = {
        {"TFClassif",
         "Classificação do Carvão",
         {"Descrição da classe  do carvão", "Valor da taxa florestal"}},
        {"TFdeposito", "Depósito de carvão", {"NOME DO DEPOSITO"}},
        {"TFNatureza", "Naturezas", {"Codigo", "Nome"}},
        {"TFProduto", "Produtos", {"Codigo", "Nome", "Gtin", "Und.", "NBM", "NBM Reduzida", "CST"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        std::unique_ptr<QWidget> w = create(QString::fromUtf8(c.className));
        ASSERT_NE(w, nullptr);
        reference::ListWindow& window = list(*w);
        EXPECT_EQ(window.objectName(), QString::fromUtf8(c.className));
        EXPECT_EQ(window.windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(titles(*window.grid()), c.titles);
        EXPECT_EQ(window.exitButton()->text(), QStringLiteral("&Sair"));
        // Equal minimum and maximum sizes mean the window cannot be resized.
        EXPECT_EQ(window.minimumSize(), window.maximumSize());
        // The table behind the list is opened when the window is created.
        EXPECT_TRUE(window.table().isOpen());
    }
}

TEST_P(SimpleListWindows, RowTypedInTheGridIsStoredByThePostButton) {
    openModule();
    std::unique_ptr<QWidget> w = create("TFClassif");
    reference::ListWindow& window = list(*w);
    activate(window);

    click(window, DbNavigator::Insert);
    typeInCell(*window.grid(), 0, 0, "NATIVO");
    // Tab commits the first cell before the rate is typed into the second.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    typeInCell(*window.grid(), 0, 1, "12,5");
    // The button does not take the focus: the cell still being typed is written first.
    click(window, DbNavigator::Post);

    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.texts().join('|').toStdString();
    // The rate typed as "12,5" with a decimal comma is stored as 12.5 and shown back as "12,50".
    EXPECT_EQ(countRows(db(), "classe", "DES_CLASSE = ? AND Vlr_taxa = ?", {"NATIVO", 12.5}), 1);
    EXPECT_EQ(column(*window.grid(), 1), QStringList{"12,50"});
}

TEST_P(SimpleListWindows, EmptyRequiredColumnIsRefusedAndTheRowStaysInEdit) {
    openModule();
    const struct {
        const char* className;
        int typedColumn; // -1: nothing typed
        const char* text;
        const char* message;
    } cases[] = {
        {"TFClassif", 1, "3", "Field 'DES_CLASSE' must have a value"},
        {"TFdeposito", -1, "", "Field 'DES_DEPOSITO' must have a value"},
        {"TFProduto", 1, "CARVAO VEGETAL", "Field 'Codigo' must have a value"},
        {"TFProduto", 0, "001", "Field 'Nome' must have a value"},
    };
    // Each case builds a fresh window and clears the messages, so only the refusal of that case is
    // compared.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        dialogs.clear();
        std::unique_ptr<QWidget> w = create(c.className);
        reference::ListWindow& window = list(*w);
        activate(window);
        click(window, DbNavigator::Insert);
        // A typed column of -1 posts the new row with nothing typed at all.
        if (c.typedColumn >= 0) typeInCell(*window.grid(), 0, c.typedColumn, c.text);
        click(window, DbNavigator::Post);
        EXPECT_EQ(dialogs.messages, (QList<Message>{{MessageKind::Error, c.message}}));
        EXPECT_EQ(window.table().state(), data::DatasetState::Insert);
        // Closing cancels the refused insert; no rows were seeded, so the table is left empty.
        window.close();
        EXPECT_EQ(window.table().state(), data::DatasetState::Browse);
        EXPECT_EQ(window.table().recordCount(), 0);
    }
}

TEST_P(SimpleListWindows, ClosingDropsUnsavedChangesAndKeepsTheTableForOtherLists) {
    insertRow(db(), "Naturezas", {{"Codigo", "5101"}, {"Nome", "VENDA"}});
    openModule();
    std::unique_ptr<QWidget> w = create("TFNatureza");
    reference::ListWindow& window = list(*w);
    activate(window);
    typeInCell(*window.grid(), 0, 1, "ALTERADA");
    // Return commits the cell to the row but does not post it; processEvents lets queued handling
    // finish before the state is checked.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(window.table().state(), data::DatasetState::Edit);

    QTest::mouseClick(window.exitButton(), Qt::LeftButton);

    EXPECT_FALSE(window.isVisible());
    // Both the database and the module's dataset, still open after closing, hold the value from
    // before the edit.
    EXPECT_EQ(countRows(db(), "Naturezas", "Nome = ?", {"VENDA"}), 1);
    data::Dataset& naturezas = dm->TNatureza();
    EXPECT_TRUE(naturezas.isOpen());
    EXPECT_EQ(naturezas.field("Nome").asString(), QStringLiteral("VENDA"));
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// Two lists over the same table object: closing one leaves the row the other is typing, which the other
// then saves; the last list to close drops what is left unsaved.
TEST_P(SimpleListWindows, ClosingOneOfTwoListsKeepsTheOthersUnsavedRow) {
    insertRow(db(), "Naturezas", {{"Codigo", "5101"}, {"Nome", "VENDA"}});
    openModule();
    // Two windows of the same class work over the same module dataset, dm->TNatureza().
    std::unique_ptr<QWidget> first = create("TFNatureza");
    std::unique_ptr<QWidget> second = create("TFNatureza");
    reference::ListWindow& typing = list(*first);
    reference::ListWindow& other = list(*second);
    data::Dataset& naturezas = dm->TNatureza();
    activate(typing);
    typeInCell(*typing.grid(), 0, 1, "ALTERADA");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(naturezas.state(), data::DatasetState::Edit);

    activate(other);
    // Closing the other window does not cancel the row the typing window is editing: it stays in
    // Edit with the typed name.
    QTest::mouseClick(other.exitButton(), Qt::LeftButton);
    EXPECT_FALSE(other.isVisible());
    ASSERT_TRUE(naturezas.isOpen());
    EXPECT_EQ(naturezas.state(), data::DatasetState::Edit);
    EXPECT_EQ(naturezas.field("Nome").asString(), QStringLiteral("ALTERADA"));

    activate(typing);
    // The typing window's post stores the change made before the other window closed.
    click(typing, DbNavigator::Post);
    EXPECT_EQ(countRows(db(), "Naturezas", "Nome = ?", {"ALTERADA"}), 1);
    typeInCell(*typing.grid(), 0, 1, "DE NOVO");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    // Closing the last list cancels the second, unposted change, so the dataset is back in Browse
    // showing the last stored name.
    QTest::mouseClick(typing.exitButton(), Qt::LeftButton);
    EXPECT_TRUE(naturezas.isOpen()); // the module's own
    EXPECT_EQ(naturezas.state(), data::DatasetState::Browse);
    EXPECT_EQ(naturezas.field("Nome").asString(), QStringLiteral("ALTERADA"));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.texts().join('|').toStdString();
}

TEST_P(SimpleListWindows, DepositsAreRereadOnCreationAndStayOpenAfterClosing) {
    openModule();
    data::Dataset& deposito = dm->Deposito();
    // Opened before the row below is written, so the row can only appear if creating the window
    // rereads the table.
    deposito.open();
    // Written by another workstation after the module read the table.
    insertRow(db(), "deposito", {{"DES_DEPOSITO", "PATIO NORTE"}});
    std::unique_ptr<QWidget> deposits = create("TFdeposito");
    EXPECT_EQ(column(*list(*deposits).grid(), 0), QStringList{"PATIO NORTE"});

    // Closing leaves the dataset open and still on the row the window reread.
    deposits->close();
    EXPECT_TRUE(deposito.isOpen());
    EXPECT_EQ(deposito.field("DES_DEPOSITO").asString(), QStringLiteral("PATIO NORTE"));
}

TEST_P(SimpleListWindows, DepositsEnterSavesAndStartsANewRowEscapeDropsIt) {
    insertRow(db(), "deposito", {{"DES_DEPOSITO", "GERAL"}});
    openModule();
    std::unique_ptr<QWidget> w = create("TFdeposito");
    reference::ListWindow& window = list(*w);
    activate(window);
    data::Dataset& deposito = dm->Deposito();

    // Enter in the cell being typed: the row is saved and a new empty one started.
    typeInCell(*window.grid(), 0, 0, "PATIO 2");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Row 0 was edited, not added to: PATIO 2 replaced GERAL, so the table still has one row, and
    // the grid shows it plus the new empty one.
    EXPECT_EQ(countRows(db(), "deposito", "DES_DEPOSITO = ?", {"PATIO 2"}), 1);
    EXPECT_EQ(countRows(db(), "deposito"), 1);
    EXPECT_EQ(deposito.state(), data::DatasetState::Insert);
    EXPECT_EQ(window.grid()->model()->rowCount(), 2);
    EXPECT_TRUE(window.grid()->hasFocus());

    // Typed into the new row, then Escape: nothing is stored and the row goes.
    QTest::keyClicks(window.grid(), "X");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(deposito.state(), data::DatasetState::Browse);
    EXPECT_EQ(window.grid()->model()->rowCount(), 1);

    // Enter anywhere, even on the exit button, starts a row; Enter on it untouched asks for the name.
    window.exitButton()->setFocus();
    // Enter on the exit button does not press it: the window stays open and a new row is started
    // instead.
    QTest::keyClick(window.exitButton(), Qt::Key_Return);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(deposito.state(), data::DatasetState::Insert);
    // Keypad Enter acts like Return; posting the untouched row is refused, it stays in Insert and
    // nothing is added to the database.
    QTest::keyClick(window.grid(), Qt::Key_Enter);
    EXPECT_EQ(dialogs.messages,
              (QList<Message>{{MessageKind::Error, "Field 'DES_DEPOSITO' must have a value"}}));
    EXPECT_EQ(deposito.state(), data::DatasetState::Insert);
    EXPECT_EQ(countRows(db(), "deposito"), 1);
}

TEST_P(SimpleListWindows, NavigatorKeysActFromTheGridAndFromACellBeingTyped) {
    for (const char* name : {"CARVAO A", "CARVAO B", "CARVAO C"})
        insertRow(db(), "classe", {{"DES_CLASSE", name}, {"Vlr_taxa", 1.0}});
    openModule();
    std::unique_ptr<QWidget> w = create("TFClassif");
    reference::ListWindow& window = list(*w);
    activate(window);
    window.grid()->setFocus();
    data::Dataset& classes = window.table();

    // With three rows: Alt+End goes to the last (2), Alt+PageUp one back (1), Alt+Home to the
    // first (0), Alt+PageDown one forward (1); the dataset and the grid must agree each time.
    const struct {
        QKeyCombination key;
        int row;
    } moves[] = {{Qt::ALT | Qt::Key_End, 2},
                 {Qt::ALT | Qt::Key_PageUp, 1},
                 {Qt::ALT | Qt::Key_Home, 0},
                 {Qt::ALT | Qt::Key_PageDown, 1}};
    for (const auto& m : moves) {
        SCOPED_TRACE(QKeySequence(m.key).toString().toStdString());
        press(m.key);
        EXPECT_EQ(classes.currentIndex(), m.row);
        EXPECT_EQ(window.grid()->currentIndex().row(), m.row);
    }

    // A row typed and posted without leaving the cell.
    press(Qt::ALT | Qt::Key_Insert);
    ASSERT_EQ(classes.state(), data::DatasetState::Insert);
    const int row = classes.currentIndex();
    typeInCell(*window.grid(), row, 1, "4,5");
    // Choosing another cell commits the rate still in the open editor, so both values reach the
    // row before Alt+Return posts it.
    typeInCell(*window.grid(), row, 0, "CARVAO D");
    press(Qt::ALT | Qt::Key_Return);
    EXPECT_EQ(countRows(db(), "classe", "DES_CLASSE = ? AND Vlr_taxa = ?", {"CARVAO D", 4.5}), 1);
    EXPECT_EQ(classes.state(), data::DatasetState::Browse);

    // A change dropped from the cell being typed.
    typeInCell(*window.grid(), classes.currentIndex(), 0, "OUTRO NOME");
    // Alt+Backspace cancels the change from inside the open cell editor, so the edit ends and
    // nothing is stored.
    press(Qt::ALT | Qt::Key_Backspace);
    EXPECT_FALSE(classes.isEditing());
    EXPECT_EQ(countRows(db(), "classe", "DES_CLASSE = ?", {"OUTRO NOME"}), 0);

    // Deleting asks first.
    dialogs.answers << true;
    press(Qt::ALT | Qt::Key_Delete);
    EXPECT_EQ(dialogs.texts(), QStringList{"Excluir o registro?"});
    // Three seeded rows plus CARVAO D make four; after the confirmed delete, three remain.
    EXPECT_EQ(countRows(db(), "classe"), 3);

    // Each key is named in its button's hint.
    EXPECT_EQ(window.navigator()->button(DbNavigator::Next)->toolTip(),
              "Proximo (" + DbNavigator::key(DbNavigator::Next).toString(QKeySequence::NativeText) + ")");
}

TEST_P(SimpleListWindows, ARowWhoseSaveIsRefusedStaysCurrent) {
    for (const char* name : {"CARVAO A", "CARVAO B"})
        insertRow(db(), "classe", {{"DES_CLASSE", name}, {"Vlr_taxa", 1.0}});
    openModule();
    std::unique_ptr<QWidget> w = create("TFClassif");
    reference::ListWindow& window = list(*w);
    activate(window);
    data::Dataset& classes = window.table();
    QTableView& grid = *window.grid();
    grid.setFocus();
    // Ctrl+End goes to the last row before inserting; the row must not be the first, so that Up
    // has a row to move to.
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&grid, Qt::Key_Insert);
    ASSERT_EQ(classes.state(), data::DatasetState::Insert);
    const int row = classes.currentIndex();
    ASSERT_GT(row, 0);

    // Only the rate typed: moving away by key or by mouse is refused, and the row stays current.
    typeInCell(grid, row, 1, "3");
    const std::function<void()> moves[] = {
        [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up); },
        [&] {
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                              grid.visualRect(grid.model()->index(row + 1, 0)).center());
        },
    };
    // Both moves are tried against the same pending row, which must still hold the typed rate
    // after each refusal.
    for (const auto& move : moves) {
        dialogs.clear();
        move();
        EXPECT_EQ(dialogs.messages,
                  (QList<Message>{{MessageKind::Error, "Field 'DES_CLASSE' must have a value"}}));
        EXPECT_EQ(classes.state(), data::DatasetState::Insert);
        EXPECT_EQ(classes.currentIndex(), row);
        EXPECT_EQ(grid.currentIndex().row(), row);
        EXPECT_EQ(grid.model()->index(row, 1).data().toString(), QStringLiteral("3,00"));
    }

    // Completed, it is saved by the same move.
    dialogs.clear();
    typeInCell(grid, row, 0, "CARVAO C");
    // With the name filled in, the same Up that was refused before now saves the row and leaves
    // Insert.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(countRows(db(), "classe", "DES_CLASSE = ? AND Vlr_taxa = ?", {"CARVAO C", 3.0}), 1);
    EXPECT_EQ(classes.state(), data::DatasetState::Browse);
}

// Runs every test in this file once for each database backend parameter.
BRASALIS_INSTANTIATE_BACKENDS(SimpleListWindows);

} // namespace
