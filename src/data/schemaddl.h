#pragma once
// The DDL of each database and the create-or-upgrade of a company database, generated from the
// declaration in schema.cpp.
#include "data/database.h"
#include "data/schema.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>

namespace brasalis::data {

// The version this program writes into parametro.VERSAO and expects to find there.
inline constexpr const char* kSchemaVersion = "4.08.030";

QString columnTypeSql(const ColumnDef& column, Dialect dialect);
QString createTableStatement(const TableDef& table, Dialect dialect);
QString createIndexStatement(const TableDef& table, const IndexDef& index);
// Every CREATE TABLE, then every CREATE INDEX, of the schema.
QStringList createStatements(const Schema& schema, Dialect dialect);

struct InitOptions {
    // A new database gets the states and municipalities; tests may leave them out.
    bool loadStatesAndMunicipalities = true;
};

struct InitResult {
    QStringList createdTables;  // declared names
    QStringList addedColumns;   // "table.column"
    QStringList createdIndexes; // index names
    QString previousVersion;    // parametro.VERSAO before, trimmed; empty for a new database
    bool loadedMunicipalities = false;
    bool changedSchema() const {
        return !createdTables.isEmpty() || !addedColumns.isEmpty() || !createdIndexes.isEmpty();
    }
};

// Creates the schema's missing tables, columns and indexes; where the schema has them, ensures the
// parametro row carries kSchemaVersion and, when uf and municipio are both empty, loads the states
// and municipalities. Idempotent; one transaction; throws DataError (Portuguese message, naming the
// step) and changes nothing on failure.
InitResult initDatabase(QSqlDatabase db, const Schema& schema, const InitOptions& options = {});

// The parametro.VERSAO of a company database, trimmed (empty without a row); throws DataError for a
// database without the parametro table, which is no company's.
QString companyVersion(const QSqlDatabase& db);

// Inserts many rows with multi-row statements and bound values (QDateTime converted per dialect);
// the caller owns the transaction.
void insertRows(const QSqlDatabase& db, const QString& table, const QStringList& columns,
                const QList<QVariantList>& rows);

} // namespace brasalis::data
