// The price table window driven from the keyboard: Enter starts a period, bands are saved on leaving
// the grid and reread, Escape abandons, closing cancels.
#include "forms/focusflow.h"
#include "reference/tfpreco.h"

#include "data/database.h"
#include "data/datasetmodel.h"
#include "forms/binding.h"
#include "forms/grid.h"
#include "forms/navigator.h"
#include "price_fixture.h"
#include "reference/registration.h"
#include "shell/windowregistry.h"
#include "support/builders.h"

#include <QToolButton>

using namespace brasalis;
using namespace brasalis::test;
using forms::DetailGrid;
using reference::TFPreco;

namespace {

// The seeded period starts at a time of day other than midnight, so the tests can tell when a
// stored start keeps its time and when typing the date replaces it by 00:00.
const QDateTime kPeriod(QDate(2026, 1, 10), QTime(8, 30));

// Each test starts from one seeded period holding one band, with the price window open and active;
// the helpers read back what the database holds, not what the window shows.
class TFPrecoTest : public PriceWindowTest {
  protected:
    // The fixture owns the window so it outlives each test body; it is built in SetUp only after
    // the rows exist, so the window's tables already see them.
    std::unique_ptr<TFPreco> window;

    // One period with one band, and the window open and active.
    void SetUp() override {
        insertRow(db(), "vigencia_preco", {{"DAT_INICIO_VIG", kPeriod}, {"PER_UMIDADE", 5.0}});
        // The band carries the same DAT_INICIO_VIG as the period, which is how bands(kPeriod) and
        // the grid tie it to that period.
        insertRow(db(), "preco", {{"MAX_FAIXA", 1000}, {"VLR_M3", 50.0}, {"DAT_INICIO_VIG", kPeriod}});
        window = std::make_unique<TFPreco>(openModule());
        activate(*window);
    }
    DetailGrid* grid() const { return window->findChild<DetailGrid*>("DBGrid1"); }
    QLineEdit* edit(const char* name) const { return window->findChild<QLineEdit*>(name); }
    // The key goes to whichever widget has the focus at that moment, so its effect depends on
    // where the previous steps left the focus.
    void press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
    // Returns the start of every stored period in ascending order, converted back from the
    // database value so it compares with QDateTime values, time of day included.
    QList<QDateTime> periods() const {
        QList<QDateTime> result;
        QSqlQuery q = data::exec(db(), "SELECT DAT_INICIO_VIG FROM vigencia_preco ORDER BY DAT_INICIO_VIG");
        while (q.next())
            result << data::fromDbDateTime(q.value(0));
        return result;
    }
    int bands(const QDateTime& period) const {
        // The date is turned into the backend's own value through the dialect, so the same count
        // works on each backend the tests are run against.
        return countRows(db(), "preco", "DAT_INICIO_VIG = ?", {data::toDbValue(period, t.dialect())});
    }
};

TEST_P(TFPrecoTest, ShowsItsCaptionColumnsAndGivesTheNavigatorTheFocus) {
    EXPECT_EQ(window->windowTitle(), "Tabela de Preços");
    EXPECT_EQ(titles(grid()), (QStringList{"Até  (Kg)", "Preço (m3)"}));
    // Row 0 exists because SetUp seeded one band; both the limit and the price column must be
    // right aligned.
    for (int column : {0, 1})
        EXPECT_TRUE(grid()->model()->index(0, column).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
    EXPECT_EQ(cell(grid(), 0, 0), "1000");
    // The date box shows only the day, month and year of the period, not its 08:30 time.
    EXPECT_EQ(edit("DAT_INICIO_VIG")->text(), "10/01/2026");
    EXPECT_EQ(QApplication::focusWidget(), window->findChild<forms::DbNavigator*>("DBNavigator1"));

    // Registration is checked here, after the window was built directly, so that the three class
    // names resolve to factories.
    reference::registerPriceWindows();
    for (const char* name : {"TFPreco", "TFIrenda", "TFParametro"})
        EXPECT_TRUE(shell::WindowRegistry::factory(name)) << name;
}

TEST_P(TFPrecoTest, EnterWhileTypingABandSavesItAndStartsAPeriodDatedNow) {
    focusOn(grid());
    QTest::keyClick(grid(), Qt::Key_Insert);
    // The new row's index is read from the dataset rather than assumed, because the dataset
    // decides where an inserted band goes.
    const int row = dm->Preco().currentIndex();
    typeInCell(grid(), row, 0, "2000");
    typeInCell(grid(), row, 1, "62,5");
    // Return reaches the open cell editor, which holds the price still being typed.
    press(Qt::Key_Return);

    // Two bands: the seeded one plus the new limit 2000, whose price typed as "62,5" with a
    // decimal comma is stored as 62.5.
    EXPECT_EQ(bands(kPeriod), 2);
    EXPECT_EQ(scalar(db(), "SELECT VLR_M3 FROM preco WHERE MAX_FAIXA = ?", {2000}).toDouble(), 62.5);
    // After saving the band, the period dataset is inserting a new period, the focus is on its
    // date box, and the grid is empty because the new period has no bands yet.
    EXPECT_EQ(dm->Vigencia_preco().state(), data::DatasetState::Insert);
    EXPECT_EQ(QApplication::focusWidget(), edit("DAT_INICIO_VIG"));
    EXPECT_EQ(grid()->model()->rowCount(), 0);

    // Entering the bands stores the new period, with the time of day.
    focusOn(grid());
    // Going back into the grid is what stores the new period; its start is the fixture clock's
    // current instant, time included.
    EXPECT_EQ(periods(), (QList<QDateTime>{kPeriod, clock.now()}));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.texts().join('|').toStdString();
}

TEST_P(TFPrecoTest, LeavingTheGridSavesTheBandOrKeepsTheUserThere) {
    const struct {
        const char* maxFaixa;
        const char* price;
        QList<Message> messages;
    } cases[] = {
        {"3000", "", {{MessageKind::Error, "Field 'VLR_M3' must have a value"}}},
        {"", "70", {{MessageKind::Error, "Field 'MAX_FAIXA' must have a value"}}},
        {"3000", "70", {}},
    };
    // The cases share one window: each refused case ends with Escape, leaving only the seeded
    // band, so the last case finds one band and ends with two.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.maxFaixa) + "/" + c.price);
        // Clears the messages of the previous case, which would otherwise stay in the list
        // compared below.
        dialogs.clear();
        focusOn(grid());
        QTest::keyClick(grid(), Qt::Key_Insert);
        const int row = dm->Preco().currentIndex();
        typeInCell(grid(), row, 0, c.maxFaixa);
        typeInCell(grid(), row, 1, c.price);
        // Leaving the grid for a box of the period is what saves the band being typed.
        focusOn(edit("PER_UMIDADE"));

        EXPECT_EQ(dialogs.messages, c.messages);
        EXPECT_EQ(bands(kPeriod), c.messages.isEmpty() ? 2 : 1);
        if (c.messages.isEmpty()) {
            // Reread: the stored bands of the period, none being edited.
            EXPECT_EQ(dm->Preco().state(), data::DatasetState::Browse);
            EXPECT_EQ(grid()->model()->rowCount(), 2);
            EXPECT_EQ(cell(grid(), 1, 0), "3000");
            // The new band is listed second, its price shown with two decimals and a comma.
            EXPECT_EQ(cell(grid(), 1, 1), "70,00");
            EXPECT_EQ(QApplication::focusWidget(), edit("PER_UMIDADE"));
        } else {
            EXPECT_EQ(dm->Preco().state(), data::DatasetState::Insert);
            // Checked with inside() because the focus may be on the cell editor or on the grid
            // itself.
            EXPECT_TRUE(forms::inside(QApplication::focusWidget(), grid()));
            // Escape drops the refused row, so the grid is back to the seeded band alone.
            press(Qt::Key_Escape);
            EXPECT_EQ(grid()->model()->rowCount(), 1);
        }
    }
}

TEST_P(TFPrecoTest, GridKeysAppendAndDeleteBands) {
    focusOn(grid());
    // Down on the last row appends an empty band, and Escape removes it again without storing
    // anything.
    grid()->setCurrentIndex(grid()->model()->index(0, 0));
    QTest::keyClick(grid(), Qt::Key_Down);
    EXPECT_EQ(grid()->model()->rowCount(), 2);
    QTest::keyClick(grid(), Qt::Key_Escape);
    EXPECT_EQ(grid()->model()->rowCount(), 1);

    // Answers are used in order: the first delete is declined and the band stays, and the second
    // is confirmed.
    dialogs.answers << false << true;
    QTest::keyClick(grid(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(bands(kPeriod), 1);
    QTest::keyClick(grid(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(bands(kPeriod), 0);
    EXPECT_EQ(dialogs.texts(), (QStringList{"Excluir o registro?", "Excluir o registro?"}));

    // Typing into the empty grid starts its first band.
    QTest::keyClick(grid(), Qt::Key_5);
    // A printable key in an empty grid begins an insert, so the band appears before it is stored.
    EXPECT_EQ(dm->Preco().state(), data::DatasetState::Insert);
    EXPECT_EQ(grid()->model()->rowCount(), 1);
}

TEST_P(TFPrecoTest, TypingTheStartDateReplacesTheTimeByMidnight) {
    // Passing through the box without typing keeps the time.
    focusOn(edit("DAT_INICIO_VIG"));
    // Passing through both boxes without typing leaves the period unedited, so leaving for the
    // grid stores nothing and the start keeps 08:30.
    focusOn(edit("PER_UMIDADE"));
    focusOn(grid());
    EXPECT_EQ(periods(), QList<QDateTime>{kPeriod});

    // Typed as eight digits, day then month then year, with no separators.
    typeInto(edit("DAT_INICIO_VIG"), "15022026");
    focusOn(grid());
    // The seeded period changes its start: there is still one period, now at midnight of the typed
    // day.
    EXPECT_EQ(periods(), (QList<QDateTime>{QDateTime(QDate(2026, 2, 15), QTime(0, 0))}));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.texts().join('|').toStdString();
}

TEST_P(TFPrecoTest, EscapeAbandonsThePeriodAndTheBand) {
    typeInto(edit("PER_UMIDADE"), "7");
    press(Qt::Key_Escape);
    // Escape restores the stored value, shown formatted with two decimals, and ends the edit.
    EXPECT_EQ(edit("PER_UMIDADE")->text(), "5,00");
    EXPECT_FALSE(dm->Vigencia_preco().isEditing());

    focusOn(grid());
    // Changes the price of the seeded band, row 0 of the price column.
    typeInCell(grid(), 0, 1, "99");
    press(Qt::Key_Escape);
    EXPECT_FALSE(dm->Preco().isEditing());
    // Leaving the grid after Escape stores nothing: both the price and the moisture value in the
    // database are unchanged.
    focusOn(edit("PER_UMIDADE"));
    EXPECT_EQ(scalar(db(), "SELECT VLR_M3 FROM preco").toDouble(), 50.0);
    EXPECT_EQ(scalar(db(), "SELECT PER_UMIDADE FROM vigencia_preco").toDouble(), 5.0);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.texts().join('|').toStdString();
}

TEST_P(TFPrecoTest, ClosingCancelsUnsavedChangesAndLeavesTheTablesOpen) {
    typeInto(edit("PER_UMIDADE"), "7");
    // Moving to another box of the same period does not store it, so the dataset is still editing
    // when the window closes.
    focusOn(edit("DAT_INICIO_VIG"));
    ASSERT_TRUE(dm->Vigencia_preco().isEditing());
    // Closing cancels the edit but leaves both datasets open; the stored value stays 5.
    window->close();
    EXPECT_FALSE(dm->Vigencia_preco().isEditing());
    EXPECT_TRUE(dm->Vigencia_preco().isOpen());
    EXPECT_TRUE(dm->Preco().isOpen());
    EXPECT_EQ(scalar(db(), "SELECT PER_UMIDADE FROM vigencia_preco").toDouble(), 5.0);
}

// Runs every test in this file once for each database backend parameter.
BRASALIS_INSTANTIATE_BACKENDS(TFPrecoTest);

} // namespace
