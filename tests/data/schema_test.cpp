// The company database as init-db leaves it, on every backend.
#include "data/schema.h"
#include "data/schemaddl.h"
#include "support/testdb.h"

#include <QSqlField>
#include <QSqlRecord>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace brasalis;
using namespace brasalis::data;
using brasalis::test::scalar;
using brasalis::test::Setup;
using brasalis::test::TestDatabase;

namespace {

// The parameter is a backend name. BRASALIS_INSTANTIATE_BACKENDS at the end supplies the names,
// and one test compares its parameter with "sqlite".
class SchemaTest : public ::testing::TestWithParam<std::string> {};

// A value that survives only a column of the declared type and length: a full-length text with
// accents, the largest 32-bit integer, a double that single precision would round, a time of day.
QVariant sampleValue(const ColumnDef& column) {
    switch (column.type) {
    case ColumnType::String:
    case ColumnType::Char:
        // The word is repeated and then cut to exactly the column length. For example, length 10
        // gives "AçãoAçãoAç", so a column shorter than declared, or one that mangles accents,
        // fails the round trip.
        return QString("Ação").repeated(column.length).left(column.length);
    case ColumnType::Integer:
        return 2147483647;
    case ColumnType::Float:
    case ColumnType::Money:
        // 123456789.123456 has 15 significant digits, more than single precision keeps, so a
        // narrower Float or Money column would return a different double.
        return 123456789.123456;
    case ColumnType::DateTime:
        // The nonzero seconds make a DateTime column that drops seconds fail the comparison.
        return QDateTime(QDate(2026, 10, 5), QTime(13, 45, 59));
    }
    // Reached only for a type outside the listed cases. A null variant then goes into the insert.
    return {};
}

// The names come out in table.columns order, which the insert and the SELECT rely on to pair
// values with columns.
QStringList columnNames(const TableDef& table) {
    QStringList names;
    for (const ColumnDef& c : table.columns)
        names << c.name;
    return names;
}

// For every table in the schema, the row id and each declared column must exist, and a row of
// sample values must come back equal.
TEST_P(SchemaTest, EveryDeclaredColumnExistsAndKeepsAValueOfItsType) {
    TestDatabase t(GetParam(), Setup::TablesOnly);
    for (const TableDef& table : companySchema().tables) {
        SCOPED_TRACE(table.name.toStdString());
        // PostgreSQL folds the unquoted names to lower case; Qt's catalogue look-up does not.
        const QSqlRecord record =
            t.db().record(t.dialect() == Dialect::PostgreSQL ? table.name.toLower() : table.name);
        // kRowId is checked besides the declared columns, because the SELECT below reads it as
        // column 0.
        EXPECT_TRUE(record.contains(kRowId));
        for (const ColumnDef& c : table.columns)
            EXPECT_TRUE(record.contains(c.name)) << c.name.toStdString();

        // Emptying the table first makes the single q.next() read the sample row and nothing else.
        exec(t.db(), QString("DELETE FROM %1").arg(table.name));
        QVariantList values;
        for (const ColumnDef& c : table.columns)
            values << sampleValue(c);
        insertRows(t.db(), table.name, columnNames(table), {values});

        QSqlQuery q = exec(
            t.db(), QString("SELECT %1, %2 FROM %3").arg(kRowId, columnNames(table).join(", "), table.name));
        ASSERT_TRUE(q.next());
        // The row id was not in the insert, so a non-null value shows the database filled it in.
        EXPECT_FALSE(q.value(0).isNull());
        for (int i = 0; i < table.columns.size(); ++i) {
            const ColumnDef& c = table.columns[i];
            const QVariant stored = q.value(i + 1);
            // Each value is compared in the form it can come back: dates through fromDbDateTime,
            // numbers as doubles, and text and integers as strings, so 2147483647 compares as
            // "2147483647".
            if (c.type == ColumnType::DateTime)
                EXPECT_EQ(fromDbDateTime(stored), values[i].toDateTime()) << c.name.toStdString();
            else if (c.type == ColumnType::Float || c.type == ColumnType::Money)
                EXPECT_EQ(stored.toDouble(), values[i].toDouble()) << c.name.toStdString();
            else
                EXPECT_EQ(stored.toString(), values[i].toString()) << c.name.toStdString();
        }
    }
}

// The generated CREATE statements run first, then initDatabase must find nothing to create or add.
// Any difference between the two ways of building the schema shows up in the result.
TEST_P(SchemaTest, GeneratedStatementsBuildTheSchemaThatInitExpects) {
    TestDatabase t(GetParam(), Setup::Empty);
    for (const QString& statement : createStatements(companySchema(), t.dialect()))
        exec(t.db(), statement);
    // States and municipalities are not loaded, so only schema differences can appear in the
    // result.
    const InitResult result = initDatabase(t.db(), companySchema(), {.loadStatesAndMunicipalities = false});
    EXPECT_EQ(result.createdTables, QStringList());
    EXPECT_EQ(result.addedColumns, QStringList());
    EXPECT_EQ(result.createdIndexes, QStringList());
}

// The default setup leaves a database that init has already handled. A second run must change no
// schema, load no municipalities, report the current version as previous, and leave one parametro
// row and one 3106200 row.
TEST_P(SchemaTest, InitTwiceChangesNothingTheSecondTime) {
    TestDatabase t(GetParam());
    const InitResult again = initDatabase(t.db(), companySchema());
    EXPECT_FALSE(again.changedSchema());
    EXPECT_FALSE(again.loadedMunicipalities);
    EXPECT_EQ(again.previousVersion, kSchemaVersion);
    EXPECT_EQ(scalar(t.db(), "SELECT COUNT(*) FROM parametro").toInt(), 1);
    EXPECT_EQ(scalar(t.db(), "SELECT COUNT(*) FROM municipio WHERE COD_MUNICIPIO = ?", {"3106200"}).toInt(),
              1);
}

TEST_P(SchemaTest, UpgradeAddsMissingTableAndColumnAndKeepsRows) {
    TestDatabase t(GetParam());
    // The row goes in before the column is dropped, so the test can check that it survives the
    // upgrade with Vlr_taxa back as null.
    exec(t.db(), "INSERT INTO classe (DES_CLASSE, Vlr_taxa) VALUES (?, ?)", {"NATIVO", 12.7});
    exec(t.db(), "ALTER TABLE classe DROP COLUMN Vlr_taxa");
    exec(t.db(), "DROP TABLE gca");
    // An older version is stored, so init upgrades instead of refusing. NOM_EMPRESA shows the
    // upgrade keeps parametro's other values.
    exec(t.db(), "UPDATE parametro SET VERSAO = ?, NOM_EMPRESA = ?", {"4.07.999", "SIDERURGICA TESTE"});

    const InitResult result = initDatabase(t.db(), companySchema());
    EXPECT_EQ(result.createdTables, QStringList{"gca"});
    EXPECT_EQ(result.addedColumns, QStringList{"classe.Vlr_taxa"});
    EXPECT_TRUE(result.createdIndexes.contains("gca_lote"));
    EXPECT_EQ(result.previousVersion, "4.07.999");
    EXPECT_FALSE(result.loadedMunicipalities);

    QSqlQuery q = exec(t.db(), "SELECT DES_CLASSE, Vlr_taxa FROM classe");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "NATIVO");
    EXPECT_TRUE(q.value(1).isNull());
    EXPECT_EQ(scalar(t.db(), "SELECT VERSAO FROM parametro").toString(), kSchemaVersion);
    EXPECT_EQ(scalar(t.db(), "SELECT NOM_EMPRESA FROM parametro").toString(), "SIDERURGICA TESTE");
    // The recreated gca must accept a row in its Lote and Estado columns.
    exec(t.db(), "INSERT INTO gca (Lote, Estado) VALUES (?, ?)", {1, "MG"});
}

// A database of this version is not written at all; an older one is marked with ours; a newer one, in
// any form, and one whose version cannot be read are refused with nothing changed.
TEST_P(SchemaTest, VersionDecidesWhatInitDoes) {
    // after is the version init leaves behind. 4.07.999 and 4.08.030 both end at 4.08.030.
    // 10.00.000 is refused although it sorts before 4.08.030 as text, so the parts are compared as
    // numbers, and 4.08.031 shows that a single step newer is refused. gca is dropped in each
    // case, so its return shows whether init changed anything.
    const struct {
        const char* stored;
        const char* after; // nullptr: refused
    } cases[] = {
        {"4.08.030", "4.08.030"}, {"4.07.999", "4.08.030"}, {"", "4.08.030"},      {"4.09.000", nullptr},
        {"10.00.000", nullptr},   {"4.08.031", nullptr},    {"versão 5", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // A fresh database for each case, so a refusal or upgrade in one case cannot affect the
        // next.
        TestDatabase t(GetParam());
        exec(t.db(), "DROP TABLE gca");
        exec(t.db(), "UPDATE parametro SET VERSAO = ?", {QString(c.stored)});
        // A refused case must throw DataError and leave both the stored VERSAO and the missing gca
        // untouched.
        if (!c.after) {
            EXPECT_THROW(initDatabase(t.db(), companySchema()), DataError);
            EXPECT_EQ(scalar(t.db(), "SELECT VERSAO FROM parametro").toString(), c.stored);
            EXPECT_FALSE(t.db().tables().contains("gca")) << "nothing is changed";
            continue;
        }
        initDatabase(t.db(), companySchema());
        EXPECT_EQ(scalar(t.db(), "SELECT VERSAO FROM parametro").toString(), c.after);
        EXPECT_TRUE(t.db().tables().contains("gca"));
    }
}

// Another program writing does not make init fail: it waits for the lock, and a database that is up
// to date is not written.
TEST_P(SchemaTest, InitWaitsForAnotherWriterAndLeavesAnUpToDateDatabaseAlone) {
    // Only SQLite runs this test, because the wait below is on SQLite's file lock.
    if (GetParam() != "sqlite") GTEST_SKIP() << "the lock wait is SQLite's";
    TestDatabase t(GetParam());
    const QString path = t.dataSource().path;
    QSqlDatabase watcher = t.openConnection();
    const QVariant before = scalar(watcher, "PRAGMA data_version");

    std::atomic<bool> locked = false;
    std::thread writer([&] {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "schema-writer");
            db.setDatabaseName(path);
            db.open();
            QSqlQuery q(db);
            // BEGIN IMMEDIATE takes the write lock at once and holds it for 800 ms. The rollback
            // means the writer itself commits nothing.
            q.exec("BEGIN IMMEDIATE");
            q.exec("UPDATE deposito SET DES_DEPOSITO = DES_DEPOSITO");
            locked = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            q.exec("ROLLBACK");
            db.close();
        }
        QSqlDatabase::removeDatabase("schema-writer");
    });
    // init starts only after the writer holds the lock, so it has to wait out the 800 ms instead
    // of failing at once.
    while (!locked)
        std::this_thread::yield();
    EXPECT_NO_THROW(initDatabase(t.db(), companySchema()));
    writer.join();
    EXPECT_EQ(scalar(watcher, "PRAGMA data_version"), before) << "nothing was written";
}

// Two init-db runs at once on a new database load the states and the parametro row once: the second
// waits for the first and finds them there.
TEST_P(SchemaTest, ConcurrentInitsLoadTheReferenceRowsOnce) {
    TestDatabase t(GetParam(), Setup::Empty);
    std::atomic<int> ready = 0;
    // Each thread appends only to its own list, so the two lists need no lock.
    QStringList failures[2];
    auto run = [&](int n) {
        const QString name = QString("schema-init-%1").arg(n);
        {
            QSqlDatabase db;
            // An open failure is recorded, and the thread still counts itself ready so that the
            // other thread is not left spinning.
            try {
                db = openDatabase(t.dataSource(), name, t.user(), t.password());
            } catch (const DataError& e) {
                failures[n] << e.message();
            }
            ++ready;
            // Neither thread starts initDatabase until both connections are open, so the two runs
            // overlap.
            while (ready < 2)
                std::this_thread::yield();
            try {
                if (db.isOpen()) initDatabase(db, companySchema());
            } catch (const DataError& e) {
                failures[n] << e.message();
            }
        }
        QSqlDatabase::removeDatabase(name);
    };
    std::thread first(run, 0), second(run, 1);
    first.join();
    second.join();
    EXPECT_EQ(failures[0] + failures[1], QStringList());
    // 27 uf rows, one parametro row and one Belo Horizonte row show that the reference rows were
    // loaded only once.
    EXPECT_EQ(scalar(t.db(), "SELECT COUNT(*) FROM uf").toInt(), 27);
    EXPECT_EQ(scalar(t.db(), "SELECT COUNT(*) FROM parametro").toInt(), 1);
    EXPECT_EQ(scalar(t.db(), "SELECT COUNT(*) FROM municipio WHERE COD_MUNICIPIO = ?", {"3106200"}).toInt(),
              1);
}

// A table made elsewhere, without our row id, gets one and keeps its rows.
TEST_P(SchemaTest, UpgradeGivesRowIdsToATableWithoutThem) {
    TestDatabase t(GetParam(), Setup::Empty);
    // The table has only DES_DEPOSITO and no id column.
    exec(t.db(), "CREATE TABLE deposito (DES_DEPOSITO VARCHAR(40))");
    exec(t.db(), "INSERT INTO deposito (DES_DEPOSITO) VALUES (?), (?)", {"GERAL", "PATIO 01"});

    // After init, the two old rows and a new row inserted without an id must all carry distinct
    // non-null ids. ORDER BY name gives GERAL, PATIO 01, SILO 01.
    initDatabase(t.db(), companySchema(), {.loadStatesAndMunicipalities = false});
    exec(t.db(), "INSERT INTO deposito (DES_DEPOSITO) VALUES (?)", {"SILO 01"});
    QSqlQuery q = exec(t.db(), "SELECT id, DES_DEPOSITO FROM deposito ORDER BY DES_DEPOSITO");
    QSet<qlonglong> ids;
    QStringList names;
    while (q.next()) {
        EXPECT_FALSE(q.value(0).isNull());
        ids.insert(q.value(0).toLongLong());
        names << q.value(1).toString();
    }
    EXPECT_EQ(names, (QStringList{"GERAL", "PATIO 01", "SILO 01"}));
    EXPECT_EQ(ids.size(), 3);
}

TEST_P(SchemaTest, NewDatabaseGetsStatesAndMunicipalitiesWithOfficialCodes) {
    TestDatabase t(GetParam());
    EXPECT_EQ(scalar(t.db(), "SELECT NOM_UF FROM uf WHERE COD_UF = ?", {"MG"}).toString(), "Minas Gerais");
    EXPECT_EQ(scalar(t.db(), "SELECT NOM_UF FROM uf WHERE COD_UF = ?", {"RN"}).toString(),
              "Rio Grande do Norte");
    // The load leaves PER_ICMS null.
    EXPECT_TRUE(scalar(t.db(), "SELECT PER_ICMS FROM uf WHERE COD_UF = ?", {"MG"}).isNull());
    const struct {
        const char* uf;
        const char* name;
        const char* code;
    } towns[] = {
        {"MG", "Belo Horizonte", "3106200"},
        {"SP", "São Paulo", "3550308"},
        {"RO", "Alta Floresta D'Oeste", "1100015"},
        {"MG", "Turmalina", "3169703"},
        {"SP", "Turmalina", "3555307"},
        {"DF", "Brasília", "5300108"},
    };
    for (const auto& town : towns)
        EXPECT_EQ(scalar(t.db(), "SELECT COD_MUNICIPIO FROM municipio WHERE COD_UF = ? AND NOM_MUNICIPIO = ?",
                         {town.uf, QString::fromUtf8(town.name)})
                      .toString(),
                  town.code)
            << town.name;
}

// An existing uf row makes init skip the load. MG keeps its capitalised name, no other state is
// added, and municipio stays empty.
TEST_P(SchemaTest, ExistingStatesAreKeptAndNothingIsLoaded) {
    TestDatabase t(GetParam(), Setup::TablesOnly);
    exec(t.db(), "INSERT INTO uf (COD_UF, NOM_UF, PER_ICMS) VALUES (?, ?, ?)", {"MG", "MINAS GERAIS", 18.0});

    const InitResult result = initDatabase(t.db(), companySchema());
    EXPECT_FALSE(result.loadedMunicipalities);
    EXPECT_EQ(scalar(t.db(), "SELECT COUNT(*) FROM uf").toInt(), 1);
    EXPECT_EQ(scalar(t.db(), "SELECT NOM_UF FROM uf").toString(), "MINAS GERAIS");
    EXPECT_EQ(scalar(t.db(), "SELECT COUNT(*) FROM municipio").toInt(), 0);
}

// One key case: the insert statement, a first row, rows that must then be refused, and rows that
// must then be accepted.
struct KeyCase {
    const char* name;
    const char* insert;
    QVariantList first;
    QList<QVariantList> refused;
    QList<QVariantList> accepted;
};

// The refused rows include exact duplicates and rows with a null key part. For invoices, an empty
// series and a null series count as the same, so 600 with "" clashes with 600 with null even under
// another entry and kind.
TEST_P(SchemaTest, KeysTheWindowsRelyOnRefuseDuplicatesAndEmptyParts) {
    TestDatabase t(GetParam(), Setup::TablesOnly);
    const QVariant null;
    const KeyCase cases[] = {
        {"entry number within its movement kind",
         "INSERT INTO ent_carvao (NRO_ENTRADA, Fato) VALUES (?, ?)",
         {10, "EF"},
         {{10, "EF"}, {null, "EF"}, {11, null}},
         {{10, "SC"}, {11, "EF"}}},
        {"invoice number within its series, whatever the entry or kind",
         "INSERT INTO nfe (Nro_entrada, Fato, Nro_nfe, Serie) VALUES (?, ?, ?, ?)",
         {1, "EF", 500, "1"},
         {{2, "SC", 500, "1"}, {1, "EF", 500, "1"}},
         {{3, "EF", 500, "2"}, {4, "EF", 501, "1"}}},
        {"invoice number without a series",
         "INSERT INTO nfe (Nro_entrada, Fato, Nro_nfe, Serie) VALUES (?, ?, ?, ?)",
         {1, "EF", 600, null},
         {{2, "EF", 600, null}, {3, "SC", 600, ""}},
         {{4, "EF", 601, null}}},
        {"guide number within its state",
         "INSERT INTO guia (COD_UF, NRO_GUIA) VALUES (?, ?)",
         {"MG", 700001},
         {{"MG", 700001}, {null, 700002}, {"MG", null}},
         {{"BA", 700001}, {"MG", 700002}}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one database, and each uses its own numbers, so the rows accepted by
        // earlier cases do not meet later ones.
        exec(t.db(), c.insert, c.first);
        for (const QVariantList& values : c.refused)
            EXPECT_THROW(exec(t.db(), c.insert, values), DataError);
        for (const QVariantList& values : c.accepted)
            EXPECT_NO_THROW(exec(t.db(), c.insert, values));
    }
}

TEST_P(SchemaTest, DatesRoundTripAndAPeriodTakesWholeDays) {
    TestDatabase t(GetParam(), Setup::TablesOnly);
    const QDate day(2026, 10, 5);
    // Entries 1 and 5 fall one second before and exactly at the midnights around the day; entries
    // 2 and 4 are its first and last seconds.
    const QList<std::pair<int, QDateTime>> entries{
        {1, day.addDays(-1).endOfDay().addMSecs(-999)}, // 04/10 23:59:59
        {2, day.startOfDay()},
        {3, QDateTime(day, QTime(14, 30, 15))},
        {4, QDateTime(day, QTime(23, 59, 59))},
        {5, day.addDays(1).startOfDay()},
    };
    for (const auto& [number, when] : entries)
        exec(t.db(), "INSERT INTO ent_carvao (NRO_ENTRADA, Fato, DAT_ENTRADA) VALUES (?, 'EF', ?)",
             {number, when});
    // Entry 6 has no date. BETWEEN skips a null, and fromDbDateTime makes it an invalid QDateTime.
    exec(t.db(), "INSERT INTO ent_carvao (NRO_ENTRADA, Fato) VALUES (6, 'EF')");

    // The upper bound is 23:59:59 of the day, so 14:30:15 and 23:59:59 fall inside and the next
    // midnight does not. found is 2, 3, 4 in date order.
    QSqlQuery q = exec(t.db(),
                       "SELECT NRO_ENTRADA, DAT_ENTRADA FROM ent_carvao WHERE DAT_ENTRADA BETWEEN ? AND ? "
                       "ORDER BY DAT_ENTRADA",
                       {day.startOfDay(), QDateTime(day, QTime(23, 59, 59))});
    QList<int> found;
    while (q.next()) {
        found << q.value(0).toInt();
        // entries is indexed by number minus one, so each found row's date must return exactly as
        // it was inserted.
        EXPECT_EQ(fromDbDateTime(q.value(1)), entries[q.value(0).toInt() - 1].second);
    }
    EXPECT_EQ(found, (QList<int>{2, 3, 4}));
    EXPECT_FALSE(
        fromDbDateTime(scalar(t.db(), "SELECT DAT_ENTRADA FROM ent_carvao WHERE NRO_ENTRADA = 6")).isValid());
}

// What a number box takes as it is typed: as many significant digits as its column keeps exactly, and
// the largest of them round-trips on every backend.
TEST_P(SchemaTest, NumberTextFitsWhatItsColumnHolds) {
    ColumnDef weight{.name = "QTD_KG_BRUTO", .type = ColumnType::Float};
    ColumnDef count{.name = "NRO_ENTRADA", .type = ColumnType::Integer};
    ColumnDef name{.name = "NOM_MOTORISTA", .type = ColumnType::String, .length = 40};
    // A Float column takes 15 significant digits: 15 fit and 16 do not. Dots are thousands
    // separators and the comma is the decimal mark, so "-123.456.789.012.345" counts 15. 1e14 has
    // 15 digits and 1e15 has 16. Integer follows the 32-bit range, and a String column takes any
    // digits.
    struct Case {
        const ColumnDef& column;
        QString text;
        bool fits;
    } cases[] = {
        {weight, "123456789012345", true},
        {weight, "1234567890123456", false},
        {weight, "12345678901234567890", false},
        {weight, "-123.456.789.012.345", true},
        {weight, "000000123456789012345", true}, // leading zeros hold nothing
        {weight, "12345678901234,5", true},
        {weight, "123456789012345,5", false},
        {weight, "1,50000000000000000", true}, // nor trailing decimal ones
        {weight, "0,000000000000001234", true},
        {weight, "1e14", true},
        {weight, "1e15", false},
        {weight, "1e", true}, // on its way to a number
        {weight, ",", true},
        {count, "2147483647", true},
        {count, "2147483648", false},
        {count, "-2147483648", true},
        {count, "-2147483649", false},
        {count, "99999999999", false},
        {name, "12345678901234567890", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(numberTextFits(c.column, c.text), c.fits) << c.text.toStdString();

    TestDatabase t(GetParam(), Setup::TablesOnly);
    // The largest 15-digit value goes in with the largest 32-bit integer, and both must read back
    // equal on every backend.
    const double largest = 999999999999999.0;
    insertRows(t.db(), "ent_carvao", {"NRO_ENTRADA", "Fato", "QTD_KG_BRUTO"}, {{2147483647, "EF", largest}});
    EXPECT_EQ(scalar(t.db(), "SELECT QTD_KG_BRUTO FROM ent_carvao").toDouble(), largest);
    EXPECT_EQ(scalar(t.db(), "SELECT NRO_ENTRADA FROM ent_carvao").toInt(), 2147483647);
}

// Runs every TEST_P of SchemaTest once for each backend the macro lists.
BRASALIS_INSTANTIATE_BACKENDS(SchemaTest);

} // namespace
