// When fields count as entered and left, the window keys and the keyboard habits of the kit.
#include "forms/binding.h"
#include "forms/focusflow.h"
#include "forms/navigator.h"
#include "forms/window.h"

#include "data/dataset.h"
#include "formfixture.h"
#include "support/builders.h"
#include "support/fakes.h"
#include "support/testdb.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace brasalis;
using namespace brasalis::test;
using forms::FocusFlow;

namespace {

// A shown, active window whose moves are recorded as "entered:X" and "left:X".
class Recorded : public Form {
  public:
    // Each signal from the window's flow appends one entry, in the order the signals are emitted.
    QStringList moves;
    Recorded() {
        FocusFlow& flow = FocusFlow::of(this);
        // Moves are recorded by object name, so every widget the tests watch is given one.
        connect(&flow, &FocusFlow::entered, this,
                [this](QWidget* w) { moves << "entered:" + w->objectName(); });
        connect(&flow, &FocusFlow::left, this, [this](QWidget* w) { moves << "left:" + w->objectName(); });
    }
};

// An ASSERT in a void helper only returns from the helper, so the calling test carries on after a
// failure.
void activate(QWidget* window) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// A move is reported for a focus change between the window's widgets, but not when the window
// loses and regains activation and not for focusQuietly.
TEST(FocusFlow, OnlyTheUsersMovesInsideTheWindowCount) {
    Recorded form;
    auto* a = form.add(new QLineEdit, "A");
    auto* b = form.add(new QLineEdit, "B");
    auto* c = form.add(new QLineEdit, "C");
    form.activate();
    // The starting focus is set before the moves are cleared, so only the Tab below is recorded.
    a->setFocus(Qt::TabFocusReason);
    form.moves.clear();

    QTest::keyClick(a, Qt::Key_Tab);
    // The widget left is reported first, then the one entered.
    EXPECT_EQ(form.moves, (QStringList{"left:A", "entered:B"}));

    // A message box or another window takes the focus and gives it back: no move of the window's.
    form.moves.clear();
    QWidget other;
    other.show();
    activate(&other);
    // Reactivation gives the focus back to B with no move recorded.
    activate(&form);
    EXPECT_EQ(QApplication::focusWidget(), b);
    EXPECT_EQ(form.moves, QStringList());

    // The window's own jump is silent; the user's next move leaves from where the cursor is.
    FocusFlow::focusQuietly(c);
    EXPECT_EQ(form.moves, QStringList());
    QTest::keyClick(c, Qt::Key_Backtab);
    EXPECT_EQ(form.moves, (QStringList{"left:C", "entered:B"}));
}

// The old fault: a rule that shows a message on entering a field came back each time the window got the
// focus back from the message, for ever.
TEST(FocusFlow, AMessageShownOnEnteringAFieldIsShownOnce) {
    Recorded form;
    auto* a = form.add(new QLineEdit, "A");
    auto* density = form.add(new QLineEdit, "Kg/m3");
    form.activate();
    a->setFocus(Qt::TabFocusReason);
    QWidget box; // the message box
    int shown = 0;
    QObject::connect(&FocusFlow::of(&form), &FocusFlow::entered, &form, [&](QWidget* w) {
        // Only entering the density field opens the box.
        if (w != density) return;
        ++shown;
        box.show();
        activate(&box);
        activate(&form); // the box closes and the window manager hands the focus back
    });
    QTest::keyClick(a, Qt::Key_Tab);
    // Pending focus and activation events are flushed before counting, so a late re-entry would
    // show up here.
    QApplication::processEvents();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(QApplication::focusWidget(), density);
}

class BoundFlow : public ::testing::TestWithParam<std::string> {
  protected:
    TestDatabase t{GetParam(), Setup::TablesOnly};
    FakeDialogs dialogs;
};

// The binding rejects a value it cannot read. The focus stays in the box, the flow reports no move
// and the binding emits no left until Escape restores the stored text.
TEST_P(BoundFlow, ARefusedValueKeepsTheCursorAndNothingIsLeftOrEntered) {
    insertRow(t.db(), "uf", {{"COD_UF", "MG"}, {"NOM_UF", "MINAS GERAIS"}, {"PER_ICMS", 18.0}});
    data::Dataset states(t.db(), view("uf", {"COD_UF"}));
    states.open();
    Recorded form;
    auto* icms = form.add(new QLineEdit, "PER_ICMS");
    form.add(new QLineEdit, "NOM_UF");
    const auto bound = forms::bindByName(&form, states, dialogs);
    ASSERT_EQ(bound.size(), 2);
    // The spy watches the binding's own left signal, apart from the window's flow.
    QSignalSpy left(bound.value("PER_ICMS"), &forms::Binding::left);
    form.activate();
    icms->setFocus(Qt::TabFocusReason);
    form.moves.clear();

    QTest::keyClicks(icms, "x");
    QTest::keyClick(icms, Qt::Key_Tab);
    // The message quotes the box text, which shows 18 with two decimals and a comma, followed by
    // the typed x.
    EXPECT_EQ(dialogs.texts(), QStringList{"'18,00x' is not a valid floating point value"});
    EXPECT_EQ(QApplication::focusWidget(), icms);
    EXPECT_EQ(form.moves, QStringList());
    EXPECT_EQ(left.count(), 0);

    QTest::keyClick(icms, Qt::Key_Escape); // drops the typing
    QTest::keyClick(icms, Qt::Key_Tab);
    EXPECT_EQ(form.moves, (QStringList{"left:PER_ICMS", "entered:NOM_UF"}));
    EXPECT_EQ(left.count(), 1);
    EXPECT_EQ(states.state(), data::DatasetState::Edit) << "typing started the editing; Escape kept it";
    // The stored value is unchanged because the refused text never reached the field.
    EXPECT_EQ(states.field("PER_ICMS").asFloat(), 18.0);
}

// Typed text picks the matching item, accents ignored and blanks included, and Tab writes that
// item into the entry's column.
TEST_P(BoundFlow, TypingInAListFindsItsItemBlanksIncludedAndTabTakesIt) {
    for (const char* town : {"SANTA LUZIA", "SÃO JOÃO DEL REI", "SETE BARRAS", "SETE LAGOAS"})
        insertMunicipality(t.db(), "MG", town);
    // Entry 5 gives the combo box a current record to write into.
    insertEntry(t.db(), 5, "EF", {});
    data::Dataset list(t.db(), view("municipio", {"NOM_MUNICIPIO"}));
    list.open();
    data::Dataset entry(t.db(), view("ent_carvao", {"NRO_ENTRADA"}));
    entry.open();

    Recorded form;
    auto* box = form.add(new QComboBox, "Nom_munic_produtor");
    auto* next = form.add(new QLineEdit, "next");
    forms::FieldLookup binding(box, entry, "Nom_munic_produtor", list, "NOM_MUNICIPIO", dialogs);
    form.activate();

    const struct {
        const char* typed;
        const char* found;
    } cases[] = {{"sete l", "SETE LAGOAS"}, {"sao j", "SÃO JOÃO DEL REI"}, {"s", "SANTA LUZIA"}};
    for (const auto& c : cases) {
        box->setFocus(Qt::TabFocusReason);
        // Waiting past the keyboard input interval makes each typed text a new search instead of
        // extending the last one.
        QTest::qWait(QApplication::keyboardInputInterval() + 50); // a new search
        QTest::keyClicks(box, QString::fromUtf8(c.typed));
        EXPECT_FALSE(box->view()->isVisible()) << "the blank does not open the list";
        EXPECT_EQ(box->currentText(), QString::fromUtf8(c.found));
        QTest::keyClick(box, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next);
        EXPECT_EQ(entry.field("Nom_munic_produtor").asString(), QString::fromUtf8(c.found)) << c.typed;
    }
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// Rows are ordered by COD_UF as AC, MG, SP. Alt+End goes to SP, Alt+PageUp back to MG, Alt+Home to
// AC and Alt+PageDown to MG, each pressed in the edit box.
TEST_P(BoundFlow, NavigatorKeysActFromAnyFieldOfTheWindow) {
    for (const char* uf : {"AC", "MG", "SP"})
        insertState(t.db(), uf);
    data::Dataset states(t.db(), view("uf", {"COD_UF"}));
    states.open();
    Recorded form;
    auto* name = form.add(new QLineEdit, "NOM_UF");
    forms::FieldEdit binding(name, states, "NOM_UF", dialogs);
    auto* nav = form.add(new forms::DbNavigator(dialogs), "nav");
    nav->setDataset(&states);
    form.activate();
    name->setFocus(Qt::TabFocusReason);

    const struct {
        QKeyCombination key;
        const char* current;
    } moves[] = {{Qt::ALT | Qt::Key_End, "SP"},
                 {Qt::ALT | Qt::Key_PageUp, "MG"},
                 {Qt::ALT | Qt::Key_Home, "AC"},
                 {Qt::ALT | Qt::Key_PageDown, "MG"}};
    for (const auto& m : moves) {
        QTest::keyClick(name, m.key.key(), m.key.keyboardModifiers());
        EXPECT_EQ(states.field("COD_UF").asString(), m.current);
    }
    QTest::keyClicks(name, "X");
    QTest::keyClick(name, Qt::Key_Return, Qt::AltModifier); // post: what was typed is written first
    EXPECT_EQ(states.state(), data::DatasetState::Browse);
    // The posted name for MG, the current row, ends with the typed X.
    EXPECT_TRUE(scalar(t.db(), "SELECT NOM_UF FROM uf WHERE COD_UF = 'MG'").toString().endsWith("X"));
    // The queued yes answers the delete confirmation, so MG goes and three rows become two.
    dialogs.answers.enqueue(true);
    QTest::keyClick(name, Qt::Key_Delete, Qt::AltModifier);
    EXPECT_EQ(dialogs.texts(), QStringList{"Excluir o registro?"});
    EXPECT_EQ(countRows(t.db(), "uf"), 2);
}

// Enter on a button clicks it, and Enter in an edit box moves on as Tab does, here onto the
// button. Escape, bound as a window key, fires from either widget.
TEST(WindowKeys, EnterPressesTheFocusedButtonAndWindowKeysActEverywhere) {
    forms::installKeyboardHabits();
    Recorded form;
    auto* edit = form.add(new QLineEdit, "edit");
    auto* button = form.add(new QPushButton("Ok"), "button");
    int pressed = 0, escapes = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++pressed; });
    forms::onWindowKey(&form, QKeySequence(Qt::Key_Escape), [&] { ++escapes; });
    form.activate();
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(pressed, 1);
    edit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(pressed, 1) << "Enter in a box is no button press";
    EXPECT_EQ(QApplication::focusWidget(), button) << "Enter in a box moves on as Tab";
    edit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(edit, Qt::Key_Escape);
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Escape);
    EXPECT_EQ(escapes, 2);
}

BRASALIS_INSTANTIATE_BACKENDS(BoundFlow);

} // namespace
