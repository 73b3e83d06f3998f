// The statements the query builder writes, as text and bound values, for each database it speaks to:
// SQLite, PostgreSQL and SQL Server reached over ODBC (the back office, whose tables have no id of ours).
#include "data/sql.h"

#include "support/printers.h"
#include "support/testdb.h"

#include <QSet>
#include <QSqlQuery>

#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace brasalis;
using namespace brasalis::data;

namespace {

// These three dialect objects are shared by every case. `check` tells the ODBC pass apart by
// comparing addresses, so the pairs it loops over must point at these very objects.
const SqlDialect sqlite(Dialect::SQLite), postgres(Dialect::PostgreSQL), odbc(Dialect::Odbc);

// Each case holds one builder call, written once and run with each dialect, plus the exact text
// expected from each database.
struct Case {
    const char* what;
    // `build` receives the dialect so a case can also call dialect helpers such as `unindexed` and
    // `startsWith`, whose text differs per database.
    std::function<Statement(const SqlDialect&)> build;
    const char* sqlite;
    const char* postgres;
    const char* odbc;
    // These are the bound values in placeholder order, shared by all three dialects. A null given
    // to `whereEqual` or compared with `NotEqual` turns into `IS NULL` or `IS NOT NULL` and binds
    // nothing, as the cases below show.
    QVariantList values;
    // For example, after the key (7, 70) the ODBC text binds 7 twice.
    std::optional<QVariantList> odbcValues = {}; // when an expanded comparison binds more
};

// Runs the case once per dialect inside traces of the case label and the dialect kind, so a
// failure names both. The text must match character for character, spacing included.
void check(const Case& c) {
    SCOPED_TRACE(c.what);
    for (const auto& [dialect, text] :
         {std::pair{&sqlite, c.sqlite}, {&postgres, c.postgres}, {&odbc, c.odbc}}) {
        // The kind is traced as a number so the failure message shows which of the three passes
        // broke.
        SCOPED_TRACE(int(dialect->kind()));
        const Statement s = c.build(*dialect);
        EXPECT_EQ(s.text, QString(text));
        // The ODBC pass takes `odbcValues` only when the case sets it; otherwise all three
        // dialects must bind the same list.
        EXPECT_EQ(s.values, dialect == &odbc && c.odbcValues ? *c.odbcValues : c.values);
    }
}

// SQLite and PostgreSQL put `LIMIT` and `OFFSET` at the end. ODBC writes `TOP n` right after
// `SELECT`, or `OFFSET ... FETCH` once an offset is given.
TEST(QueryBuilder, SelectsWithConditionsOrderKeysetAndPages) {
    // The next-page lambda captures this list by copy, so the case owns its key columns when
    // `check` calls it later.
    const QStringList key{"NRO_ENTRADA", "id"};
    const Case cases[] = {
        {"every column",
         [](const SqlDialect& d) {
             return SelectBuilder(d, "uf").columns({"id", "COD_UF", "NOM_UF"}).build();
         },
         "SELECT id, COD_UF, NOM_UF FROM uf",
         "SELECT id, COD_UF, NOM_UF FROM uf",
         "SELECT id, COD_UF, NOM_UF FROM uf",
         {}},
        {"count with an equality and a null",
         [](const SqlDialect& d) {
             // The empty `QVariant` gives `Serie IS NULL` with no placeholder, so only "EF" is
             // bound.
             return SelectBuilder(d, "nfe").count().whereEqual("Fato", "EF").whereEqual("Serie", {}).build();
         },
         "SELECT COUNT(*) FROM nfe WHERE Fato = ? AND Serie IS NULL",
         "SELECT COUNT(*) FROM nfe WHERE Fato = ? AND Serie IS NULL",
         "SELECT COUNT(*) FROM nfe WHERE Fato = ? AND Serie IS NULL",
         {"EF"}},
        {"first row in the order",
         [](const SqlDialect& d) {
             // On ODBC, `limit(1)` moves in front of the column list as `TOP 1`; the `ORDER BY` is
             // the same text on every database.
             return SelectBuilder(d, "ent_carvao")
                 .columns({"id", "NRO_ENTRADA"})
                 .whereEqual("Fato", "EF")
                 .orderBy({"NRO_ENTRADA", "id"})
                 .limit(1)
                 .build();
         },
         "SELECT id, NRO_ENTRADA FROM ent_carvao WHERE Fato = ? ORDER BY NRO_ENTRADA, id LIMIT 1",
         "SELECT id, NRO_ENTRADA FROM ent_carvao WHERE Fato = ? ORDER BY NRO_ENTRADA, id LIMIT 1",
         "SELECT TOP 1 id, NRO_ENTRADA FROM ent_carvao WHERE Fato = ? ORDER BY NRO_ENTRADA, id",
         {"EF"}},
        {"next page after a key",
         [key](const SqlDialect& d) {
             // `after` both filters and orders: it adds the key comparison and an `ORDER BY` on
             // the key columns, with no `orderBy` call. SQLite and PostgreSQL compare row values.
             // ODBC expands the comparison into ORs of prefixes, so 7, 70 binds as 7, 7, 70 after
             // "EF".
             return SelectBuilder(d, "ent_carvao")
                 .columns({"id"})
                 .whereEqual("Fato", "EF")
                 .after(key, {7, 70})
                 .limit(50)
                 .build();
         },
         "SELECT id FROM ent_carvao WHERE Fato = ? AND (NRO_ENTRADA, id) > (?, ?) ORDER BY NRO_ENTRADA, id "
         "LIMIT 50",
         "SELECT id FROM ent_carvao WHERE Fato = ? AND (NRO_ENTRADA, id) > (?, ?) ORDER BY NRO_ENTRADA, id "
         "LIMIT 50",
         "SELECT TOP 50 id FROM ent_carvao WHERE Fato = ? AND (NRO_ENTRADA > ? OR (NRO_ENTRADA = ? AND id > "
         "?)) "
         "ORDER BY NRO_ENTRADA, id",
         {"EF", 7, 70},
         QVariantList{"EF", 7, 7, 70}},
        {"prior row before a one-column key",
         [](const SqlDialect& d) {
             // A one-column key gives a plain comparison on every dialect. `Descending` turns `>`
             // into `<` and adds `DESC` to the order.
             return SelectBuilder(d, "classe")
                 .columns({"id"})
                 .after({"DES_CLASSE"}, {"PINUS"}, Order::Descending)
                 .limit(1)
                 .build();
         },
         "SELECT id FROM classe WHERE DES_CLASSE < ? ORDER BY DES_CLASSE DESC LIMIT 1",
         "SELECT id FROM classe WHERE DES_CLASSE < ? ORDER BY DES_CLASSE DESC LIMIT 1",
         "SELECT TOP 1 id FROM classe WHERE DES_CLASSE < ? ORDER BY DES_CLASSE DESC",
         {"PINUS"}},
        {"jump to a position",
         [](const SqlDialect& d) {
             // The offset is bound as a placeholder and comes back as a `qint64`, while the limit
             // is written into the text. ODBC places `OFFSET ? ROWS FETCH NEXT 20 ROWS ONLY` after
             // the `ORDER BY` instead of using `TOP`.
             return SelectBuilder(d, "gca")
                 .columns({"id"})
                 .orderBy({"LOTE", "id"})
                 .limit(20)
                 .offset(1000)
                 .build();
         },
         "SELECT id FROM gca ORDER BY LOTE, id LIMIT 20 OFFSET ?",
         "SELECT id FROM gca ORDER BY LOTE, id LIMIT 20 OFFSET ?",
         "SELECT id FROM gca ORDER BY LOTE, id OFFSET ? ROWS FETCH NEXT 20 ROWS ONLY",
         {qint64(1000)}},
        {"no row, to check the columns",
         [](const SqlDialect& d) {
             // `never()` adds the always-false `1 = 0`, so the query yields its column list with
             // no rows, with the same text on all three databases.
             return SelectBuilder(d, "nfe").columns({"id", "Obs7"}).never().build();
         },
         "SELECT id, Obs7 FROM nfe WHERE 1 = 0",
         "SELECT id, Obs7 FROM nfe WHERE 1 = 0",
         "SELECT id, Obs7 FROM nfe WHERE 1 = 0",
         {}},
        {"prefix and a planner-opaque equality",
         [](const SqlDialect& d) {
             // `unindexed` wraps the column in an expression that keeps its value: concatenation
             // with `''` for `Char` (`||`, or `+` on ODBC) and `+ 0` for `Float`. `startsWith`
             // binds the prefix length, then the prefix. "Ân" binds 2, a count of characters
             // rather than UTF-8 bytes, although "Â" takes two bytes.
             return SelectBuilder(d, "ent_carvao")
                 .columns({"id"})
                 .whereEqual(d.unindexed("Fato", ColumnType::Char), "EF")
                 .whereEqual(d.unindexed("Num_cota", ColumnType::Float), 3.0)
                 .where(d.startsWith("NOM_MOTORISTA", "Ân"))
                 .build();
         },
         "SELECT id FROM ent_carvao WHERE (Fato || '') = ? AND (Num_cota + 0) = ? AND substr(NOM_MOTORISTA, "
         "1, ?) = ?",
         "SELECT id FROM ent_carvao WHERE (Fato || '') = ? AND (Num_cota + 0) = ? AND substr(NOM_MOTORISTA, "
         "1, ?) = ?",
         "SELECT id FROM ent_carvao WHERE (Fato + '') = ? AND (Num_cota + 0) = ? AND "
         "SUBSTRING(NOM_MOTORISTA, 1, ?) = ?",
         {"EF", 3.0, 2, "Ân"}},
        {"a window's conditions",
         [](const SqlDialect& d) {
             // Only `NotEqual` with a null binds nothing (`IS NOT NULL`); the other conditions
             // each bind their value, so four conditions bind three values.
             return SelectBuilder(d, "ent_carvao")
                 .columns({"id"})
                 .where(comparison("QTD_M3", Compare::GreaterOrEqual, 2.5))
                 .where(comparison("NOM_MOTORISTA", Compare::NotEqual, QVariant()))
                 .where(comparison("UF_PLACA", Compare::NotEqual, "MG"))
                 .where(comparison("Nom_produtor", Compare::Like, "J%"))
                 .build();
         },
         "SELECT id FROM ent_carvao WHERE QTD_M3 >= ? AND NOM_MOTORISTA IS NOT NULL AND UF_PLACA <> ? AND "
         "Nom_produtor LIKE ?",
         "SELECT id FROM ent_carvao WHERE QTD_M3 >= ? AND NOM_MOTORISTA IS NOT NULL AND UF_PLACA <> ? AND "
         "Nom_produtor LIKE ?",
         "SELECT id FROM ent_carvao WHERE QTD_M3 >= ? AND NOM_MOTORISTA IS NOT NULL AND UF_PLACA <> ? AND "
         "Nom_produtor LIKE ?",
         {2.5, "MG", "J%"}},
    };
    // Each case is checked against all three dialects in turn.
    for (const Case& c : cases)
        check(c);
}

// `keyComparison` is called with the ODBC dialect directly to get the expanded form. Each OR term
// fixes a longer prefix by equality and compares the next column. For 1, 2, 3 that binds 1 | 1, 2
// | 1, 2, 3: six values, one per column occurrence.
TEST(QueryBuilder, ExpandsAKeyOfThreeColumnsWithoutRowValues) {
    const Term t = keyComparison(odbc, {"a", "b", "c"}, {1, 2, 3}, Order::Descending);
    EXPECT_EQ(t.text, "a < ? OR (a = ? AND b < ?) OR (a = ? AND b = ? AND c < ?)");
    EXPECT_EQ(t.values, QVariantList({1, 1, 2, 1, 2, 3}));
}

// Write statements have the same text on every dialect. Only the way an INSERT makes its new key
// known differs.
TEST(QueryBuilder, WritesInsertUpdateAndDeleteWithTheirKeys) {
    const Case cases[] = {
        {"update by id",
         [](const SqlDialect& d) {
             // `set` with an empty `QVariant` still writes `Serie = ?` and binds a null, unlike
             // `whereEqual`, which writes `IS NULL`.
             return UpdateBuilder(d, "nfe").set("Obs1", "X").set("Serie", {}).whereEqual("id", 5).build();
         },
         "UPDATE nfe SET Obs1 = ?, Serie = ? WHERE id = ?",
         "UPDATE nfe SET Obs1 = ?, Serie = ? WHERE id = ?",
         "UPDATE nfe SET Obs1 = ?, Serie = ? WHERE id = ?",
         {"X", QVariant(), 5}},
        {"update by the back office's own key",
         [](const SqlDialect& d) {
             // Conditions are joined with `AND` in call order, so a key of several columns is
             // matched column by column without any id.
             return UpdateBuilder(d, "Lancamentos")
                 .set("Valor", 10.5)
                 .whereEqual("Empresa", 1)
                 .whereEqual("Numero", 77)
                 .build();
         },
         "UPDATE Lancamentos SET Valor = ? WHERE Empresa = ? AND Numero = ?",
         "UPDATE Lancamentos SET Valor = ? WHERE Empresa = ? AND Numero = ?",
         "UPDATE Lancamentos SET Valor = ? WHERE Empresa = ? AND Numero = ?",
         {10.5, 1, 77}},
        {"delete by id",
         [](const SqlDialect& d) { return DeleteBuilder(d, "nfe").whereEqual("id", 9).build(); },
         "DELETE FROM nfe WHERE id = ?",
         "DELETE FROM nfe WHERE id = ?",
         "DELETE FROM nfe WHERE id = ?",
         {9}},
        {"insert with the caller's key",
         [](const SqlDialect& d) {
             // `build()` returns an `InsertStatement`; only its `statement` part is compared here.
             // Columns follow the order of the `value` calls.
             return InsertBuilder(d, "Lancamentos").value("Empresa", 1).value("Numero", 77).build().statement;
         },
         "INSERT INTO Lancamentos (Empresa, Numero) VALUES (?, ?)",
         "INSERT INTO Lancamentos (Empresa, Numero) VALUES (?, ?)",
         "INSERT INTO Lancamentos (Empresa, Numero) VALUES (?, ?)",
         {1, 77}},
        {"insert of defaults only",
         [](const SqlDialect& d) { return InsertBuilder(d, "gca").returning("id").build().statement; },
         "INSERT INTO gca DEFAULT VALUES RETURNING id",
         "INSERT INTO gca DEFAULT VALUES RETURNING id",
         "INSERT INTO gca DEFAULT VALUES",
         {}},
    };
    // Each write case is checked against all three dialects.
    for (const Case& c : cases)
        check(c);

    // How the new key is known.
    struct Key {
        // `asked` says whether `returning("id")` is called. `how` and `query` are the expected key
        // mode and follow-up text, the text being empty when there is none.
        const SqlDialect* dialect;
        bool asked;
        NewKey how;
        const char* query;
    };
    // SQLite and PostgreSQL append `RETURNING id`. ODBC instead reports `FollowUp` with a separate
    // query. Without `returning`, no dialect reports any key.
    const Key keys[] = {
        {&sqlite, true, NewKey::Returned, ""},
        {&postgres, true, NewKey::Returned, ""},
        {&odbc, true, NewKey::FollowUp, "SELECT @@IDENTITY"},
        {&sqlite, false, NewKey::None, ""},
        {&odbc, false, NewKey::None, ""},
    };
    for (const Key& k : keys) {
        SCOPED_TRACE(int(k.dialect->kind()));
        // The builder is kept in a variable because `returning` is only called for some rows of
        // the table.
        InsertBuilder b(*k.dialect, "nfe");
        b.value("Nro_nfe", 1);
        if (k.asked) b.returning("id");
        const InsertStatement s = b.build();
        EXPECT_EQ(s.newKey, k.how);
        EXPECT_EQ(s.keyQuery, QString(k.query));
        // `RETURNING` appears in the text exactly when the key mode is `Returned`, so an ODBC
        // insert carries no such clause.
        EXPECT_EQ(s.statement.text.endsWith(" RETURNING id"), k.how == NewKey::Returned);
    }

    // A write without a condition would change the whole table.
    EXPECT_THROW(DeleteBuilder(sqlite, "nfe").build(), DataError);
    // For a DELETE with no condition, and for an UPDATE that sets values but has no condition,
    // `build` throws `DataError` instead of returning a statement.
    EXPECT_THROW(UpdateBuilder(sqlite, "nfe").set("Obs1", "X").build(), DataError);
}

// Values given to raw `where` text pass through the dialect. SQLite gets text with seconds, the
// others a `QDateTime`; both drop the milliseconds, so 12:30:15.250 binds as 12:30:15.
TEST(QueryBuilder, BindsDatesAsEachDatabaseStoresThem) {
    const QDateTime noon(QDate(2024, 3, 5), QTime(12, 30, 15, 250));
    const QDateTime whole(QDate(2024, 3, 5), QTime(12, 30, 15));
    for (const auto& [dialect, expected] : {std::pair{&sqlite, QVariant("2024-03-05 12:30:15")},
                                            {&postgres, QVariant(whole)},
                                            {&odbc, QVariant(whole)}}) {
        SCOPED_TRACE(int(dialect->kind()));
        // The second condition binds a `QDate`, which the dialect widens to midnight of that day.
        const Statement s = SelectBuilder(*dialect, "ent_carvao")
                                .count()
                                .where("DAT_ENTRADA >= ?", {noon})
                                .where("DAT_ENTRADA < ?", {QDate(2024, 3, 6)})
                                .build();
        // `ASSERT` rather than `EXPECT`, because the lines below index both values.
        ASSERT_EQ(s.values.size(), 2);
        EXPECT_EQ(s.values[0], expected);
        // The `QDate` must bind exactly like its midnight `QDateTime` on every dialect.
        EXPECT_EQ(s.values[1], dialect->bind(QDateTime(QDate(2024, 3, 6), QTime(0, 0))));
    }
    // On SQLite a bare `QDate` becomes text with the time 00:00:00.
    EXPECT_EQ(sqlite.bind(QDate(2024, 3, 6)), QVariant("2024-03-06 00:00:00"));
}

// The statements run on the real databases: the identity column takes the keys the builder reads
// back, and the expanded key comparison (written for servers without row values) returns exactly the
// rows of the row-value comparison it stands for.
class QueryBuilderDb : public ::testing::TestWithParam<std::string> {
  protected:
    // The parameter names the backend. The database starts without tables, so the test creates the
    // one it needs.
    test::TestDatabase t{GetParam(), test::Setup::Empty};
};

TEST_P(QueryBuilderDb, StatementsRunAndTheExpandedKeyStepMatchesRowValues) {
    // `SqlDialect::of` picks the dialect from the open connection, so the text matches the server
    // being run.
    const SqlDialect dialect = SqlDialect::of(t.db());
    // `identityColumn` supplies the definition of the generated `id` column that the inserts read
    // back and the queries select.
    exec(t.db(), "CREATE TABLE pagina (" + dialect.identityColumn() + ", a INTEGER, b VARCHAR(5))");
    QList<qint64> keys;
    // The pairs (1, "x") and (2, "x") each occur more than once, so ordering by `a` and `b` alone
    // ties; the `id` column decides those rows.
    for (const auto& [a, b] : {std::pair{1, "x"}, {2, "y"}, {1, "y"}, {2, "x"}, {1, "x"}, {3, "z"}}) {
        InsertBuilder insert(dialect, "pagina");
        insert.value("a", a).value("b", QString(b)).returning("id");
        const InsertStatement s = insert.build();
        // Every backend run here must hand the key back from the INSERT itself.
        ASSERT_EQ(s.newKey, NewKey::Returned);
        QSqlQuery q = exec(t.db(), s.statement.text, s.statement.values);
        ASSERT_TRUE(q.next());
        keys << q.value(0).toLongLong();
        // `finish` ends the insert's result set before the next query runs on the same connection.
        q.finish();
        // The follow-up query names the same key on these databases too.
        QSqlQuery k = exec(t.db(), dialect.newKeyQuery());
        ASSERT_TRUE(k.next());
        EXPECT_EQ(k.value(0).toLongLong(), keys.last());
    }

    struct Row {
        int a;
        QString b;
        qint64 id;
    };
    QList<Row> rows;
    // Every row is read in full key order; this list is the reference that each keyset query is
    // checked against.
    QSqlQuery all = exec(
        t.db(),
        SelectBuilder(dialect, "pagina").columns({"a", "b", "id"}).orderBy({"a", "b", "id"}).build().text);
    while (all.next())
        rows << Row{all.value(0).toInt(), all.value(1).toString(), all.value(2).toLongLong()};
    // There must be six rows, one per insert.
    ASSERT_EQ(rows.size(), 6);

    // `ids` collects the first column in result order, so the comparisons check order as well as
    // membership.
    const auto ids = [&](const Statement& s) {
        QList<qint64> result;
        QSqlQuery q = exec(t.db(), s.text, s.values);
        while (q.next())
            result << q.value(0).toLongLong();
        return result;
    };
    // The key ends with `id`, so no two rows share a full key.
    const QStringList key{"a", "b", "id"};
    for (Order direction : {Order::Ascending, Order::Descending}) {
        for (int from = 0; from < rows.size(); ++from) {
            SCOPED_TRACE(::testing::Message()
                         << "from " << from << (direction == Order::Ascending ? " up" : " down"));
            // The start point is an existing row's full key, so that row itself must be left out
            // of the result.
            const QVariantList at{rows[from].a, rows[from].b, rows[from].id};
            // Ascending expects the rows after `from` in reference order; descending expects the
            // rows before it in reverse. For example, `from` 0 going down expects nothing.
            QList<qint64> expected;
            if (direction == Order::Ascending)
                for (int i = from + 1; i < rows.size(); ++i)
                    expected << rows[i].id;
            else
                for (int i = from - 1; i >= 0; --i)
                    expected << rows[i].id;
            // The first query uses this connection's own dialect form of `after`.
            EXPECT_EQ(ids(SelectBuilder(dialect, "pagina").columns({"id"}).after(key, at, direction).build()),
                      expected);
            // The second forces the ODBC expansion but runs it on this backend, so both forms must
            // return identical lists.
            EXPECT_EQ(ids(SelectBuilder(dialect, "pagina")
                              .columns({"id"})
                              .where(keyComparison(odbc, key, at, direction))
                              .orderBy(key, direction)
                              .build()),
                      expected);
        }
    }
}

BRASALIS_INSTANTIATE_BACKENDS(QueryBuilderDb);

} // namespace
