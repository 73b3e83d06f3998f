// The states and municipalities window, driven as the user does.
#include "simple_fixture.h"

#include "forms/binding.h"
#include "forms/grid.h"
#include "forms/navigator.h"
#include "reference/tfuf.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace brasalis;
using namespace brasalis::test;
using brasalis::forms::DbNavigator;

namespace {

// The whole warning text, compared exactly against the logged message when an insert reuses a
// municipality name already used in the same state.
const QString kDuplicate = QStringLiteral("Já existe municipio com este nome");

// Every test starts on MG, which has BELO HORIZONTE and CONTAGEM, and SP, which has no
// municipalities; the tests' expectations rest on these four rows.
class SimpleStates : public SimpleWindowTest {
  protected:
    // Held by pointer so a test can destroy the window with reset() and build a new one on the
    // same context.
    std::unique_ptr<reference::TFUF> window;

    // The rows are stored before the window is built, so it opens on data already in the tables;
    // the closing test keeps the same order when it adds AC before building its second window.
    void SetUp() override {
        insertState(db(), "MG", "MINAS GERAIS");
        insertState(db(), "SP", "SAO PAULO");
        insertMunicipality(db(), "MG", "BELO HORIZONTE", "3106200");
        insertMunicipality(db(), "MG", "CONTAGEM", "3118601");
        window = std::make_unique<reference::TFUF>(openModule());
        activate(*window);
    }
    // Looked up by object name on every call; findChild gives null for a misspelt name, and the
    // test then crashes at its first use.
    QLineEdit* box(const char* name) const { return window->findChild<QLineEdit*>(QLatin1String(name)); }
    // Clicks the navigator's own button widget with the mouse, so the navigator's click handling
    // runs as it does for the user.
    static void click(DbNavigator* navigator, DbNavigator::Button button) {
        QTest::mouseClick(navigator->button(button), Qt::LeftButton);
    }
    // Leaves Sigla (or the grid) the way a Tab or a click elsewhere does.
    void typeSigla(const QString& code) {
        // Focus first, then select all, so the keys replace the current code instead of adding to
        // it: with "MG" selected, typing "sp" leaves "sp", not "MGsp".
        box("Sigla")->setFocus();
        box("Sigla")->selectAll();
        QTest::keyClicks(box("Sigla"), code);
        // The Tab is what makes the window treat Sigla as left and act on the code.
        QTest::keyClick(box("Sigla"), Qt::Key_Tab);
    }
    // A click on ICMS takes the focus out of the grid, so a row pending there is handled as on
    // leaving it.
    void leaveGrid() { QTest::mouseClick(box("ICMS"), Qt::LeftButton); }
    // Column 1 is "Nome" in the grid's titles, so this lists the municipality names in grid order.
    QStringList municipalities() const { return column(*window->municipalitiesGrid(), 1); }
};

TEST_P(SimpleStates, OpensOnTheFirstStateWithItsMunicipalities) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Estados e Municípios"));
    EXPECT_EQ(box("Sigla")->text(), QStringLiteral("MG"));
    EXPECT_EQ(box("Nome")->text(), QStringLiteral("MINAS GERAIS"));
    EXPECT_TRUE(window->statesNavigator()->hasFocus());
    EXPECT_EQ(titles(*window->municipalitiesGrid()),
              (QStringList{"Codigo  Municipio-UF", "Nome", "Cod.Munic."}));
    EXPECT_EQ(municipalities(), (QStringList{"BELO HORIZONTE", "CONTAGEM"}));
    // The first column ("Codigo  Municipio-UF") must not be editable in the grid's model.
    const QModelIndex code = window->municipalitiesGrid()->model()->index(0, 0);
    EXPECT_FALSE(code.flags() & Qt::ItemIsEditable);
}

TEST_P(SimpleStates, SiglaJumpsToTheTypedStateOrSaysItDoesNotExist) {
    // Each message takes the focus away and gives it back, as a real message box does.
    dialogs.onMessage = [this](const Message&) { visitAnotherWindow(*window); };
    typeSigla("sp");
    // The lowercase "sp" still finds SP, and the box shows the code in uppercase.
    EXPECT_EQ(dm->UF().field("COD_UF").asString(), QStringLiteral("SP"));
    EXPECT_EQ(box("Sigla")->text(), QStringLiteral("SP"));
    EXPECT_TRUE(box("Nome")->hasFocus());
    EXPECT_EQ(box("Nome")->text(), QStringLiteral("SAO PAULO"));
    // SP was seeded with no municipalities, so the grid is empty.
    EXPECT_TRUE(municipalities().isEmpty());

    typeSigla("XX");
    // An unknown code gives one warning, keeps the focus in Sigla and leaves the current state at
    // SP.
    EXPECT_EQ(dialogs.messages, (QList<Message>{{MessageKind::Warning, "Não Existe este Estado"}}));
    EXPECT_TRUE(box("Sigla")->hasFocus());
    EXPECT_EQ(dm->UF().field("COD_UF").asString(), QStringLiteral("SP"));
    // Going to another window and back is no leaving of the box: the message does not come back.
    visitAnotherWindow(*window);
    // The focus comes back to Sigla without a second lookup: the message count stays at one and
    // the typed "XX" is kept.
    EXPECT_TRUE(box("Sigla")->hasFocus());
    EXPECT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(box("Sigla")->text(), QStringLiteral("XX"));

    // The navigator shows the code of the state it moves to.
    click(window->statesNavigator(), DbNavigator::First);
    EXPECT_EQ(box("Sigla")->text(), QStringLiteral("MG"));
}

TEST_P(SimpleStates, EachNavigatorsKeysActInItsOwnGroup) {
    const struct {
        const char* where;
        QKeyCombination key;
        const char* state;
        const char* municipality; // current; empty: the state has none
    } cases[] = {
        {"GridMunicipios", Qt::ALT | Qt::Key_PageDown, "MG", "CONTAGEM"},
        {"GridMunicipios", Qt::ALT | Qt::Key_Home, "MG", "BELO HORIZONTE"},
        {"Nome", Qt::ALT | Qt::Key_End, "SP", ""},
        {"Nome", Qt::ALT | Qt::Key_Home, "MG", "BELO HORIZONTE"},
        {"Sigla", Qt::ALT | Qt::Key_PageDown, "SP", ""},
    };
    for (const auto& c : cases) {
        // The trace names the focused widget and the key, so a failure shows which of the five
        // cases it came from.
        SCOPED_TRACE(std::string(c.where) + " " + QKeySequence(c.key).toString().toStdString());
        // Focus decides the group: a key pressed in the grid moves the municipalities, one pressed
        // in Nome or Sigla moves the states.
        window->findChild<QWidget*>(c.where)->setFocus();
        press(c.key);
        EXPECT_EQ(dm->UF().field("COD_UF").asString(), c.state);
        EXPECT_EQ(box("Sigla")->text(), c.state);
        // With no current municipality the null QString is compared, and it equals the empty text
        // of the SP cases.
        EXPECT_EQ(dm->Municipio().isEmpty() ? QString() : dm->Municipio().field("NOM_MUNICIPIO").asString(),
                  c.municipality);
    }
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.texts().join('|').toStdString();
}

TEST_P(SimpleStates, NewStateTakesTheCodeTypedInSigla) {
    click(window->statesNavigator(), DbNavigator::Insert);
    EXPECT_TRUE(box("Sigla")->hasFocus());
    // Insert empties Sigla and puts the focus there for the new code.
    EXPECT_TRUE(box("Sigla")->text().isEmpty());
    QTest::keyClicks(box("Sigla"), "rj");
    QTest::mouseClick(box("Nome"), Qt::LeftButton);
    QTest::keyClicks(box("Nome"), "rio de janeiro");
    click(window->statesNavigator(), DbNavigator::Post);

    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.texts().join('|').toStdString();
    // The "rj" and "rio de janeiro" typed in lowercase are stored in uppercase.
    EXPECT_EQ(countRows(db(), "uf", "COD_UF = ? AND NOM_UF = ?", {"RJ", "RIO DE JANEIRO"}), 1);
    EXPECT_EQ(box("Sigla")->text(), QStringLiteral("RJ"));
}

TEST_P(SimpleStates, DuplicateMunicipalityIsRefusedOnInsertButAcceptedWhenEdited) {
    click(window->municipalitiesNavigator(), DbNavigator::Insert);
    EXPECT_TRUE(window->municipalitiesGrid()->hasFocus());
    // The new row already shows MG, the current state, beside the two stored rows.
    EXPECT_EQ(column(*window->municipalitiesGrid(), 0), (QStringList{"MG", "MG", "MG"}));

    // The new row's position is taken from the dataset, not assumed to be the last row.
    const int row = dm->Municipio().currentIndex();
    typeInCell(*window->municipalitiesGrid(), row, 1, "CONTAGEM");
    leaveGrid();
    EXPECT_EQ(dialogs.messages, (QList<Message>{{MessageKind::Warning, kDuplicate}}));
    // The refused row is dropped, so both the grid and the table keep only the two seeded names.
    EXPECT_EQ(municipalities(), (QStringList{"BELO HORIZONTE", "CONTAGEM"}));
    EXPECT_EQ(countRows(db(), "municipio", "COD_UF = ?", {"MG"}), 2);

    // The same name in another state is a new municipality.
    dialogs.clear();
    typeSigla("SP");
    click(window->municipalitiesNavigator(), DbNavigator::Insert);
    // SP has no municipalities, so its new row is row 0.
    typeInCell(*window->municipalitiesGrid(), 0, 1, "CONTAGEM");
    leaveGrid();
    EXPECT_EQ(countRows(db(), "municipio", "COD_UF = ? AND NOM_MUNICIPIO = ?", {"SP", "CONTAGEM"}), 1);

    // An existing municipality renamed to a name already used is kept.
    typeSigla("MG");
    // Row 0 of MG is BELO HORIZONTE; renaming it to CONTAGEM is accepted and leaves two MG rows
    // with that name.
    typeInCell(*window->municipalitiesGrid(), 0, 1, "CONTAGEM");
    leaveGrid();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.texts().join('|').toStdString();
    EXPECT_EQ(countRows(db(), "municipio", "COD_UF = ? AND NOM_MUNICIPIO = ?", {"MG", "CONTAGEM"}), 2);
    EXPECT_EQ(dm->Municipio().state(), data::DatasetState::Browse);
}

TEST_P(SimpleStates, NewMunicipalityLeftUntouchedIsDropped) {
    click(window->municipalitiesNavigator(), DbNavigator::Insert);
    // Leaving a new row where nothing was typed discards it, with no message and no stored row.
    leaveGrid();
    EXPECT_EQ(dm->Municipio().state(), data::DatasetState::Browse);
    EXPECT_EQ(countRows(db(), "municipio"), 2);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_P(SimpleStates, StateWithMunicipalitiesCannotBeDeleted) {
    click(window->statesNavigator(), DbNavigator::Delete);
    // Delete asks first; for MG, which has municipalities, a warning follows and the state stays
    // current.
    EXPECT_EQ(dialogs.messages,
              (QList<Message>{{MessageKind::Question, "Excluir o registro?"},
                              {MessageKind::Warning, " Não é possível excluir estado que tem municipio "
                                                     "cadastrado. Exclua primeiro os municipios."}}));
    EXPECT_EQ(countRows(db(), "uf", "COD_UF = ?", {"MG"}), 1);
    EXPECT_EQ(box("Sigla")->text(), QStringLiteral("MG"));

    typeSigla("SP");
    // SP has no municipalities, so the same Delete removes it from the table.
    click(window->statesNavigator(), DbNavigator::Delete);
    EXPECT_EQ(countRows(db(), "uf", "COD_UF = ?", {"SP"}), 0);
}

TEST_P(SimpleStates, ClosingDropsUnsavedChangesAndOpeningAgainRereadsTheTables) {
    QTest::mouseClick(box("Nome"), Qt::LeftButton);
    QTest::keyClicks(box("Nome"), " X");
    QTest::mouseClick(box("ICMS"), Qt::LeftButton);
    // The edited name is pending on the states dataset before the window closes.
    ASSERT_TRUE(dm->UF().isModified());
    // A code half typed in Sigla is not looked up on the way out.
    box("Sigla")->setFocus();
    QTest::keyClicks(box("Sigla"), "X");

    window->findChild<QPushButton*>("BtnSair")->click();
    window.reset();

    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.texts().join('|').toStdString();
    // The unsaved " X" never reached the table.
    EXPECT_EQ(countRows(db(), "uf", "NOM_UF = ?", {"MINAS GERAIS"}), 1);
    // The datasets outlive the window: they stay open, out of edit, and show the stored name
    // again.
    ASSERT_TRUE(dm->UF().isOpen());
    EXPECT_TRUE(dm->Municipio().isOpen());
    EXPECT_FALSE(dm->UF().isEditing());
    EXPECT_EQ(dm->UF().field("NOM_UF").asString(), QStringLiteral("MINAS GERAIS"));

    // A state and a municipality registered meanwhile at another workstation; the window opens on
    // the first state.
    dm->UF().last();
    insertState(db(), "AC", "ACRE");
    insertMunicipality(db(), "AC", "RIO BRANCO", "1200401");
    // Built on the context already open instead of calling openModule again.
    window = std::make_unique<reference::TFUF>(*context);
    activate(*window);
    EXPECT_EQ(box("Sigla")->text(), QStringLiteral("AC"));
    EXPECT_EQ(municipalities(), QStringList{"RIO BRANCO"});
}

// The whole suite runs once for each database backend.
BRASALIS_INSTANTIATE_BACKENDS(SimpleStates);

} // namespace
