#pragma once
// Statements built as text plus bound values, and the one place where the databases differ.
// Table objects and other data code build their SELECT, INSERT, UPDATE and DELETE here instead of
// assembling SQL text; every value is a bound parameter, never part of the text.
#include "data/database.h"
#include "data/schema.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace brasalis::data {

// A statement ready to prepare: its text with ? placeholders and the values in their order.
struct Statement {
    QString text;
    QVariantList values;
};

// A term of a WHERE clause: its text with ? placeholders and the values it binds.
struct Term {
    QString text;
    QVariantList values;
};

// What differs between the databases we speak to: SQLite and PostgreSQL (the company databases) and
// SQL Server reached over ODBC (the back office), whose tables may lack our id column.
class SqlDialect {
  public:
    explicit SqlDialect(Dialect kind = Dialect::SQLite) : m_kind(kind) {}
    static SqlDialect of(const QSqlDatabase& db) { return SqlDialect(dialectOf(db)); }

    Dialect kind() const { return m_kind; }
    // The surrogate key column as declared in CREATE TABLE.
    QString identityColumn(const QString& name = kRowId) const;
    // LIMIT n [OFFSET m] at the end (SQLite, PostgreSQL), or TOP / OFFSET ... FETCH (SQL Server).
    bool usesLimit() const { return m_kind != Dialect::Odbc; }
    // INSERT ... RETURNING key; without it the new key is read by newKeyQuery().
    bool hasReturning() const { return m_kind != Dialect::Odbc; }
    // The statement that reads the key the connection's last insert generated (without RETURNING).
    QString newKeyQuery() const;
    // (a, b) > (?, ?) compared as row values (SQLite >= 3.15, PostgreSQL); else expanded.
    bool hasRowValues() const { return m_kind != Dialect::Odbc; }
    // A value as bound: dates as the database stores them (text on SQLite, a timestamp elsewhere).
    QVariant bind(const QVariant& value) const;
    // The column as an expression the planner does not match to an index (same values).
    QString unindexed(const QString& column, ColumnType type) const;
    // A case-sensitive prefix of a text column, the same rows on every database: % and _ are plain
    // characters (no LIKE), and the length counts characters as the databases do.
    Term startsWith(const QString& column, const QString& prefix) const;
    QString concat(const QStringList& parts) const; // text concatenation

  private:
    Dialect m_kind;
};

enum class Order { Ascending, Descending };

// SELECT columns FROM table [WHERE terms AND ...] [ORDER BY ...] [LIMIT n] [OFFSET ?].
class SelectBuilder {
  public:
    SelectBuilder(SqlDialect dialect, QString table);
    SelectBuilder& columns(QStringList names);
    SelectBuilder& count(); // SELECT COUNT(*)
    SelectBuilder& where(Term term);
    SelectBuilder& where(const QString& text, const QVariantList& values = {}) {
        return where(Term{text, values});
    }
    SelectBuilder& whereEqual(const QString& column, const QVariant& value); // IS NULL for a null value
    // The rows after (or before) `key` in the order of `keyColumns`, ordered so: the keyset step.
    SelectBuilder& after(const QStringList& keyColumns, const QVariantList& key,
                         Order direction = Order::Ascending);
    SelectBuilder& orderBy(const QStringList& columns, Order direction = Order::Ascending);
    SelectBuilder& limit(int rows);
    SelectBuilder& offset(qint64 rows); // bound
    SelectBuilder& never();             // a WHERE that holds for no row (checks the columns exist)
    Statement build() const;

  private:
    SqlDialect m_dialect;
    QString m_table;
    QStringList m_columns;
    bool m_count = false;
    QList<Term> m_where;
    QStringList m_order;
    int m_limit = -1;
    qint64 m_offset = 0;
};

// How the key of an inserted row is known.
enum class NewKey {
    None,     // not asked for, or the caller gave it among the values
    Returned, // the statement returns it as its one column
    FollowUp, // run InsertStatement::keyQuery right after, on the same connection
};

struct InsertStatement {
    Statement statement;
    NewKey newKey = NewKey::None;
    QString keyQuery; // for FollowUp
};

// INSERT INTO table (columns) VALUES (?, ...) [RETURNING key].
class InsertBuilder {
  public:
    InsertBuilder(SqlDialect dialect, QString table);
    InsertBuilder& value(const QString& column, const QVariant& value);
    // The generated key to read back; empty (the default) when the caller gives the key itself.
    InsertBuilder& returning(const QString& keyColumn);
    InsertStatement build() const;

  private:
    SqlDialect m_dialect;
    QString m_table;
    QStringList m_columns;
    QVariantList m_values;
    QString m_key;
};

// UPDATE table SET column = ?, ... WHERE terms.
class UpdateBuilder {
  public:
    UpdateBuilder(SqlDialect dialect, QString table);
    UpdateBuilder& set(const QString& column, const QVariant& value);
    UpdateBuilder& where(Term term);
    UpdateBuilder& whereEqual(const QString& column, const QVariant& value);
    bool isEmpty() const { return m_columns.isEmpty(); }
    Statement build() const;

  private:
    SqlDialect m_dialect;
    QString m_table;
    QStringList m_columns;
    QVariantList m_values;
    QList<Term> m_where;
};

// DELETE FROM table WHERE terms (a delete without a term is refused: it would empty the table).
class DeleteBuilder {
  public:
    DeleteBuilder(SqlDialect dialect, QString table);
    DeleteBuilder& where(Term term);
    DeleteBuilder& whereEqual(const QString& column, const QVariant& value);
    Statement build() const;

  private:
    SqlDialect m_dialect;
    QString m_table;
    QList<Term> m_where;
};

// The comparison (columns) > (values) or < in key order, as row values or expanded.
Term keyComparison(const SqlDialect& dialect, const QStringList& columns, const QVariantList& key,
                   Order direction);

enum class Compare { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual, Like };
// column op ?; Equal and NotEqual with a null value give IS NULL and IS NOT NULL.
Term comparison(const QString& column, Compare op, const QVariant& value);
inline Term equalTerm(const QString& column, const QVariant& value) {
    return comparison(column, Compare::Equal, value);
}

} // namespace brasalis::data
