// Grids over both kinds of table object, driven as the user does: the rows shown, a click choosing the
// current row, the table object moved from elsewhere, scrolling to the end.
#include "forms/grid.h"

#include "data/datasetmodel.h"
#include "data/keysetmodel.h"
#include "formfixture.h"
#include "support/builders.h"
#include "support/fakes.h"
#include "support/testdb.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace brasalis;
using namespace brasalis::data;
using namespace brasalis::test;

namespace {

class GridTest : public ::testing::TestWithParam<std::string> {
  protected:
    TestDatabase t{GetParam(), Setup::TablesOnly};
    FakeDialogs dialogs;
    QSqlDatabase db() const { return t.db(); }
};

TEST_P(GridTest, AKeysetTableObjectIsShownAndFollowedLikeAHeldOne) {
    for (int n = 1; n <= 300; ++n)
        insertEntry(db(), n, "EF", {{"Nom_produtor", QString("P%1").arg(n)}});
    DatasetOptions o = view("ent_carvao", {"NRO_ENTRADA"});
    o.filterColumn = "Fato";
    o.filterValue = "EF";
    o.keyset = true;
    Dataset entries(db(), o);
    entries.open();
    Dataset classes(db(), view("classe", {"DES_CLASSE"}));
    classes.open();

    Form form;
    auto* grid = form.add(new forms::DbGrid(entries, dialogs), "Grid");
    auto* held = form.add(new forms::DbGrid(classes, dialogs), "Classes");
    grid->setColumns({{"NRO_ENTRADA", "Ticket"}, {"Nom_produtor"}});
    form.resize(500, 400);
    form.activate();
    ASSERT_TRUE(qobject_cast<KeysetModel*>(grid->datasetModel()));
    ASSERT_TRUE(qobject_cast<DatasetModel*>(held->datasetModel()));
    EXPECT_THROW(grid->setColumns({{"Nom_produtr"}}), DataError);

    const QAbstractItemModel* model = grid->model();
    ASSERT_EQ(model->rowCount(), 300);
    EXPECT_EQ(model->data(model->index(0, 1)).toString(), "P1");
    EXPECT_EQ(grid->currentIndex().row(), 0);

    // A click makes the row current; moving the table object moves the selection.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(model->index(4, 1)).center());
    EXPECT_EQ(entries.field("NRO_ENTRADA").asInteger(), 5);
    entries.next();
    EXPECT_EQ(grid->currentIndex().row(), 5);

    // The end, drawn as the view scrolls there.
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    QApplication::processEvents();
    const QModelIndex bottom = grid->indexAt(QPoint(5, grid->viewport()->height() - 2));
    EXPECT_EQ(bottom.row(), 299);
    EXPECT_EQ(model->data(model->index(299, 0)).toString(), "300");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(model->index(299, 1)).center());
    EXPECT_EQ(entries.field("Nom_produtor").asString(), "P300");
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

} // namespace

BRASALIS_INSTANTIATE_BACKENDS(GridTest);
