/*
 * Turns the schema declaration into CREATE TABLE and CREATE INDEX text, and brings a live SQLite
 * or PostgreSQL database up to that declaration. initDatabase reads the catalogue once for tables,
 * then creates each absent table or passes an existing one to upgradeTable. It then reads the
 * catalogue again for indexes and creates the missing ones, stamps parametro.VERSAO through
 * ensureVersion, and may load the states and municipalities. All of this runs in one transaction,
 * and a failure is rethrown with the current step in front. Catalogue names are always compared in
 * lower case, so declared names match whatever case the database keeps.
 */
#include "data/schemaddl.h"

#include "data/municipios.h"
#include "data/sql.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlError>

namespace brasalis::data {

namespace {

// Tells a bare column name from an expression such as "COALESCE(Serie,'')"; createIndexStatement
// wraps only the expressions in parentheses.
bool isPlainIdentifier(const QString& text) {
    static const QRegularExpression identifier("^[A-Za-z_][A-Za-z0-9_]*$");
    return identifier.match(text).hasMatch();
}

// upgradeTable passes withNotNull false, because a column added to a table that already has rows
// would have no value in those rows.
QString columnSql(const ColumnDef& column, Dialect dialect, bool withNotNull) {
    QString sql = column.name + ' ' + columnTypeSql(column, dialect);
    if (withNotNull && column.notNull) sql += " NOT NULL";
    return sql;
}

// The catalogue, names folded to lower case (PostgreSQL folds unquoted identifiers).
QSet<QString> namesOf(QSqlQuery query) {
    QSet<QString> names;
    while (query.next())
        names.insert(query.value(0).toString().toLower());
    return names;
}

QSet<QString> existingTables(const QSqlDatabase& db, Dialect dialect) {
    // Limited to base tables of current_schema(), so views and tables of other schemas are not
    // taken as existing.
    if (dialect == Dialect::PostgreSQL)
        return namesOf(exec(db, "SELECT table_name FROM information_schema.tables "
                                "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'"));
    return namesOf(exec(db, "SELECT name FROM sqlite_master WHERE type = 'table'"));
}

// PostgreSQL keeps unquoted names folded to lower case, so the table name is lowered before it is
// compared with information_schema.
QSet<QString> existingColumns(const QSqlDatabase& db, Dialect dialect, const QString& table) {
    if (dialect == Dialect::PostgreSQL)
        return namesOf(exec(db,
                            "SELECT column_name FROM information_schema.columns "
                            "WHERE table_schema = current_schema() AND table_name = ?",
                            {table.toLower()}));
    return namesOf(exec(db, "SELECT name FROM pragma_table_info(?)", {table}));
}

QSet<QString> existingIndexes(const QSqlDatabase& db, Dialect dialect) {
    if (dialect == Dialect::PostgreSQL)
        return namesOf(exec(db, "SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()"));
    return namesOf(exec(db, "SELECT name FROM sqlite_master WHERE type = 'index'"));
}

// A table of another origin without our row id: PostgreSQL adds it in place; SQLite cannot add a
// primary key column and so copies the rows into a rebuilt table, which also adds the missing columns.
void rebuildWithRowId(const QSqlDatabase& db, const TableDef& table, const QSet<QString>& columns) {
    // Only columns present both in the old table and in the declaration are copied; the id is left
    // out of the INSERT list, and declared columns that are new start without values.
    QStringList kept;
    for (const ColumnDef& c : table.columns)
        if (columns.contains(c.name.toLower())) kept << c.name;
    TableDef rebuilt = table;
    // The new table is built beside the old one under a suffixed name, then swapped in by the drop
    // and rename below.
    rebuilt.name = table.name + "_brasalis_novo";
    exec(db, createTableStatement(rebuilt, Dialect::SQLite));
    if (!kept.isEmpty())
        exec(db,
             QString("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(rebuilt.name, kept.join(", "), table.name));
    // Dropping the old table also drops its indexes; they are recreated by initDatabase's index
    // pass, because that pass reads the catalogue only after every table has been upgraded.
    exec(db, "DROP TABLE " + table.name);
    exec(db, QString("ALTER TABLE %1 RENAME TO %2").arg(rebuilt.name, table.name));
}

// Returns the columns added; a key column added to existing rows cannot be NOT NULL.
QStringList upgradeTable(const QSqlDatabase& db, Dialect dialect, const TableDef& table) {
    // Lower-case names of the columns that exist now, read before any change; the returned list is
    // computed from this set as well.
    const QSet<QString> columns = existingColumns(db, dialect, table.name);
    QStringList added;
    for (const ColumnDef& c : table.columns)
        if (!columns.contains(c.name.toLower())) added << c.name;
    if (table.rowId && !columns.contains(QString(kRowId))) {
        if (dialect == Dialect::SQLite) {
            rebuildWithRowId(db, table, columns);
            // The rebuilt table already has every declared column, so nothing is left to ALTER.
            added.clear();
        } else {
            exec(db, QString("ALTER TABLE %1 ADD COLUMN %2")
                         .arg(table.name, SqlDialect(dialect).identityColumn()));
        }
    }
    // table.column(name) cannot miss here, because every name in added came from table.columns.
    for (const QString& name : added)
        exec(db, QString("ALTER TABLE %1 ADD COLUMN %2")
                     .arg(table.name, columnSql(*table.column(name), dialect, false)));
    // Reported as "table.column", for example "ent_carvao.Fato". A SQLite rebuild still reports
    // its new columns because the list is taken from the old set. The id column is never listed.
    QStringList qualified;
    for (const ColumnDef& c : table.columns)
        if (!columns.contains(c.name.toLower())) qualified << table.name + '.' + c.name;
    return qualified;
}

// Gives 0 when the query returns no row.
int countRows(const QSqlDatabase& db, const QString& table) {
    QSqlQuery q = exec(db, "SELECT COUNT(*) FROM " + table);
    return q.next() ? q.value(0).toInt() : 0;
}

// The parts of a version "4.08.030" as numbers; empty when the text is no version at all.
QList<int> versionParts(const QString& text) {
    // For example "4.08.030" gives [4, 8, 30]. toInt drops leading zeros, so "4.08" and "4.8"
    // compare equal, while "v4" or "4..8" gives an empty list.
    static const QRegularExpression form("^\\d+(\\.\\d+)*$");
    QList<int> parts;
    if (!form.match(text).hasMatch()) return parts;
    for (const QString& part : text.split('.'))
        parts << part.toInt();
    return parts;
}

// Writes the program's version into an older database; a database of this version is left
// untouched, and one that is newer or whose version cannot be read is refused before anything
// is written.
void ensureVersion(const QSqlDatabase& db, InitResult& result) {
    QSqlQuery q = exec(db, "SELECT VERSAO FROM parametro");
    // A parametro table without rows gets one row with kSchemaVersion; previousVersion stays
    // empty, which marks a new database.
    if (!q.next()) {
        exec(db, "INSERT INTO parametro (VERSAO) VALUES (?)", {QString(kSchemaVersion)});
        return;
    }
    result.previousVersion = q.value(0).toString().trimmed();
    // Releases the result set before the same connection runs more statements.
    q.finish();
    const QList<int> stored = versionParts(result.previousVersion);
    const QList<int> ours = versionParts(kSchemaVersion);
    // A blank VERSAO passes this check: its empty list compares below ours, so the UPDATE below
    // stamps it.
    if (!result.previousVersion.isEmpty() && stored.isEmpty())
        throw DataError(QString("O banco de dados %1 tem a versão '%2', que o sistema não reconhece; "
                                "nada foi alterado.")
                            .arg(databaseAddress(db), result.previousVersion));
    // QList compares element by element, and a shorter prefix ranks lower. So [4, 9] is greater
    // than [4, 8, 30] and is refused, while [4, 8] is less and gets updated.
    if (stored > ours)
        throw DataError(QString("O banco de dados %1 é da versão %2, mais nova que a do sistema (%3); nada "
                                "foi alterado.")
                            .arg(databaseAddress(db), result.previousVersion, kSchemaVersion));
    if (stored == ours) return;
    // Sets every row of parametro, not only the first.
    exec(db, "UPDATE parametro SET VERSAO = ?", {QString(kSchemaVersion)});
}

} // namespace

QString columnTypeSql(const ColumnDef& column, Dialect dialect) {
    const bool pg = dialect == Dialect::PostgreSQL;
    switch (column.type) {
    case ColumnType::String:
    case ColumnType::Char:
        // Fixed-length texts are not blank-padded: both databases keep what was written.
        return QString("VARCHAR(%1)").arg(column.length);
    case ColumnType::Integer:
        return "INTEGER";
    case ColumnType::Float:
    case ColumnType::Money:
        // Money has no decimal type here; it is stored as a floating value just like Float.
        return pg ? "DOUBLE PRECISION" : "REAL";
    case ColumnType::DateTime:
        // SQLite keeps dates as text; SqlDialect::bind converts QDateTime values to match.
        return pg ? "TIMESTAMP" : "TEXT";
    }
    // Reached only for a value outside the enumerators; the empty type text makes the statement
    // fail at the database.
    return {};
}

QString createTableStatement(const TableDef& table, Dialect dialect) {
    QStringList parts;
    // The surrogate key comes first, and only for tables of ours (rowId).
    if (table.rowId) parts << SqlDialect(dialect).identityColumn();
    for (const ColumnDef& c : table.columns)
        parts << columnSql(c, dialect, true);
    return QString("CREATE TABLE %1 (%2)").arg(table.name, parts.join(", "));
}

QString createIndexStatement(const TableDef& table, const IndexDef& index) {
    QStringList parts;
    for (const QString& c : index.columns)
        parts << (isPlainIdentifier(c) ? c : '(' + c + ')');
    // IF NOT EXISTS lets the statement run again without error, whereas CREATE TABLE has no such
    // guard; initDatabase therefore checks the catalogue before creating tables.
    return QString("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
        .arg(index.unique ? "UNIQUE " : "", index.name, table.name, parts.join(", "));
}

QStringList createStatements(const Schema& schema, Dialect dialect) {
    QStringList statements;
    // Every table is created before any index, so each index finds its table.
    for (const TableDef& t : schema.tables)
        statements << createTableStatement(t, dialect);
    for (const TableDef& t : schema.tables)
        for (const IndexDef& i : t.indexes)
            statements << createIndexStatement(t, i);
    return statements;
}

// Our fixed key among the advisory locks of the server ("Bras" in ASCII).
constexpr qint64 kInitLockKey = 0x42726173;

InitResult initDatabase(QSqlDatabase db, const Schema& schema, const InitOptions& options) {
    const Dialect dialect = dialectOf(db);
    // Refused before a transaction is opened or anything is read.
    if (dialect == Dialect::Odbc)
        throw DataError("A criação do banco de dados não está disponível para fontes de dados ODBC.");

    InitResult result;
    // Names the step under way; a DataError is rethrown as "step: message", for example "Criando a
    // tabela guia: …".
    QString step = "Iniciando a atualização";
    try {
        // Everything up to commit runs in this one transaction; commit is the last statement.
        Transaction transaction(db);
        if (dialect == Dialect::PostgreSQL) {
            // Two init-db runs at once would both find the tables empty and both load the states
            // and the parametro row; the second waits here and then finds them there. The lock ends
            // with the transaction.
            step = "Aguardando outra atualização do banco de dados";
            exec(db, "SELECT pg_advisory_xact_lock(?)", {kInitLockKey});
        }
        step = "Lendo as tabelas existentes";
        // Read once; tables created by the loop are not read back.
        const QSet<QString> tables = existingTables(db, dialect);
        for (const TableDef& t : schema.tables) {
            if (!tables.contains(t.name.toLower())) {
                step = QString("Criando a tabela %1").arg(t.name);
                exec(db, createTableStatement(t, dialect));
                result.createdTables << t.name;
            } else {
                step = QString("Atualizando a tabela %1").arg(t.name);
                result.addedColumns << upgradeTable(db, dialect, t);
            }
        }
        step = "Lendo os índices existentes";
        const QSet<QString> indexes = existingIndexes(db, dialect);
        for (const TableDef& t : schema.tables) {
            for (const IndexDef& i : t.indexes) {
                // Index names are matched in lower case, so an index that already exists under any
                // case is skipped.
                if (indexes.contains(i.name.toLower())) continue;
                step = QString("Criando o índice %1 da tabela %2").arg(i.name, t.name);
                exec(db, createIndexStatement(t, i));
                result.createdIndexes << i.name;
            }
        }
        // Only schemas that declare parametro get the version check and stamp.
        if (schema.table("parametro")) {
            step = "Atualizando a versão";
            ensureVersion(db, result);
        }
        // Both tables must be declared and both empty; a pair in which only one table has rows is
        // left alone.
        if (options.loadStatesAndMunicipalities && schema.table("uf") && schema.table("municipio") &&
            countRows(db, "uf") == 0 && countRows(db, "municipio") == 0) {
            step = "Carregando os estados e municípios";
            insertStatesAndMunicipalities(db);
            result.loadedMunicipalities = true;
        }
        step = "Gravando as alterações";
        transaction.commit();
    } catch (const DataError& e) {
        throw DataError(step + ": " + e.message());
    }
    return result;
}

QString companyVersion(const QSqlDatabase& db) {
    const Dialect dialect = dialectOf(db);
    // For ODBC the catalogue is not read, and the SELECT below runs directly.
    if (dialect != Dialect::Odbc && !existingTables(db, dialect).contains("parametro"))
        throw DataError(
            QString("O banco de dados %1 não é o de uma empresa: falta a tabela parametro. Confira "
                    "a fonte de dados em [DsnEmpresa] do Carvao.INI ou, se o banco é novo, "
                    "execute init-db.")
                .arg(databaseAddress(db)));
    QSqlQuery q = exec(db, "SELECT VERSAO FROM parametro");
    // Only the first row is read, and its value is trimmed.
    return q.next() ? q.value(0).toString().trimmed() : QString();
}

void insertRows(const QSqlDatabase& db, const QString& table, const QStringList& columns,
                const QList<QVariantList>& rows) {
    // An empty column list or an empty row list runs no statement.
    if (columns.isEmpty() || rows.isEmpty()) return;
    // Few enough bound values per statement for any SQLite build.
    const qsizetype perStatement = std::max<qsizetype>(1, 900 / columns.size());
    const QString head = QString("INSERT INTO %1 (%2) VALUES ").arg(table, columns.join(", "));
    // One placeholder group, for example "(?, ?, ?)" for three columns, repeated once per row of
    // the chunk.
    const QString tuple = '(' + QStringList(columns.size(), "?").join(", ") + ')';
    for (qsizetype start = 0; start < rows.size(); start += perStatement) {
        // The last chunk takes what is left: 300 rows at 128 per statement run as 128, 128 and 44.
        const qsizetype count = std::min(perStatement, rows.size() - start);
        QVariantList values;
        values.reserve(count * columns.size());
        for (qsizetype r = start; r < start + count; ++r) {
            // Each row must hold exactly one value per column, in the order of columns.
            Q_ASSERT(rows[r].size() == columns.size());
            values += rows[r];
        }
        exec(db, head + QStringList(count, tuple).join(", "), values);
    }
}

} // namespace brasalis::data
