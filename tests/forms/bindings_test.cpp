// The shared data-aware widgets driven as the user does: navigator clicks, typing, leaving boxes, lists.
#include "forms/binding.h"
#include "forms/navigator.h"

#include "data/dataset.h"
#include "formfixture.h"
#include "support/builders.h"
#include "support/fakes.h"
#include "support/testdb.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace brasalis;
using namespace brasalis::data;
using namespace brasalis::test;
using forms::DbNavigator;
using forms::FieldEdit;
using forms::FieldLookup;

namespace {

// Options for a view over ent_carvao keyed by NRO_ENTRADA, limited to rows whose Fato is "EF" and
// with keyset set; the entries that insertEntry creates in these tests use "EF", so they fall
// inside this filter.
DatasetOptions entries() {
    DatasetOptions o = view("ent_carvao", {"NRO_ENTRADA"});
    o.filterColumn = "Fato";
    o.filterValue = "EF";
    o.keyset = true;
    return o;
}

// Goes through the buttons in enum order from First to Refresh and keeps the object names of the
// enabled ones. Every expected list in these tests must therefore be written in that order,
// because QStringList comparison depends on order.
QStringList enabledButtons(const DbNavigator& nav) {
    QStringList names;
    for (int b = DbNavigator::First; b <= DbNavigator::Refresh; ++b)
        if (nav.button(DbNavigator::Button(b))->isEnabled())
            names << nav.button(DbNavigator::Button(b))->objectName();
    return names;
}

// Gives focus as a Tab would, then processes pending events. This lets whatever a binding does on
// entering or leaving a box finish before the test checks the widgets or the dataset.
void focusOn(QWidget* widget) {
    widget->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
}

// Each test runs against one backend named by the test parameter, with the tables created and
// empty. FakeDialogs records every message shown and answers questions from the `answers` queue.
class DbWidgetsTest : public ::testing::TestWithParam<std::string> {
  protected:
    TestDatabase t{GetParam(), Setup::TablesOnly};
    FakeDialogs dialogs;
    QSqlDatabase db() const { return t.db(); }
};

TEST_P(DbWidgetsTest, NavigatorButtonsCarryTheHintsAndFollowTheTableObject) {
    insertRow(db(), "classe", {{"DES_CLASSE", "FINO"}});
    insertRow(db(), "classe", {{"DES_CLASSE", "GROSSO"}});
    Dataset classes(db(), view("classe", {"DES_CLASSE"}));
    DbNavigator nav(dialogs);
    const QStringList hints{"Primeiro ", "Anterior", "Proximo ",           "Ultimo ",           "Inserir ",
                            "Excluir ",  "Alterar ", "Confirmar operação", "Cancelar operação", "Atualizar "};
    // The hint names the button's key, so a clerk finds it without the mouse.
    for (int b = DbNavigator::First; b <= DbNavigator::Refresh; ++b)
        EXPECT_EQ(nav.button(DbNavigator::Button(b))->toolTip(),
                  hints[b].trimmed() + " (" +
                      DbNavigator::key(DbNavigator::Button(b)).toString(QKeySequence::NativeText) + ")");

    // Until the dataset opens, every button stays disabled.
    nav.setDataset(&classes);
    EXPECT_EQ(enabledButtons(nav), QStringList());
    // Each step is followed by the buttons expected to be enabled. After open, the current row is
    // FINO, the first by DES_CLASSE, so First and Prior are off. After Last (GROSSO), Next and
    // Last are off. setValue starts editing, which turns Post and Cancel on and Edit off. Closing
    // turns every button off.
    const struct {
        std::function<void()> step;
        QStringList enabled;
    } steps[] = {
        {[&] { classes.open(); }, {"Next", "Last", "Insert", "Delete", "Edit", "Refresh"}},
        {[&] { nav.click(DbNavigator::Last); }, {"First", "Prior", "Insert", "Delete", "Edit", "Refresh"}},
        {[&] { classes.setValue("Vlr_taxa", 2.5); },
         {"First", "Prior", "Insert", "Delete", "Post", "Cancel", "Refresh"}},
        {[&] { nav.click(DbNavigator::Post); },
         {"First", "Prior", "Next", "Last", "Insert", "Delete", "Edit", "Refresh"}},
        {[&] { nav.click(DbNavigator::First); }, {"Next", "Last", "Insert", "Delete", "Edit", "Refresh"}},
        {[&] { nav.click(DbNavigator::Edit); },
         {"Next", "Last", "Insert", "Delete", "Post", "Cancel", "Refresh"}},
        {[&] { nav.click(DbNavigator::Insert); },
         {"First", "Prior", "Next", "Last", "Insert", "Delete", "Post", "Cancel", "Refresh"}},
        {[&] { classes.close(); }, {}},
    };
    for (const auto& s : steps) {
        s.step();
        EXPECT_EQ(enabledButtons(nav), s.enabled);
    }
    // The 2.5 set while GROSSO was current, and then posted, is what reached the database.
    EXPECT_EQ(scalar(db(), "SELECT Vlr_taxa FROM classe WHERE DES_CLASSE = ?", {"GROSSO"}).toDouble(), 2.5);

    Dataset deposits(db(), view("deposito", {"DES_DEPOSITO"}));
    deposits.open();
    nav.setDataset(&deposits);
    // deposito has no rows, so only Insert and Refresh can act.
    EXPECT_EQ(enabledButtons(nav), (QStringList{"Insert", "Refresh"}));
    // The third argument of view makes this dataset read-only. With two rows and the first one
    // current, only moving forward and Refresh stay enabled.
    Dataset readOnly(db(), view("classe", {"DES_CLASSE"}, true));
    readOnly.open();
    nav.setDataset(&readOnly);
    EXPECT_EQ(enabledButtons(nav), (QStringList{"Next", "Last", "Refresh"}));
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// Refresh ends the editing of the row first: what was changed is saved, an untouched row is left, and
// rows written by others show.
TEST_P(DbWidgetsTest, RefreshSavesWhatWasChangedThenRereads) {
    insertRow(db(), "classe", {{"DES_CLASSE", "FINO"}});
    Dataset classes(db(), view("classe", {"DES_CLASSE"}));
    DbNavigator nav(dialogs);
    nav.setDataset(&classes);
    classes.open();
    // Two passes. Rate 3.0 changes FINO before Refresh. Rate -1.0 only enters Edit, and the
    // unchanged 3.0 shows that leaving an untouched row wrote nothing over it. Each pass inserts a
    // row behind the dataset's back: in sorted order it is last (FINO, GROSSO, then FINO, GROSSO,
    // MEDIO), so Last shows it only if Refresh reread the table.
    for (const double rate : {3.0, -1.0}) {
        SCOPED_TRACE(rate);
        nav.click(DbNavigator::Edit);
        if (rate >= 0) classes.setValue("Vlr_taxa", rate);
        insertRow(db(), "classe", {{"DES_CLASSE", rate >= 0 ? "GROSSO" : "MEDIO"}});
        nav.click(DbNavigator::Refresh);
        EXPECT_EQ(classes.state(), data::DatasetState::Browse);
        EXPECT_EQ(scalar(db(), "SELECT Vlr_taxa FROM classe WHERE DES_CLASSE = ?", {"FINO"}).toDouble(), 3.0);
        nav.click(DbNavigator::Last);
        EXPECT_EQ(classes.field("DES_CLASSE").asString(), rate >= 0 ? "GROSSO" : "MEDIO");
        // Returns to FINO so that the next pass's Edit works on that row.
        nav.click(DbNavigator::First);
    }
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_P(DbWidgetsTest, DeleteAsksTheStandardConfirmation) {
    insertRow(db(), "classe", {{"DES_CLASSE", "FINO"}});
    insertRow(db(), "classe", {{"DES_CLASSE", "GROSSO"}});
    Dataset classes(db(), view("classe", {"DES_CLASSE"}));
    classes.open();
    DbNavigator nav(dialogs);
    nav.setDataset(&classes);
    // First answer no, then yes. FINO is current on both clicks and survives only the refused one.
    for (const bool answer : {false, true}) {
        dialogs.clear();
        dialogs.answers.enqueue(answer);
        nav.click(DbNavigator::Delete);
        EXPECT_EQ(dialogs.messages, QList<Message>({{MessageKind::Question, "Excluir o registro?"}}));
        EXPECT_EQ(countRows(db(), "classe", "DES_CLASSE = ?", {"FINO"}), answer ? 0 : 1);
    }
    // Once FINO is deleted, GROSSO is the only row left and becomes current.
    EXPECT_EQ(classes.field("DES_CLASSE").asString(), "GROSSO");
}

TEST_P(DbWidgetsTest, RefusedActionIsReportedAndTheWindowCanStopOne) {
    Dataset classes(db(), view("classe", {"DES_CLASSE"}));
    classes.open();
    DbNavigator nav(dialogs);
    nav.setDataset(&classes);
    QSignalSpy clicked(&nav, &DbNavigator::clicked);
    // The window's hook refuses Cancel only. The Post click below fails because DES_CLASSE is
    // empty; that failure is reported as an error but still emits clicked. The stopped Cancel
    // neither acts nor emits clicked, so the dataset stays in Insert.
    nav.beforeAction = [](DbNavigator::Button b) { return b != DbNavigator::Cancel; };

    nav.click(DbNavigator::Insert);
    nav.click(DbNavigator::Post);
    nav.click(DbNavigator::Cancel);
    EXPECT_EQ(dialogs.messages,
              QList<Message>({{MessageKind::Error, "Field 'DES_CLASSE' must have a value"}}));
    EXPECT_EQ(classes.state(), DatasetState::Insert);
    // The two signals are Insert and Post; Cancel never got as far as emitting.
    ASSERT_EQ(clicked.count(), 2);
    EXPECT_EQ(clicked[1][0].value<DbNavigator::Button>(), DbNavigator::Post);

    classes.setValue("DES_CLASSE", "FINO"); // an event that abandons the post is silent
    // Throwing Abort from beforePost abandons the post without any message, and no row is written.
    classes.beforePost = [](Dataset&) { throw Abort(); };
    dialogs.clear();
    nav.click(DbNavigator::Post);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(countRows(db(), "classe"), 0);
}

// Focus stays in the box through both clicks, as the final check shows. The typed text can
// therefore reach DES_CLASSE only if Post writes the box being edited before posting.
TEST_P(DbWidgetsTest, NavigatorWritesTheBoxBeingTypedInBeforePosting) {
    Dataset classes(db(), view("classe", {"DES_CLASSE"}));
    classes.open();
    Form form;
    auto* name = form.add(new QLineEdit);
    auto* nav = form.add(new DbNavigator(dialogs));
    nav->setDataset(&classes);
    // The field name is given in lower case and still binds to DES_CLASSE. With upper case on, the
    // typed letters are stored as capitals.
    FieldEdit binding(name, classes, "des_classe", dialogs);
    binding.setUpperCase(true);
    form.activate();

    focusOn(name);
    QTest::mouseClick(nav->button(DbNavigator::Insert), Qt::LeftButton);
    QTest::keyClicks(name, "carvao fino");
    EXPECT_EQ(name->text(), "CARVAO FINO");
    // The box's length limit is taken from the bound field, 25 here.
    EXPECT_EQ(name->maxLength(), 25);
    QTest::mouseClick(nav->button(DbNavigator::Post), Qt::LeftButton);

    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(classes.state(), DatasetState::Browse);
    EXPECT_EQ(scalar(db(), "SELECT DES_CLASSE FROM classe"), QVariant("CARVAO FINO"));
    EXPECT_TRUE(name->hasFocus());
}

TEST_P(DbWidgetsTest, EditBoxShowsTheCurrentRowAndWritesWhatIsTypedOnLeaving) {
    insertRow(db(), "uf", {{"COD_UF", "MG"}, {"NOM_UF", "MINAS GERAIS"}, {"PER_ICMS", 18.0}});
    insertRow(db(), "uf", {{"COD_UF", "SP"}, {"NOM_UF", "SAO PAULO"}, {"PER_ICMS", 12.5}});
    Dataset states(db(), view("uf", {"COD_UF"}));
    states.open();
    Form form;
    auto* name = form.add(new QLineEdit);
    auto* icms = form.add(new QLineEdit);
    FieldEdit nameBinding(name, states, "NOM_UF", dialogs);
    FieldEdit icmsBinding(icms, states, "PER_ICMS", dialogs);
    QSignalSpy committed(&icmsBinding, &FieldEdit::committed);
    form.activate();

    focusOn(name);
    // Away from focus, PER_ICMS shows as "18"; in focus it shows the edit format "18,00", with a
    // comma for the decimal point and two places. A value of 12.5 shows "12,5" away from focus.
    EXPECT_EQ(icms->text(), "18"); // display mask while not focused, edit format while focused
    focusOn(icms);
    EXPECT_EQ(icms->text(), "18,00");
    focusOn(name);
    // Moving focus through the boxes alone must not start editing the row.
    EXPECT_EQ(states.state(), DatasetState::Browse) << "passing through boxes changes nothing";
    states.next();
    EXPECT_EQ(name->text(), "SAO PAULO");
    EXPECT_EQ(icms->text(), "12,5");

    focusOn(icms);
    icms->selectAll();
    QTest::keyClicks(icms, "7,25");
    // The first keystroke puts the dataset in Edit. Leaving the box writes 7.25 and emits
    // committed exactly once.
    EXPECT_EQ(states.state(), DatasetState::Edit) << "typing starts the editing";
    focusOn(name);
    EXPECT_EQ(states.field("PER_ICMS").asFloat(), 7.25);
    EXPECT_EQ(committed.count(), 1);

    focusOn(icms);
    icms->selectAll();
    // Text that does not parse is refused on leaving. The error is shown, focus goes back to the
    // box, and the field keeps 7.25. The extra processEvents lets events posted while leaving run
    // before these checks.
    QTest::keyClicks(icms, "sete");
    focusOn(name);
    QApplication::processEvents();
    EXPECT_EQ(dialogs.messages,
              QList<Message>({{MessageKind::Error, "'sete' is not a valid floating point value"}}));
    EXPECT_TRUE(icms->hasFocus()) << "a refused text keeps the focus";
    EXPECT_EQ(icms->text(), "sete");
    EXPECT_EQ(states.field("PER_ICMS").asFloat(), 7.25);

    // Escape replaces the refused text with the field's value, shown again as "7,25".
    QTest::keyClick(icms, Qt::Key_Escape);
    EXPECT_EQ(icms->text(), "7,25");
    states.post();
    EXPECT_EQ(scalar(db(), "SELECT PER_ICMS FROM uf WHERE COD_UF = ?", {"SP"}).toDouble(), 7.25);
}

TEST_P(DbWidgetsTest, MaskedDateIsStoredWithoutItsBlanks) {
    insertEntry(db(), 5, "EF", {{"DAT_ENTRADA", QDateTime(QDate(2026, 5, 4), QTime(10, 30))}});
    Dataset entry(db(), entries());
    entry.open();
    Form form;
    auto* date = form.add(new QLineEdit);
    auto* other = form.add(new QLineEdit);
    auto* cep = form.add(new QLineEdit);
    FieldEdit binding(date, entry, "DAT_ENTRADA", dialogs);
    FieldEdit cepBinding(cep, entry, "END_CEP_MOTORISTA", dialogs);
    form.activate();

    focusOn(date);
    // The box shows only the date part, as day/month/year.
    EXPECT_EQ(date->text(), "04/05/2026");
    focusOn(other);
    // Leaving the box without typing must not drop the 10:30 time.
    EXPECT_EQ(entry.field("DAT_ENTRADA").asDateTime(), QDateTime(QDate(2026, 5, 4), QTime(10, 30)))
        << "an untouched date keeps its time";

    // "01062026" fills the mask as 01/06/2026 and is stored at midnight. Leaving only the mask's
    // blanks stores null.
    const struct {
        QString typed;
        QVariant stored;
    } cases[] = {
        {"01062026", QDateTime(QDate(2026, 6, 1), QTime(0, 0))},
        {"", QVariant()}, // the blanks of the mask left alone: the editing does not finish by itself
    };
    for (const auto& c : cases) {
        focusOn(date);
        // Select-all then Backspace empties the box before each case is typed.
        date->selectAll();
        QTest::keyClick(date, Qt::Key_Backspace);
        QTest::keyClicks(date, c.typed);
        focusOn(other);
        EXPECT_EQ(entry.value("DAT_ENTRADA"), c.stored) << c.typed.toStdString();
    }

    // A mask that does not keep its literals stores the digits only and shows them in place again.
    focusOn(cep);
    // The CEP mask keeps no literals, so the eight digits are stored as they are and shown again
    // with the hyphen.
    QTest::keyClicks(cep, "35900123");
    focusOn(other);
    EXPECT_EQ(entry.value("END_CEP_MOTORISTA"), QVariant("35900123"));
    EXPECT_EQ(cep->text(), "35900-123");
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_P(DbWidgetsTest, LookupListOffersTheListRowsAndWritesTheChoice) {
    insertState(db(), "AC");
    insertState(db(), "MG");
    insertState(db(), "SP");
    insertMunicipality(db(), "MG", "ITABIRA");
    insertMunicipality(db(), "MG", "BETIM");
    insertMunicipality(db(), "SP", "CAMPINAS");
    // UF_PLACA holds "XX", which is not among the states, to test a stored value the list lacks.
    insertEntry(db(), 5, "EF", {{"UF_MOTORISTA", "MG"}, {"NUN_MOTORISTA", "ITABIRA"}, {"UF_PLACA", "XX"}});
    Dataset states(db(), view("uf", {"COD_UF"}));
    Dataset towns(db(), view("municipio", {"COD_UF", "NOM_MUNICIPIO"}));
    // towns follows states through COD_UF, so the town box only offers municipalities of the
    // current state.
    towns.setMaster(&states, {"COD_UF"}, {"COD_UF"});
    Dataset entry(db(), entries());
    entry.open();
    Form form;
    auto* uf = form.add(new QComboBox);
    auto* town = form.add(new QComboBox);
    auto* plate = form.add(new QComboBox);
    auto* other = form.add(new QLineEdit);
    town->setEditable(true);
    FieldLookup ufBinding(uf, entry, "UF_MOTORISTA", states, "COD_UF", dialogs);
    FieldLookup townBinding(town, entry, "NUN_MOTORISTA", towns, "NOM_MUNICIPIO", dialogs);
    FieldLookup plateBinding(plate, entry, "UF_PLACA", states, "COD_UF", dialogs);
    QSignalSpy committed(&ufBinding, &FieldLookup::committed);
    form.activate();

    // With the list datasets still closed, the box holds only the stored value, which makes count
    // 1.
    EXPECT_EQ(uf->currentText(), "MG") << "a closed list still shows the stored value";
    EXPECT_EQ(uf->count(), 1) << "and offers nothing else";
    states.open();
    towns.open();
    EXPECT_EQ(uf->currentText(), "MG");
    EXPECT_EQ(uf->count(), 3);
    EXPECT_EQ(plate->currentText(), "XX") << "a stored value the list does not offer is shown all the same";
    // Moving states to MG limits towns to BETIM and ITABIRA, in key order.
    states.locate({"COD_UF"}, {"MG"});
    QStringList names;
    for (int i = 0; i < town->count(); ++i)
        names << town->itemText(i);
    EXPECT_EQ(names, (QStringList{"BETIM", "ITABIRA"}));
    EXPECT_EQ(town->currentText(), "ITABIRA");

    // Passing through the plate box without a change leaves UF_PLACA at "XX" and the entry in
    // Browse.
    focusOn(plate);
    focusOn(uf);
    EXPECT_EQ(entry.value("UF_PLACA"), QVariant("XX")) << "leaving an untouched list writes nothing";
    EXPECT_EQ(entry.state(), DatasetState::Browse);
    // Down moves from MG to the next state, SP. The choice is written at once, without leaving the
    // box, and emits committed once.
    QTest::keyClick(uf, Qt::Key_Down);
    EXPECT_EQ(entry.value("UF_MOTORISTA"), QVariant("SP"));
    EXPECT_EQ(committed.count(), 1);

    states.locate({"COD_UF"}, {"SP"});
    EXPECT_EQ(town->itemText(0), "CAMPINAS") << "the list follows its table object";
    focusOn(town);
    town->lineEdit()->selectAll();
    // The town box is editable. SANTOS is not a municipality of SP, yet it is written on leaving,
    // and it is not added to the list, which keeps only CAMPINAS.
    QTest::keyClicks(town, "SANTOS");
    focusOn(other);
    EXPECT_EQ(entry.value("NUN_MOTORISTA"), QVariant("SANTOS"));
    EXPECT_EQ(town->count(), 1) << "typed text is not added to the list";
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

} // namespace

BRASALIS_INSTANTIATE_BACKENDS(DbWidgetsTest);
