// Writes of several rows through table objects as one unit: all kept on commit, none after a failure,
// and the table objects that wrote agree with the database afterwards.
#include "data/dataset.h"
#include "data/unitofwork.h"

#include "support/builders.h"
#include "support/printers.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

using namespace brasalis;
using namespace brasalis::data;
using namespace brasalis::test;

namespace {

// Invoice view over table nfe, limited to rows whose Fato is "EF" and ordered by Nro_nfe; "EF" is
// also the Fato of the entry that SetUp inserts, so the master link shows invoice 101 under entry
// 1.
DatasetOptions invoiceView() {
    DatasetOptions o;
    o.name = "NFE";
    o.table = "nfe";
    o.filterColumn = "Fato";
    o.filterValue = "EF";
    o.order = {"Nro_nfe"};
    return o;
}

// An entry window with its invoices, the entries held in memory or navigated by keyset.
class UnitOfWorkTest : public ::testing::TestWithParam<std::tuple<std::string, bool>> {
  protected:
    // The first element of the parameter tuple picks the backend and the second goes to entryView.
    // Members are built in declaration order, so t exists before db() is read to build entries and
    // invoices.
    TestDatabase t{std::get<0>(GetParam()), Setup::TablesOnly};
    QSqlDatabase db() const { return t.db(); }
    Dataset entries{db(), entryView(std::get<1>(GetParam()))};
    Dataset invoices{db(), invoiceView()};

    void SetUp() override {
        insertEntry(db(), 1, "EF");
        insertInvoice(db(), 1, "EF", 101);
        // Invoices follow the entries' current row through NRO_ENTRADA to Nro_entrada and Fato to
        // Fato; with one entry and one invoice inserted, both datasets open on entry 1 and invoice
        // 101.
        invoices.setMaster(&entries, {"NRO_ENTRADA", "Fato"}, {"Nro_entrada", "Fato"});
        entries.open();
        invoices.open();
    }

    // Reads the detail rows held for the entry that is current now, so after the entries move, the
    // list changes with them.
    QList<int> invoiceNumbers() {
        QList<int> result;
        for (int r = 0; r < invoices.cachedRowCount(); ++r)
            result << invoices.cachedValue(r, "Nro_nfe").toInt();
        return result;
    }

    // Changes entry 1, then writes entry 2 with its invoices 201 and 202; `fail` breaks off before
    // the second invoice is stored, `commit` ends the unit.
    void writeEntry(bool fail, bool commit) {
        // The unit is on the same connection as both datasets; when it leaves scope without
        // commit(), either through the throw or with commit false, the tests expect every write
        // below to be undone.
        UnitOfWork unit(db());
        // Entry 1 is updated before entry 2 is inserted, so undoing the unit must revert an update
        // as well as inserts.
        entries.setValue("NOM_MOTORISTA", "ALTERADO");
        entries.post();
        entries.insert();
        entries.setValue("NRO_ENTRADA", 2);
        entries.post();
        for (int number : {201, 202}) {
            invoices.insert();
            invoices.setValue("Nro_nfe", number);
            // The throw comes after invoice 202 is inserted into the dataset but before it is
            // posted; the first test checks that both datasets still return to Browse.
            if (fail && number == 202) throw DataError("falha no meio da gravação");
            invoices.post();
        }
        if (commit) unit.commit();
    }
};

TEST_P(UnitOfWorkTest, FailureInTheMiddleLeavesTheTableObjectsAsTheDatabase) {
    EXPECT_THROW(writeEntry(true, true), DataError);

    EXPECT_EQ(countRows(db(), "ent_carvao"), 1);
    EXPECT_EQ(countRows(db(), "nfe"), 1);
    EXPECT_EQ(entries.state(), DatasetState::Browse);
    EXPECT_EQ(invoices.state(), DatasetState::Browse);
    EXPECT_EQ(entries.recordCount(), 1);
    EXPECT_EQ(entries.field("NRO_ENTRADA").asInteger(), 1); // the entry never stored is gone
    EXPECT_TRUE(entries.field("NOM_MOTORISTA").isNull());
    EXPECT_EQ(invoiceNumbers(), QList<int>({101}));
    // With one row, next() stays on entry 1 and sets eof, which shows the unstored entry 2 is not
    // held in the dataset.
    entries.next();
    EXPECT_EQ(entries.field("NRO_ENTRADA").asInteger(), 1);
    EXPECT_TRUE(entries.eof());

    // The table objects go on writing after the failure, each write on its own.
    entries.insert();
    entries.setValue("NRO_ENTRADA", 3);
    entries.post();
    EXPECT_EQ(countRows(db(), "ent_carvao", "NRO_ENTRADA = 3"), 1);
}

TEST_P(UnitOfWorkTest, UnitLeftWithoutACommitIsRolledBack) {
    writeEntry(false, false);
    EXPECT_EQ(countRows(db(), "ent_carvao"), 1);
    EXPECT_EQ(countRows(db(), "nfe"), 1);
    EXPECT_EQ(entries.field("NRO_ENTRADA").asInteger(), 1);
    EXPECT_EQ(invoiceNumbers(), QList<int>({101}));
}

// After the commit the entries stay on entry 2, whose invoices are 201 and 202; first() returns to
// entry 1, which shows both the stored driver name and its own invoice 101.
TEST_P(UnitOfWorkTest, CommittedUnitKeepsEveryRow) {
    writeEntry(false, true);
    EXPECT_EQ(countRows(db(), "ent_carvao"), 2);
    EXPECT_EQ(countRows(db(), "ent_carvao", "NOM_MOTORISTA = 'ALTERADO'"), 1);
    EXPECT_EQ(countRows(db(), "nfe", "Nro_entrada = 2"), 2);
    EXPECT_EQ(entries.field("NRO_ENTRADA").asInteger(), 2);
    EXPECT_EQ(invoiceNumbers(), QList<int>({201, 202}));
    entries.first();
    EXPECT_EQ(entries.field("NOM_MOTORISTA").asString(), "ALTERADO");
    EXPECT_EQ(invoiceNumbers(), QList<int>({101}));
}

TEST_P(UnitOfWorkTest, InnerUnitsJoinTheOuterOne) {
    // A second connection sees only committed rows, so counts through it show what the outer unit
    // has really stored.
    QSqlDatabase other = t.openConnection();
    {
        UnitOfWork outer(db());
        {
            UnitOfWork inner(db());
            EXPECT_TRUE(inner.isNested());
            // Opening a unit while another is active on the same connection makes it nested, and
            // active() still reports the outer one.
            EXPECT_EQ(UnitOfWork::active(db()), &outer);
            entries.remove();
            inner.commit();
        }
        // Nothing is stored before the outer unit commits.
        EXPECT_EQ(countRows(other, "ent_carvao"), 1);
        {
            UnitOfWork inner(db());
            entries.insert();
            entries.setValue("NRO_ENTRADA", 5);
            entries.post();
        } // abandoned
        // Because the second inner unit was abandoned, the outer commit throws, and the whole
        // outer unit, including the committed inner removal, is rolled back.
        EXPECT_THROW(outer.commit(), DataError);
    }
    EXPECT_EQ(UnitOfWork::active(db()), nullptr);
    EXPECT_EQ(countRows(db(), "ent_carvao"), 1);
    EXPECT_EQ(countRows(db(), "nfe"), 1);
    EXPECT_EQ(entries.field("NRO_ENTRADA").asInteger(), 1);
    EXPECT_EQ(invoiceNumbers(), QList<int>({101}));

    {
        UnitOfWork outer(db());
        {
            UnitOfWork inner(db());
            entries.remove();
            inner.commit();
        }
        outer.commit();
    }
    // This time every unit commits, so the removal of entry 1 is visible to the other connection
    // and the entries dataset is left with no rows.
    EXPECT_EQ(countRows(other, "ent_carvao"), 0);
    EXPECT_TRUE(entries.isEmpty());
}

} // namespace

// Each backend runs twice, named for example "<backend>_keyset" when the bool is true and
// "<backend>_held" when it is false.
INSTANTIATE_TEST_SUITE_P(Backends, UnitOfWorkTest,
                         ::testing::Combine(::testing::ValuesIn(availableBackends()), ::testing::Bool()),
                         [](const auto& info) {
                             return std::get<0>(info.param) + (std::get<1>(info.param) ? "_keyset" : "_held");
                         });
