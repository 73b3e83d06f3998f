// What grids and search windows ask of a table object: conditions with bound values, pages of rows
// around the visible ones in both directions, look-up columns for any row, moving to a row by id.
#include "data/dataset.h"

#include "support/builders.h"
#include "support/printers.h"
#include "support/testdb.h"

#include <functional>
#include <gtest/gtest.h>

using namespace brasalis;
using namespace brasalis::data;
using namespace brasalis::test;

namespace {

// Midnight of the given day in March 2024, so day(6) sorts after day(5) and the date cases below
// can compare against each inserted DAT_ENTRADA.
QDateTime day(int d) {
    return QDateTime(QDate(2024, 3, d), QTime(0, 0));
}

// Each test runs on each backend, with the rows held in memory and navigated by keyset.
class DatasetPageTest : public ::testing::TestWithParam<std::tuple<std::string, bool>> {
  protected:
    // The backend is named by the first test parameter, so each backend gets its own database for
    // each test.
    TestDatabase t{std::get<0>(GetParam()), Setup::TablesOnly};
    // The second parameter goes to entryView and DatasetOptions::keyset. It also picks the
    // "_keyset" or "_held" suffix of the instance name.
    bool keyset() const { return std::get<1>(GetParam()); }
    QSqlDatabase db() const { return t.db(); }

    // Entries 1..n of the view, with exits of the same numbers that the view never shows.
    void insertTickets(int n) {
        for (int i = 1; i <= n; ++i) {
            insertEntry(db(), i, "EF");
            insertEntry(db(), i, "SC");
        }
    }

    // Finds the NRO_ENTRADA position among the dataset's columns by exact name. If no column
    // matches, column stays -1, and QList::value(-1) yields an invalid QVariant, so every ticket
    // reads as 0.
    static QList<int> tickets(const Dataset& ds, const QList<DatasetRow>& rows) {
        int column = -1;
        for (int i = 0; i < ds.columns().size(); ++i)
            if (ds.columns()[i].name == "NRO_ENTRADA") column = i;
        QList<int> result;
        for (const DatasetRow& r : rows)
            result << r.values.value(column).toInt();
        return result;
    }

    // Moves the dataset's current row to the first one and leaves it past the end, so callers that
    // need a current row must move again afterwards.
    static QList<int> walk(Dataset& ds) {
        QList<int> result;
        for (ds.first(); !ds.eof(); ds.next())
            result << ds.field("NRO_ENTRADA").asInteger();
        return result;
    }
};

TEST_P(DatasetPageTest, ConditionsRestrictTheRowsAfterTheNextRefresh) {
    struct Driver {
        int ticket;
        QVariant name;
        double m3;
        int day;
    };
    // Ticket 7 has a null name for the "nothing" cases. "A%na" and "A_b" carry the pattern
    // characters that a prefix must treat literally. "ana" and "Ângela" test case and accents.
    const Driver drivers[] = {
        {1, "Ana", 10, 1}, {2, "ana", 20, 2},   {3, "Anabela", 30, 3},  {4, "A%na", 40, 4},
        {5, "A_b", 50, 5}, {6, "Bruno", 60, 6}, {7, QVariant(), 70, 7}, {8, "Ângela", 80, 8},
    };
    for (const Driver& d : drivers) {
        insertEntry(db(), d.ticket, "EF",
                    {{"NOM_MOTORISTA", d.name}, {"QTD_M3", d.m3}, {"DAT_ENTRADA", day(d.day)}});
        insertEntry(db(), d.ticket, "SC",
                    {{"NOM_MOTORISTA", d.name}, {"QTD_M3", d.m3}, {"DAT_ENTRADA", day(d.day)}});
    }

    struct Case {
        const char* what;
        QList<Condition> conditions;
        QList<int> tickets;
    };
    // Examples: "An" keeps Ana and Anabela but not "ana". ">" 20.0 with "<=" 50 keeps 30, 40 and
    // 50, so the conditions are combined with AND. "75,5" is read with a decimal comma, so only 80
    // passes. The lower-case "nro_entrada" shows that column names match regardless of case.
    const Case cases[] = {
        {"none", {}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"prefix is case-sensitive", {{"NOM_MOTORISTA", "starts with", "An"}}, {1, 3}},
        {"prefix % is a plain character", {{"NOM_MOTORISTA", "starts with", "A%"}}, {4}},
        {"prefix _ is a plain character", {{"NOM_MOTORISTA", "starts with", "A_"}}, {5}},
        {"prefix with an accent", {{"NOM_MOTORISTA", "STARTS WITH", "Â"}}, {8}},
        {"empty prefix restricts nothing", {{"NOM_MOTORISTA", "starts with", ""}}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"equal text is not cut to the column", {{"NOM_MOTORISTA", "=", "Ana" + QString(40, 'x')}}, {}},
        {"equal to nothing", {{"NOM_MOTORISTA", "=", QVariant()}}, {7}},
        {"different from nothing", {{"NOM_MOTORISTA", "<>", ""}}, {1, 2, 3, 4, 5, 6, 8}},
        {"less than nothing", {{"QTD_M3", "<", QVariant()}}, {}},
        {"pattern", {{"NOM_MOTORISTA", "like", "B%"}}, {6}},
        {"range of numbers", {{"QTD_M3", ">", 20.0}, {"QTD_M3", "<=", 50}}, {3, 4, 5}},
        {"typed text is converted", {{"QTD_M3", ">=", "75,5"}}, {8}},
        {"dates", {{"DAT_ENTRADA", ">=", day(6)}, {"DAT_ENTRADA", "<>", day(7)}}, {6, 8}},
        {"text date", {{"DAT_ENTRADA", "<", "03/03/2024"}}, {1, 2}},
        {"key column", {{"nro_entrada", ">=", 7}}, {7, 8}},
    };
    Dataset ds(db(), entryView(keyset()));
    ds.open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one open dataset, so each setConditions replaces the previous case's
        // conditions instead of adding to them.
        ds.setConditions(c.conditions);
        EXPECT_EQ(ds.conditions().size(), c.conditions.size());
        ds.refresh();
        EXPECT_EQ(walk(ds), c.tickets);
        EXPECT_EQ(ds.recordCount(), c.tickets.size());
        // A page of 20 from the start covers all eight tickets, so paging must agree with the walk
        // and the count.
        EXPECT_EQ(tickets(ds, ds.readPage(nullptr, 20)), c.tickets);
    }

    // Set but not yet refreshed: the rows shown stay; a new open applies them.
    ds.setConditions({{"NOM_MOTORISTA", "starts with", "B"}});
    // Still 2, the count left by the last case ({7, 8}), because the new condition waits for a
    // refresh.
    EXPECT_EQ(ds.recordCount(), 2);
    ds.close();
    // Reopening applies the pending "B" prefix, leaving only Bruno, ticket 6.
    ds.open();
    EXPECT_EQ(walk(ds), QList<int>({6}));
    EXPECT_EQ(ds.field("NOM_MOTORISTA").asString(), "Bruno");
}

TEST_P(DatasetPageTest, UnknownColumnOrOperatorIsRefused) {
    struct Case {
        Condition condition;
        const char* message;
    };
    // An operator must match a known operator exactly, so text that would extend the statement is
    // refused like any unknown one. A value that cannot be converted to the column's type is
    // refused when it is set, not when it is refreshed.
    const Case cases[] = {
        {{"NOME", "=", "X"}, "Coluna desconhecida na condição: ent_carvao.NOME"},
        {{"NOM_MOTORISTA", "!=", "X"}, "Operador desconhecido na condição sobre NOM_MOTORISTA: !="},
        {{"NOM_MOTORISTA", "= ? OR 1 = 1 --", "X"},
         "Operador desconhecido na condição sobre NOM_MOTORISTA: = ? OR 1 = 1 --"},
        {{"QTD_M3", "starts with", "1"}, "O operador starts with só se aplica a colunas de texto (QTD_M3)."},
        {{"DAT_ENTRADA", "like", "2024%"}, "O operador like só se aplica a colunas de texto (DAT_ENTRADA)."},
        {{"QTD_M3", "=", "abc"}, "'abc' is not a valid floating point value"},
    };
    insertTickets(2);
    Dataset ds(db(), entryView(keyset()));
    ds.open();
    // A valid condition set first makes it visible whether a refused call dropped or replaced the
    // conditions in force.
    ds.setConditions({{"NRO_ENTRADA", "=", 2}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            ds.setConditions({c.condition});
            // FAIL() ends the test, so an accepted condition stops the remaining cases.
            FAIL() << "accepted the condition";
        } catch (const DataError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        // The conditions in force are kept.
        ds.refresh();
        EXPECT_EQ(walk(ds), QList<int>({2}));
    }
    // A value is never part of the statement.
    ds.setConditions({{"NOM_MOTORISTA", "=", "x' OR '1' = '1"}});
    // The quoted text is compared as a literal driver name, which no row has, so the result is
    // empty rather than every row.
    ds.refresh();
    EXPECT_TRUE(ds.isEmpty());
}

TEST_P(DatasetPageTest, PagesWalkTheKeyOrderBothWaysAndJump) {
    insertTickets(7);
    Dataset ds(db(), entryView(keyset()));
    ds.open();

    QList<QList<int>> forward;
    QList<DatasetRow> page = ds.readPage(nullptr, 3);
    // Each page starts after the last row of the previous one. The loop stops at the first empty
    // page: 7 tickets by 3 give {1,2,3}, {4,5,6}, {7}.
    for (; !page.isEmpty(); page = ds.readPage(&page.last(), 3))
        forward << tickets(ds, page);
    EXPECT_EQ(forward, QList<QList<int>>({{1, 2, 3}, {4, 5, 6}, {7}}));

    QList<QList<int>> backward;
    // With false and no starting row, paging starts at the last row and goes toward the first.
    page = ds.readPage(nullptr, 3, false);
    for (; !page.isEmpty(); page = ds.readPage(&page.last(), 3, false))
        backward << tickets(ds, page);
    EXPECT_EQ(backward, QList<QList<int>>({{7, 6, 5}, {4, 3, 2}, {1}}));

    struct Jump {
        qint64 offset;
        int count;
        QList<int> tickets;
    };
    // Offsets are 0-based positions: offset 2 with count 3 gives tickets 3, 4, 5. Offset 7 is past
    // the seventh row and gives nothing. Offset -1 is read as 0.
    const Jump jumps[] = {{0, 2, {1, 2}}, {2, 3, {3, 4, 5}}, {6, 3, {7}}, {7, 3, {}}, {-1, 1, {1}}};
    for (const Jump& j : jumps) {
        SCOPED_TRACE(j.offset);
        EXPECT_EQ(tickets(ds, ds.readPageAt(j.offset, j.count)), j.tickets);
    }

    // The pages honour the conditions and leave the current row where it was.
    ds.locate({"NRO_ENTRADA"}, {4});
    ds.setConditions({{"NRO_ENTRADA", "<>", 3}});
    ds.refresh();
    // The visible tickets are now 1, 2, 4, 5, 6, 7, so position 1 onwards gives 2, 4, 5.
    page = ds.readPageAt(1, 3);
    EXPECT_EQ(tickets(ds, page), QList<int>({2, 4, 5}));
    // Going backward from ticket 2, only ticket 1 remains, even though 5 were asked for.
    EXPECT_EQ(tickets(ds, ds.readPage(&page.first(), 5, false)), QList<int>({1}));
    EXPECT_EQ(ds.field("NRO_ENTRADA").asInteger(), 4);
    EXPECT_EQ(page[1].id, ds.currentId());
}

TEST_P(DatasetPageTest, PagesOfANonUniqueOrderHoldEveryRowOnce) {
    // Repeated lots make the order by LOTE alone ambiguous. The paged lists must still match the
    // walk exactly, with no row repeated or skipped at a page boundary.
    for (int lote : {2, 1, 2, 3, 2, 2, 1})
        insertRow(db(), "gca", {{"Lote", lote}});
    DatasetOptions o;
    o.table = "gca";
    // "LOTE" is given in a different case from the inserted "Lote" column.
    o.order = {"LOTE"};
    o.keyset = keyset();
    Dataset ds(db(), o);
    ds.open();

    QList<qint64> walked;
    for (ds.first(); !ds.eof(); ds.next())
        walked << ds.currentId();
    for (bool forward : {true, false}) {
        SCOPED_TRACE(forward);
        QList<qint64> paged;
        QList<DatasetRow> page = ds.readPage(nullptr, 2, forward);
        for (; !page.isEmpty(); page = ds.readPage(&page.last(), 2, forward))
            for (const DatasetRow& r : page)
                forward ? paged.append(r.id) : paged.prepend(r.id);
        EXPECT_EQ(paged, walked);
    }
}

TEST_P(DatasetPageTest, LookupsAreComputedForAnyRowAndMoveToFindsARowById) {
    insertTickets(3);
    // Only ticket 9 has a driver. Tickets 1 to 3 have a null NOM_MOTORISTA, which the look-up
    // turns into "SEM MOTORISTA".
    insertEntry(db(), 9, "EF", {{"NOM_MOTORISTA", "ZE"}});
    // The id of an exit row, which the view does not show, used below for a refused moveTo.
    const qint64 exit2 =
        scalar(db(), "SELECT id FROM ent_carvao WHERE Fato = 'SC' AND NRO_ENTRADA = 2").toLongLong();
    Dataset ds(db(), entryView(keyset()));
    // Look-up functions read the dataset's current fields. lookupValue evaluates them for a given
    // row and leaves the current row as it was.
    ds.addLookupField("Rotulo", 20, [](Dataset& d) {
        return QVariant(d.field("Fato").asString() + "-" + d.field("NRO_ENTRADA").asString());
    });
    ds.addLookupField("Motorista", 30, [](Dataset& d) {
        return QVariant(d.field("NOM_MOTORISTA").isNull() ? "SEM MOTORISTA"
                                                          : d.field("NOM_MOTORISTA").asString());
    });
    ds.open();
    EXPECT_EQ(ds.lookupNames(), QStringList({"Rotulo", "Motorista"}));

    const QList<DatasetRow> rows = ds.readPage(nullptr, 10);
    ASSERT_EQ(rows.size(), 4);
    QStringList labels, drivers;
    for (const DatasetRow& r : rows) {
        labels << ds.lookupValue(r, "Rotulo").toString();
        // The look-up name "motorista" matches "Motorista" regardless of case.
        drivers << ds.lookupValue(r, "motorista").toString();
    }
    EXPECT_EQ(labels, QStringList({"EF-1", "EF-2", "EF-3", "EF-9"}));
    EXPECT_EQ(drivers, QStringList({"SEM MOTORISTA", "SEM MOTORISTA", "SEM MOTORISTA", "ZE"}));
    EXPECT_EQ(ds.field("Rotulo").asString(), "EF-1"); // the current row is untouched
    // NOM_MOTORISTA is a real column, not a look-up, so asking for it as one throws.
    EXPECT_THROW(ds.lookupValue(rows[0], "NOM_MOTORISTA"), DataError);
    if (!keyset()) {
        // Only the held mode is checked here. Position 3 in key order is ticket 9, whose driver is
        // ZE.
        EXPECT_EQ(ds.cachedValue(3, "Motorista").toString(), "ZE");
    }

    // Moving to a row by id ends the editing of the current one; a row outside the view is refused.
    ds.setValue("NOM_MOTORISTA", "RUI");
    EXPECT_TRUE(ds.moveTo(rows[3].id));
    EXPECT_EQ(ds.currentId(), rows[3].id);
    EXPECT_EQ(ds.field("Rotulo").asString(), "EF-9");
    // Exactly one row of ticket 1 has the new name: the EF entry edited before the move, not its
    // exit.
    EXPECT_EQ(countRows(db(), "ent_carvao", "NOM_MOTORISTA = 'RUI' AND NRO_ENTRADA = 1"), 1);
    EXPECT_FALSE(ds.moveTo(exit2));
    // Id 0 matches no row and is refused, like the exit's id.
    EXPECT_FALSE(ds.moveTo(0));
    EXPECT_EQ(ds.currentId(), rows[3].id);
    ds.insert();
    // A row being inserted has no id yet, so currentId reports 0 until it is posted.
    EXPECT_EQ(ds.currentId(), 0);
    ds.cancel();
    // Cancelling the insert returns to the row that was current before it.
    EXPECT_EQ(ds.currentId(), rows[3].id);
}

TEST_P(DatasetPageTest, WritesAndRereadsTellAGridToDropItsRows) {
    insertTickets(3);
    Dataset ds(db(), entryView(keyset()));
    ds.open();
    int resets = 0;
    // Counts every rowsReset emission, so each step can be checked for at least one.
    QObject::connect(&ds, &Dataset::rowsReset, [&] { ++resets; });
    struct Step {
        const char* what;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"post", [&] { ds.setValue("NOM_MOTORISTA", "X"), ds.post(); }},
        {"insert", [&] { ds.insert(); }},
        {"post new", [&] { ds.setValue("NRO_ENTRADA", 10), ds.post(); }},
        {"remove", [&] { ds.remove(); }},
        {"refresh", [&] { ds.refresh(); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const int before = resets;
        s.run();
        // Greater, not equal: a step may emit more than one reset.
        EXPECT_GT(resets, before);
    }
}

} // namespace

// Combine produces every backend twice, once with held rows and once with keyset navigation.
INSTANTIATE_TEST_SUITE_P(Backends, DatasetPageTest,
                         ::testing::Combine(::testing::ValuesIn(availableBackends()), ::testing::Bool()),
                         [](const auto& info) {
                             return std::get<0>(info.param) + (std::get<1>(info.param) ? "_keyset" : "_held");
                         });
