// A company reached through an ODBC data source of unixODBC (the test server behind psqlODBC):
// the database is created, the data module opens every table object and an entry is written and found.
#include "data/database.h"
#include "data/schemaddl.h"
#include "data/tdm.h"
#include "support/builders.h"
#include "support/fakes.h"
#include "support/modulefixture.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace brasalis;

// Runs only when BRASALIS_TEST_ODBC holds a data source string, so machines without the ODBC
// server skip it instead of failing.
TEST(OdbcDataSource, CompanyDatabaseWorksThroughTheDriverManager)
{
    const QString dsn = qEnvironmentVariable("BRASALIS_TEST_ODBC");
    if (dsn.isEmpty()) GTEST_SKIP() << "BRASALIS_TEST_ODBC not set";

    const data::DataSource source = data::DataSource::parse(dsn, "/tmp");
    ASSERT_EQ(source.dialect, data::Dialect::Odbc);
    QSqlDatabase db = data::openDatabase(source, "odbc-test", qEnvironmentVariable("BRASALIS_TEST_PG_USER"),
                                         qEnvironmentVariable("BRASALIS_TEST_PG_PASSWORD"));
    // Although the connection goes through the ODBC driver manager, it must report the PostgreSQL
    // dialect of the server behind it.
    EXPECT_EQ(data::dialectOf(db), data::Dialect::PostgreSQL);
    // nfe and ent_carvao are dropped first, so initDatabase rebuilds them from the current schema
    // instead of reusing tables left on the shared server by an earlier run.
    for (const char* table : {"nfe", "ent_carvao"}) data::exec(db, QString("DROP TABLE IF EXISTS %1").arg(table));
    data::initDatabase(db, data::companySchema());

    test::FakeDialogs dialogs;
    // The Dat_nf_avulsa check below expects this clock's date, which the entry gets without the
    // test setting that field.
    test::FixedClock clock(QDateTime(QDate(2026, 6, 1), QTime(9, 30)));
    {
        // The inner scope ends the data module and its datasets before db.close() runs on the
        // connection they use.
        data::TDm dm(db, {}, dialogs, clock);
        test::composeModule(dm);
        dm.openAll();
        data::Dataset& entries = dm.Ent_carvao();
        entries.insert();
        entries.setValue("NRO_ENTRADA", 4711);
        entries.setValue("Num_cota", 1.0);
        entries.setValue("Cod_uf_produtor", "MG");
        entries.setValue("Nom_munic_produtor", "Sete Lagoas");
        entries.setValue("Nom_produtor", "Produtor com acentuação");
        entries.post();

        // Going back to the first row before locate means the search for NRO_ENTRADA 4711 starts
        // from the top.
        entries.first();
        ASSERT_TRUE(entries.locate({"NRO_ENTRADA"}, {4711}));
        // The accented name read back shows the text crossed the driver manager unchanged.
        EXPECT_EQ(entries.field("Nom_produtor").asString(), "Produtor com acentuação");
        EXPECT_EQ(entries.field("Dat_nf_avulsa").asDateTime().date(), QDate(2026, 6, 1));
        // DES_CLASSE is never set above, so "EUCALIPTO" must be filled in during insert or post.
        EXPECT_EQ(entries.field("DES_CLASSE").asString(), "EUCALIPTO");
    }
    db.close();
}
