// The grid model over a keyset table object on real databases: a window of rows read around the ones
// shown, by key when scrolling and by position on a jump, with conditions, look-ups and the current row.
#include "data/keysetmodel.h"

#include "support/builders.h"
#include "support/testdb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace brasalis;
using namespace brasalis::data;
using namespace brasalis::test;

namespace {

// More rows than the model holds, so that scrolling drops and rereads rows.
constexpr int kEntries = 1300;

// Ticket of the entry at position `row` (0-based) of the movement kind EF: gaps between the keys.
int ticketAt(int row) {
    return 3 * (row + 1);
}

class KeysetModelTest : public ::testing::TestWithParam<std::string> {
  protected:
    KeysetModelTest() {
        // EF entries 3, 6, ..., 3 * kEntries, and a few exits with the same tickets that must not show.
        exec("INSERT INTO ent_carvao (NRO_ENTRADA, Fato, Nom_produtor, QTD_M3) "
             "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < ?) "
             "SELECT 3 * x, 'EF', 'P' || x, x / 4.0 FROM n",
             {kEntries});
        exec("INSERT INTO ent_carvao (NRO_ENTRADA, Fato) "
             "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 40) "
             "SELECT 3 * x, 'SC' FROM n",
             {});
        entries = std::make_unique<Dataset>(t.db(), entryView(true));
        // A look-up computed from the row it sees as current.
        entries->addLookupField("Rotulo", 20, [](Dataset& ds) {
            return QString("%1/%2")
                .arg(ds.field("NRO_ENTRADA").asInteger())
                .arg(ds.field("Nom_produtor").asString());
        });
        entries->open();
    }

    void exec(const QString& sql, const QVariantList& values) {
        QSqlQuery q(t.db());
        ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }

    // The ticket shown at a model row, as a view asks for it.
    static int shownTicket(const KeysetModel& model, int row) {
        return model.data(model.index(row, 0)).toString().toInt();
    }

    TestDatabase t{GetParam(), Setup::TablesOnly};
    std::unique_ptr<Dataset> entries;
};

TEST_P(KeysetModelTest, ScrollingToTheEndAndBackShowsEveryRowOnceInKeyOrder) {
    KeysetModel model(*entries);
    model.setColumns({"NRO_ENTRADA", "QTD_M3"});
    ASSERT_EQ(model.rowCount(), kEntries);
    // A page of 30 rows at a time, each painted from the top, as a view scrolls.
    constexpr int page = 30;
    QList<int> down, up;
    for (int top = 0; top < kEntries; top += page) {
        for (int row = top; row < qMin(top + page, kEntries); ++row)
            down << shownTicket(model, row);
        EXPECT_LE(model.heldRows(), KeysetModel::kHeldRows) << "at row " << top;
    }
    for (int top = kEntries - page; top > -page; top -= page) {
        QList<int> shown;
        for (int row = qMax(top, 0); row < top + page; ++row)
            shown << shownTicket(model, row);
        up = shown + up;
        EXPECT_LE(model.heldRows(), KeysetModel::kHeldRows) << "at row " << top;
    }
    QList<int> expected;
    for (int row = 0; row < kEntries; ++row)
        expected << ticketAt(row);
    EXPECT_EQ(down, expected);
    EXPECT_EQ(up, expected);
    // Beyond the last row there is nothing; values go through the display masks.
    EXPECT_FALSE(model.data(model.index(kEntries, 0)).isValid());
    EXPECT_EQ(model.data(model.index(9, 1)).toString(), "2,50");
}

TEST_P(KeysetModelTest, AJumpLandsOnTheRowAtThatPosition) {
    KeysetModel model(*entries);
    model.setColumns({"NRO_ENTRADA"});
    // Far jumps (a scroll-bar drag), then moves near the rows held, which step by key from an edge.
    for (int row : {1000, 0, kEntries - 1, 640, 700, 400, 1299, 1, 1100, 1050}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(shownTicket(model, row), ticketAt(row));
        if (row > 0) {
            EXPECT_EQ(shownTicket(model, row - 1), ticketAt(row - 1));
        }
        if (row + 1 < kEntries) {
            EXPECT_EQ(shownTicket(model, row + 1), ticketAt(row + 1));
        }
        const DatasetRow* shown = model.rowAt(row);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->id, scalar(t.db(), "SELECT id FROM ent_carvao WHERE NRO_ENTRADA = ? AND Fato = 'EF'",
                                    {ticketAt(row)})
                                 .toLongLong());
    }
}

TEST_P(KeysetModelTest, ConditionsChangeTheRowsOnRefresh) {
    KeysetModel model(*entries);
    model.setColumns({"NRO_ENTRADA"});
    EXPECT_EQ(shownTicket(model, 500), ticketAt(500));
    entries->setConditions({{"NRO_ENTRADA", ">", 3 * 1000}, {"Nom_produtor", "<>", "P1100"}});
    entries->refresh();
    ASSERT_EQ(model.rowCount(), kEntries - 1000 - 1);
    EXPECT_EQ(shownTicket(model, 0), ticketAt(1000));
    EXPECT_EQ(shownTicket(model, 98), ticketAt(1098));
    EXPECT_EQ(shownTicket(model, 99), ticketAt(1100)); // P1100 is ticket 3300, left out
    EXPECT_EQ(shownTicket(model, model.rowCount() - 1), ticketAt(kEntries - 1));

    entries->setConditions({});
    entries->refresh();
    EXPECT_EQ(model.rowCount(), kEntries);
    EXPECT_EQ(shownTicket(model, 500), ticketAt(500));
}

TEST_P(KeysetModelTest, LookUpColumnsShowForEveryRowNotOnlyTheCurrentOne) {
    KeysetModel model(*entries);
    model.setColumns({"Rotulo", "NRO_ENTRADA"});
    entries->first();
    for (int row : {0, 1, 2, 900, 901, 5}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(model.data(model.index(row, 0)).toString(),
                  QString("%1/P%2").arg(ticketAt(row)).arg(row + 1));
    }
    // Computing them leaves the table object where it was.
    EXPECT_EQ(entries->field("NRO_ENTRADA").asInteger(), ticketAt(0));
    EXPECT_EQ(model.currentRow(), 0);
}

TEST_P(KeysetModelTest, ColumnsAreChosenByNameAndAnUnknownNameIsRefused) {
    KeysetModel model(*entries);
    EXPECT_EQ(model.columnCount(), entries->fields().size());
    model.setColumns({"nro_entrada", "rotulo"}, {"Ticket"});
    EXPECT_EQ(model.columns(), QStringList({"nro_entrada", "rotulo"}));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Ticket");
    EXPECT_EQ(model.data(model.index(3, 0)).toString(), QString::number(ticketAt(3)));
    for (const char* wrong : {"NRO_ENTRDA", "Rotul", ""}) {
        SCOPED_TRACE(wrong);
        EXPECT_THROW(model.setColumns({"NRO_ENTRADA", wrong}), DataError);
        EXPECT_EQ(model.columns(), QStringList({"nro_entrada", "rotulo"}));
    }
}

TEST_P(KeysetModelTest, FollowsTheCurrentRowBothWays) {
    KeysetModel model(*entries);
    model.setColumns({"NRO_ENTRADA"});
    QList<int> reported;
    QObject::connect(&model, &GridModel::currentRowChanged, [&](int row) { reported << row; });
    EXPECT_EQ(shownTicket(model, 700), ticketAt(700));

    model.setCurrentRow(700);
    EXPECT_EQ(entries->field("NRO_ENTRADA").asInteger(), ticketAt(700));
    EXPECT_EQ(model.currentRow(), 700);
    entries->next();
    EXPECT_EQ(model.currentRow(), 701);
    entries->prior();
    entries->prior();
    EXPECT_EQ(model.currentRow(), 699);
    EXPECT_EQ(reported.last(), 699);
    EXPECT_TRUE(reported.contains(701));

    // The current row shows what is being typed in it.
    entries->setValue("Nom_produtor", "NOVO");
    model.setColumns({"NRO_ENTRADA", "Nom_produtor", "Rotulo"});
    EXPECT_EQ(model.data(model.index(699, 1)).toString(), "NOVO");
    EXPECT_EQ(model.data(model.index(699, 2)).toString(), QString("%1/NOVO").arg(ticketAt(699)));
    EXPECT_EQ(model.data(model.index(700, 1)).toString(), "P701");
    // Choosing another row saves it, as moving does.
    model.setCurrentRow(3);
    EXPECT_EQ(model.currentRow(), 3);
    EXPECT_EQ(scalar(t.db(), "SELECT Nom_produtor FROM ent_carvao WHERE NRO_ENTRADA = ? AND Fato = 'EF'",
                     {ticketAt(699)})
                  .toString(),
              "NOVO");
}

// A move far from the rows the grid holds (last, a locate) brings the grid to the new current row.
TEST_P(KeysetModelTest, AJumpOfTheTableObjectFarFromTheHeldRowsIsFollowed) {
    KeysetModel model(*entries);
    model.setColumns({"NRO_ENTRADA"});
    QList<int> reported;
    QObject::connect(&model, &GridModel::currentRowChanged, [&](int row) { reported << row; });
    ASSERT_EQ(shownTicket(model, 0), ticketAt(0));

    struct Case {
        const char* move;
        std::function<void()> act;
        int row;
    };
    const Case cases[] = {
        {"last", [&] { entries->last(); }, kEntries - 1},
        {"first", [&] { entries->first(); }, 0},
        {"locate", [&] { ASSERT_TRUE(entries->locate({"NRO_ENTRADA"}, {ticketAt(777)})); }, 777},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move);
        c.act();
        EXPECT_EQ(model.currentRow(), c.row);
        ASSERT_FALSE(reported.isEmpty());
        EXPECT_EQ(reported.last(), c.row);
        EXPECT_EQ(shownTicket(model, c.row), ticketAt(c.row));
        EXPECT_EQ(entries->currentPosition(), c.row);
    }
}

TEST_P(KeysetModelTest, InsertedAndRemovedRowsShowWhenTheRowsAreReset) {
    KeysetModel model(*entries);
    model.setColumns({"NRO_ENTRADA"});
    EXPECT_EQ(shownTicket(model, 10), ticketAt(10));

    // Through the table object: a ticket between rows 9 and 10.
    entries->insert();
    entries->setValue("NRO_ENTRADA", ticketAt(9) + 1);
    entries->post();
    ASSERT_EQ(model.rowCount(), kEntries + 1);
    EXPECT_EQ(shownTicket(model, 9), ticketAt(9));
    EXPECT_EQ(shownTicket(model, 10), ticketAt(9) + 1);
    EXPECT_EQ(shownTicket(model, 11), ticketAt(10));

    // Removed: the rows after it move up.
    model.setCurrentRow(5);
    entries->remove();
    ASSERT_EQ(model.rowCount(), kEntries);
    EXPECT_EQ(shownTicket(model, 4), ticketAt(4));
    EXPECT_EQ(shownTicket(model, 5), ticketAt(6));

    // Written by another program: shown after the table object rereads.
    insertEntry(t.db(), 1, "EF");
    entries->refresh();
    ASSERT_EQ(model.rowCount(), kEntries + 1);
    EXPECT_EQ(shownTicket(model, 0), 1);
    EXPECT_EQ(shownTicket(model, 1), ticketAt(0));
}

} // namespace

BRASALIS_INSTANTIATE_BACKENDS(KeysetModelTest);
