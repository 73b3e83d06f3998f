#pragma once
// The charcoal database declared once: tables, columns, keys and indexes. The DDL of each
// database, the Dataset field definitions and the upgrade steps are generated from here.
#include <QList>
#include <QString>
#include <QStringList>

namespace brasalis::data {

enum class ColumnType { String, Char, Integer, Float, Money, DateTime };

inline bool isText(ColumnType type) {
    return type == ColumnType::String || type == ColumnType::Char;
}

struct ColumnDef {
    QString name; // as the system spells it (case kept)
    ColumnType type;
    int length = 0;        // String/Char only
    bool required = false; // refused empty by the Dataset ("Field '%s' must have a value")
    QString displayMask;   // display format, e.g. "###,###,##0.00"
    QString editMask;      // edit mask of the system, e.g. "!99/99/0099;1;_"
    QString editFormat;    // display mask used while editing, when it differs
    QString caption;       // label / grid title
    bool notNull = false;  // enforced by the database (key columns)
};

struct IndexDef {
    QString name;
    QStringList columns; // column names, or an expression such as "COALESCE(Serie,'')"
    bool unique = false;
};

struct TableDef {
    QString name; // as the system spells it, e.g. "ent_carvao", "Naturezas"
    QList<ColumnDef> columns;
    QList<IndexDef> indexes;
    // False for a table of another system (the back office): no surrogate key of ours, its own
    // unique keys only.
    bool rowId = true;
    const ColumnDef* column(const QString& name) const; // case-insensitive, nullptr when absent
};

// Every table carries a surrogate key of ours, named so, besides the system's columns.
inline constexpr const char* kRowId = "id";

// A database's declaration: the company's now, the back office's later. Table objects and
// initDatabase are handed the one they work on.
struct Schema {
    QString name; // for messages, e.g. "empresa"
    QList<TableDef> tables;
    const TableDef* table(const QString& name) const; // case-insensitive, nullptr when absent
};

const Schema& companySchema();

// The significant digits a number column holds exactly: a 32-bit integer's ten (within its range), an
// 8-byte float's fifteen; 0 for other types.
int numberPrecision(ColumnType type);
// False when a number typed for column (Brazilian separators, as the user types it) has more digits
// than the column holds, or lies beyond its range.
bool numberTextFits(const ColumnDef& column, const QString& text);

// The company schema's tables and look-up, for code written before schemas were values.
const QList<TableDef>& schemaTables();
const TableDef* findTable(const QString& name); // case-insensitive

} // namespace brasalis::data
