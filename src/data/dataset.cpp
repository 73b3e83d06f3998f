/*
 * Presents one table, or a chosen subset of its columns, as a cursor with a current row, an edit
 * buffer and Field objects that read and write through it. It works in one of two modes: held mode
 * loads every matching row into memory and moves by index, while keyset mode keeps only the
 * current row and fetches its neighbours with indexed queries in the key order. The filter, the
 * master link and the window's conditions combine into one set of terms that every read carries. A
 * master's move marks its details stale, and each detail rereads only when it is next accessed.
 * edit() or insert() fill the buffer, Field::setValue records the changed columns, post() writes
 * and rereads, and cancel() drops the buffer.
 */
#include "data/dataset.h"

#include "data/sql.h"
#include "data/unitofwork.h"

#include "common/conversion.h"
#include "common/displaymask.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <optional>
#include <unordered_map>

namespace brasalis::data {

namespace {

using Row = DatasetRow; // id 0: not stored yet

// The native codes are checked first; when a driver reports none of them, SQLite's message text is
// the fallback.
bool isUniqueViolation(const QSqlError& error) {
    const QString code = error.nativeErrorCode();
    // PostgreSQL unique_violation; SQLite SQLITE_CONSTRAINT_UNIQUE / _PRIMARYKEY.
    if (code == "23505" || code == "2067" || code == "1555") return true;
    // The match ignores case, so only the wording of the message matters here, not its
    // capitalisation.
    return error.databaseText().contains("UNIQUE constraint failed", Qt::CaseInsensitive);
}

// Names the unique key that was violated, from the index name (PostgreSQL, SQLite expression
// indexes) or the "table.column" list of SQLite's message.
QString uniqueViolationMessage(const TableDef& table, const QSqlError& error) {
    const QString text = error.databaseText();
    const IndexDef* hit = nullptr;
    QList<const IndexDef*> uniques;
    // Every unique index is collected. If more than one index name appears in the message, the
    // last one in the table's order is the one used.
    for (const IndexDef& index : table.indexes) {
        if (!index.unique) continue;
        uniques << &index;
        if (text.contains(index.name, Qt::CaseInsensitive)) hit = &index;
    }
    QStringList columns;
    // With no index name in the text, SQLite's column list is parsed instead. For example, "UNIQUE
    // constraint failed: CLIENTE.CODIGO, CLIENTE.LOJA" gives CODIGO and LOJA, taking the part
    // after the last '.' of each entry. Names that are not columns of the table are skipped.
    if (!hit) {
        static const QRegularExpression failed("UNIQUE constraint failed: ([^\\n]*)");
        const QRegularExpressionMatch m = failed.match(text);
        if (m.hasMatch()) {
            for (const QString& part : m.captured(1).split(',')) {
                const QString name = part.section('.', -1).trimmed();
                if (const ColumnDef* c = table.column(name)) columns << c->name;
            }
        }
        // When nothing could be parsed and the table has exactly one unique index, that index must
        // be the one that was violated.
        if (columns.isEmpty() && uniques.size() == 1) hit = uniques.first();
    }
    if (hit) {
        // An index entry may be an expression, so each identifier inside it is tried as a column
        // name. For "lower(NOME)", "lower" is not a column and is dropped, and NOME is kept once.
        static const QRegularExpression identifier("[A-Za-z_][A-Za-z0-9_]*");
        for (const QString& part : hit->columns) {
            auto it = identifier.globalMatch(part);
            while (it.hasNext()) {
                const QString name = it.next().captured(0);
                if (const ColumnDef* c = table.column(name); c && !columns.contains(c->name))
                    columns << c->name;
            }
        }
    }
    // When no column can be named, the message falls back to naming only the table.
    if (columns.isEmpty()) return QString("Já existe um registro com a mesma chave em %1.").arg(table.name);
    return QString("Já existe um registro com a mesma chave em %1 (%2).").arg(table.name, columns.join(", "));
}

// Every other property of the column keeps its default. The column is used for look-up fields and
// to read a text field as a date.
ColumnDef plainColumn(const QString& name, ColumnType type, int length = 0) {
    ColumnDef c;
    c.name = name;
    c.type = type;
    c.length = length;
    return c;
}

// Integer is not included: Field::asString formats integers through formatValue, and only Float
// and Money go through formatFloat.
bool isNumber(ColumnType type) {
    return type == ColumnType::Float || type == ColumnType::Money;
}

// Turns a driver value into the column's own type, so that rows read from SQLite (text) and from
// PostgreSQL compare and format alike.
QVariant fromDb(const QVariant& value, ColumnType type) {
    if (value.isNull()) return {};
    switch (type) {
    case ColumnType::Integer:
        return value.toInt();
    case ColumnType::Float:
    case ColumnType::Money:
        return value.toDouble();
    case ColumnType::DateTime: {
        const QDateTime t = fromDbDateTime(value);
        // A date the database holds that fromDbDateTime cannot read becomes null, so it is never
        // kept as an invalid QDateTime.
        return t.isValid() ? QVariant(t) : QVariant();
    }
    case ColumnType::String:
    case ColumnType::Char:
        break;
    }
    return value.toString();
}

// A text typed by the user, converted with the system's messages.
QVariant fromText(const ColumnDef& column, const QString& text) {
    // Empty input means null for every type. Strings are not trimmed, so "  " stays a value, while
    // numbers and dates treat blank text as null.
    try {
        switch (column.type) {
        case ColumnType::String:
        case ColumnType::Char:
            if (text.isEmpty()) return {};
            // A positive length cuts the text: "ABCDE" in a column of length 3 becomes "ABC". A
            // length of 0 keeps the whole text.
            return column.length > 0 ? text.left(column.length) : text;
        case ColumnType::Integer:
            if (text.trimmed().isEmpty()) return {};
            return common::toInteger(text);
        case ColumnType::Float:
        case ColumnType::Money:
            if (text.trimmed().isEmpty()) return {};
            return common::toFloat(text);
        case ColumnType::DateTime: {
            // An emptied date field still holds its separators ("  /  /    ").
            static const QRegularExpression onlySeparators("^[\\s/:._-]*$");
            if (onlySeparators.match(text).hasMatch()) return {};
            return common::toDateTime(text);
        }
        }
    } catch (const common::ConversionError& e) {
        throw DataError(e.message());
    }
    // This is reached only if the type falls outside the switch; the result is null.
    return {};
}

// Any value brought to the column's type; texts go through the typed-text conversions.
QVariant coerce(const ColumnDef& column, const QVariant& value) {
    // Null and invalid values stay null. Any text, whatever the column type, goes through the same
    // parsing as typed text, so "12" for an Integer column follows the system's number rules.
    if (!value.isValid() || value.isNull()) return {};
    const int type = value.metaType().id();
    if (type == QMetaType::QString) return fromText(column, value.toString());
    bool ok = true;
    switch (column.type) {
    case ColumnType::Integer: {
        // A floating value is rounded rather than cut: 2.5 becomes 3 and 2.4 becomes 2.
        if (type == QMetaType::Double || type == QMetaType::Float) return qRound(value.toDouble());
        const int v = value.toInt(&ok);
        if (ok) return v;
        break;
    }
    case ColumnType::Float:
    case ColumnType::Money: {
        const double v = value.toDouble(&ok);
        if (ok) return v;
        break;
    }
    case ColumnType::DateTime:
        if (type == QMetaType::QDateTime) return value.toDateTime().isValid() ? value : QVariant();
        // A plain date becomes the start of that day. No other type is accepted for a date column,
        // and any other type reaches the error below.
        if (type == QMetaType::QDate) return value.toDate().startOfDay();
        break;
    case ColumnType::String:
    case ColumnType::Char:
        return fromText(column, value.toString());
    }
    throw DataError(QString("Valor inválido para o campo '%1'.").arg(column.name));
}

bool sameValue(const QVariant& a, const QVariant& b) {
    // Two nulls count as equal, and a null never equals a value. This lets locate() search for an
    // empty column.
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    return a == b;
}

// Like the system: dd/mm/yyyy, with the time only when there is one.
QString dateTimeText(const QDateTime& t) {
    // A time of exactly 00:00:00 is indistinguishable from a date entered without a time, so both
    // show as date only.
    if (t.time() == QTime(0, 0)) return t.toString("dd/MM/yyyy");
    return t.toString("dd/MM/yyyy HH:mm:ss");
}

// Null gives empty text for every type. Dates ignore the mask, and an Integer without a mask is
// printed as a plain number.
QString formatValue(const ColumnDef& column, const QVariant& value, const QString& mask) {
    if (value.isNull()) return {};
    switch (column.type) {
    case ColumnType::Integer:
        return mask.isEmpty() ? QString::number(value.toInt())
                              : common::formatDisplayMask(mask, value.toInt());
    case ColumnType::Float:
    case ColumnType::Money:
        // Float and Money always go through formatDisplayMask, even when the mask is empty.
        return common::formatDisplayMask(mask, value.toDouble());
    case ColumnType::DateTime:
        return dateTimeText(value.toDateTime());
    case ColumnType::String:
    case ColumnType::Char:
        break;
    }
    return value.toString();
}

} // namespace

// Used by grids and by Field::displayText, with the column's display mask.
QString displayText(const ColumnDef& column, const QVariant& value) {
    return formatValue(column, value, column.displayMask);
}

// For editing, the edit format takes precedence, and the display mask is the fallback when there
// is no edit format.
QString editText(const ColumnDef& column, const QVariant& value) {
    return formatValue(column, value, column.editFormat.isEmpty() ? column.displayMask : column.editFormat);
}

// A statement being read; finishing it keeps a prepared statement for the next run.
class Cursor {
  public:
    // `owned` is null when the query is a prepared statement kept in Private::statements. The
    // cursor then only borrows the query, and the cache keeps it for the next run.
    Cursor(QSqlQuery* query, std::unique_ptr<QSqlQuery> owned) : m_owned(std::move(owned)), m_query(query) {}
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;
    // Finishing lets the next run of the same kept statement start fresh. It also makes SQLite
    // release the read; see Private::run.
    ~Cursor() { m_query->finish(); }
    bool next() { return m_query->next(); }
    QVariant value(int i) const { return m_query->value(i); }
    int numRowsAffected() const { return m_query->numRowsAffected(); }

  private:
    std::unique_ptr<QSqlQuery> m_owned;
    QSqlQuery* m_query;
};

struct Dataset::Private {
    // The back pointer lets the private methods emit the Dataset's signals.
    Dataset* q;
    QSqlDatabase db;
    SqlDialect sql;
    DatasetOptions opt;
    const TableDef* table = nullptr;
    QList<ColumnDef> columns; // the columns of this view, in table order
    // The table columns come first, at indexes 0 to n-1 matching `columns`, followed by the
    // look-up fields. Each Field's m_index counts within its own kind.
    std::vector<std::unique_ptr<Field>> fields;
    QHash<QString, Field*> byName; // lower-case names
    // A look-up field's m_index selects its function here. The function runs with the dataset,
    // whose current row it reads.
    std::vector<std::function<QVariant(Dataset&)>> lookups;
    // Indexes into `columns` that post() refuses to leave empty (see isMissing).
    QList<int> required;
    QStringList selectNames;                                                    // id, then the columns
    mutable std::unordered_map<QString, std::unique_ptr<QSqlQuery>> statements; // prepared navigation

    // A detail adds itself to its master's `details`, and each destructor clears the pointers on
    // both sides.
    Dataset* master = nullptr;
    // masterColumns[i] supplies the value for detailColumns[i]. setMaster checks that both lists
    // have the same size.
    QStringList masterColumns, detailColumns;
    QList<Dataset*> details;
    bool stale = false; // a detail whose master moved: reread on first access

    // Keyset navigation key: the order without the columns fixed by the conditions, id when not unique.
    QStringList keyColumns;
    QList<int> keyIndexes; // -1 for id
    // Computed by computeKeys. When false, fixedTerm hides the fixed columns from the planner
    // during navigation.
    bool fixedIndexed = true;

    DatasetState state = DatasetState::Inactive;
    bool modified = false;
    QList<Row> rows; // held in memory
    int index = -1;
    std::optional<Row> current; // keyset mode
    Row buffer;                 // the row being edited or inserted
    // The column indexes updateRow writes. An insert starts with the filter and master-link
    // columns already in this set.
    QSet<int> changed;
    bool bof = true, eof = true;
    const Row* shown = nullptr; // the row a look-up is computed for, when not the current one

    // setConditions fills pendingTerms, and applyConditions copies them into conditionTerms only
    // in open() and refresh(). A change therefore takes effect at the next open or refresh.
    QList<Condition> conditions; // as the window set them
    QList<Term> conditionTerms;  // in force since the last open() or refresh()
    QList<Term> pendingTerms;
    bool conditionsImpossible = false, pendingImpossible = false;

    // The terms every read of this view carries.
    struct Where {
        QList<Term> terms;
        bool impossible = false;
    };

    // True in both Edit and Insert states. Navigation first ends the edit through checkBrowseMode.
    bool editing() const { return state == DatasetState::Edit || state == DatasetState::Insert; }

    int columnIndex(const QString& name) const {
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }

    void requireOpen() const {
        if (state == DatasetState::Inactive)
            throw DataError(
                QString("Não é possível executar esta operação com a tabela %1 fechada.").arg(opt.name));
    }

    void requireWritable() const {
        if (opt.readOnly) throw DataError(QString("A tabela %1 é somente leitura.").arg(opt.name));
    }

    // The order decides what fields read. A look-up computed for another row wins first, then the
    // edit buffer, so a field shows its unsaved value. Only after those does the stored current
    // row count.
    const Row* currentRow() const {
        if (shown) return shown;
        if (editing()) return &buffer;
        if (opt.keyset) return current ? &*current : nullptr;
        return index >= 0 && index < rows.size() ? &rows[index] : nullptr;
    }

    QVariant valueAt(int column) {
        // Syncing first makes a stale detail reread its rows before its value is read.
        sync();
        const Row* row = currentRow();
        return row ? row->values.value(column) : QVariant();
    }

    // In held mode the unsaved inserted row sits in `rows` and is subtracted. In Insert state with
    // one held row, that gives zero stored rows. In keyset mode the row shown before the insert
    // stays in `current`.
    bool hasStoredRows() const {
        if (opt.keyset) return current.has_value();
        return rows.size() - (state == DatasetState::Insert ? 1 : 0) > 0;
    }

    // Runs a statement; `keep` keeps it prepared for the next call (navigation repeats a handful of
    // statements). The cursor finishes the statement when dropped, so SQLite holds no read open.
    Cursor run(const Statement& statement, bool keep = false) const {
        // When `keep` is true and the SQL text is already cached, the prepared query is reused
        // with new bindings. In every other case a new forward-only query is prepared, and a
        // non-kept query is deleted with its cursor.
        std::unique_ptr<QSqlQuery> owned;
        QSqlQuery* query = nullptr;
        if (auto it = statements.find(statement.text); keep && it != statements.end()) {
            query = it->second.get();
        } else {
            owned = std::make_unique<QSqlQuery>(db);
            owned->setForwardOnly(true);
            if (!owned->prepare(statement.text))
                throw DataError(describeDatabaseError(db, owned->lastError()));
            query = owned.get();
            // After the move `owned` is null, so the returned cursor borrows the cached query.
            if (keep) statements[statement.text] = std::move(owned);
        }
        for (int i = 0; i < statement.values.size(); ++i)
            query->bindValue(i, statement.values[i]); // the builder bound them for the dialect
        if (!query->exec()) {
            const QSqlError error = query->lastError();
            // The query is finished before throwing, because a kept statement would otherwise stay
            // open after the failure.
            query->finish();
            if (isUniqueViolation(error)) throw DataError(uniqueViolationMessage(*table, error));
            throw DataError(describeDatabaseError(db, error));
        }
        return Cursor(query, std::move(owned));
    }

    Row readRow(const Cursor& query) const {
        Row row;
        // Column 0 is the row id, because selectNames starts with kRowId. View column i is
        // therefore read from position i + 1.
        row.id = query.value(0).toLongLong();
        row.values.reserve(columns.size());
        for (int i = 0; i < columns.size(); ++i)
            row.values << fromDb(query.value(i + 1), columns[i].type);
        return row;
    }

    // SELECT id and the columns with the view's terms, unless they match nothing.
    std::optional<SelectBuilder> select(const Where& w) const {
        // Callers treat no builder as an empty result, so a view that matches nothing never
        // reaches the database.
        if (w.impossible) return std::nullopt;
        SelectBuilder b(sql, table->name);
        b.columns(selectNames);
        for (const Term& t : w.terms)
            b.where(t);
        return b;
    }

    // An equality on a column fixed by the filter or the master link. Navigation keeps the planner
    // off the column's own indexes when none of them continues with the key: SQLite would otherwise
    // read and sort the whole movement kind through (Fato, DAT_ENTRADA) instead of walking the key.
    Term fixedTerm(const QString& column, const QVariant& value, bool navigation) const {
        const ColumnDef* c = table->column(column);
        // The plain equality is used for non-navigation reads, when some index leads with the
        // fixed columns and goes on with the key, and for a column not in the table.
        if (!navigation || fixedIndexed || !c) return equalTerm(column, value);
        return equalTerm(sql.unindexed(column, c->type), value);
    }

    // The filter and the master link, values bound.
    Where baseWhere(bool navigation = false) {
        // The order is the filter, then the master link, then the window conditions. Each read
        // gets its terms again, so the master's current values are always used.
        Where w;
        if (!opt.filterColumn.isEmpty()) {
            if (opt.filterValue.isNull()) w.impossible = true; // "= NULL" holds for no row
            w.terms << fixedTerm(opt.filterColumn, opt.filterValue, navigation);
        }
        if (master) {
            // A closed master yields no rows, and the window conditions are not even added.
            if (!master->isOpen()) {
                w.impossible = true;
                return w;
            }
            for (int i = 0; i < masterColumns.size(); ++i) {
                const QVariant v = master->field(masterColumns[i]).value();
                if (v.isNull()) w.impossible = true;
                // A master value is brought to the detail column's type, so an Integer link column
                // compares with an integer and never with the master's text.
                w.terms << fixedTerm(detailColumns[i], coerce(columns[columnIndex(detailColumns[i])], v),
                                     navigation);
            }
        }
        // The impossible flags only add to one another, and terms are still collected. The
        // select() call then discards all of them.
        if (conditionsImpossible) w.impossible = true;
        w.terms << conditionTerms;
        return w;
    }

    // A window's condition as a term with bound values; std::nullopt when it restricts nothing.
    // `impossible` is set for a comparison with an empty value, which matches no row.
    std::optional<Term> conditionTerm(const Condition& c, bool& impossible) const {
        // The operator is trimmed and lower-cased, so " LIKE " is read as like. An unknown column
        // or operator throws before any value is converted.
        const ColumnDef* column = table->column(c.column);
        if (!column)
            throw DataError(QString("Coluna desconhecida na condição: %1.%2").arg(table->name, c.column));
        static const QHash<QString, Compare> comparisons{
            {"=", Compare::Equal},        {"<>", Compare::NotEqual}, {"<", Compare::Less},
            {"<=", Compare::LessOrEqual}, {">", Compare::Greater},   {">=", Compare::GreaterOrEqual},
            {"like", Compare::Like}};
        const QString op = c.op.trimmed().toLower();
        const bool text = isText(column->type);
        if (!comparisons.contains(op) && op != "starts with")
            throw DataError(
                QString("Operador desconhecido na condição sobre %1: %2").arg(column->name, c.op));
        if ((op == "like" || op == "starts with") && !text)
            throw DataError(QString("O operador %1 só se aplica a colunas de texto (%2).")
                                .arg(c.op.trimmed(), column->name));
        // Texts are compared whole: the column's length must not cut a longer value into a match.
        QVariant value;
        // A text condition keeps the whole value instead of going through fromText, which would
        // cut it to the column's length. An empty text becomes null.
        if (text)
            value =
                c.value.isNull() || c.value.toString().isEmpty() ? QVariant() : QVariant(c.value.toString());
        else
            value = coerce(*column, c.value);
        if (op == "starts with") {
            // A "starts with" condition with an empty prefix restricts nothing and is dropped.
            if (value.isNull()) return std::nullopt;
            return sql.startsWith(column->name, value.toString());
        }
        const Compare compare = comparisons.value(op);
        // An ordering such as "< null" can match no row. It marks the whole view empty instead of
        // producing a term. Equal and NotEqual with null are passed through to comparison.
        if (value.isNull() && compare != Compare::Equal && compare != Compare::NotEqual) {
            impossible = true;
            return std::nullopt;
        }
        return comparison(column->name, compare, value);
    }

    void applyConditions() {
        // Called only from open() and refresh(), which turns the pending terms of setConditions
        // into the terms in force.
        conditionTerms = pendingTerms;
        conditionsImpossible = pendingImpossible;
    }

    QList<Row> loadRows() {
        QList<Row> result;
        std::optional<SelectBuilder> b = select(baseWhere());
        if (!b) return result;
        // The row id is added to the order so rows with equal keys keep a stable order between
        // reloads, which reload() relies on to find rows again.
        Cursor query = run(b->orderBy(opt.order + QStringList{kRowId}).build(), true);
        while (query.next())
            result << readRow(query);
        return result;
    }

    QVariant keyValue(const Row& row, int k) const {
        // A missing id maps to a key index of -1, so every key ends in something that identifies a
        // row.
        return keyIndexes[k] < 0 ? QVariant(row.id)
                                 : row.values.value(keyIndexes[k]); // a grid may hand in a short row
    }

    // One indexed query: up to `limit` rows after (or before) `from` in the key order, or from the
    // position `offset` when there is no `from`.
    QList<Row> fetchPage(bool forward, const Row* from, int limit, qint64 offset = 0) {
        QList<Row> result;
        std::optional<SelectBuilder> b = select(baseWhere(true));
        // Both an empty view and a non-positive limit return no rows without running a query.
        if (!b || limit <= 0) return result;
        const Order direction = forward ? Order::Ascending : Order::Descending;
        if (from) {
            QVariantList key;
            for (int k = 0; k < keyColumns.size(); ++k)
                key << keyValue(*from, k);
            // With `from`, the key of that row bounds the page. Ascending reads onward from it and
            // Descending reads backward from it.
            b->after(keyColumns, key, direction);
        } else {
            b->orderBy(keyColumns, direction);
        }
        Cursor query = run(b->limit(limit).offset(offset).build(), true);
        while (query.next())
            result << readRow(query);
        return result;
    }

    std::optional<Row> fetch(bool forward, const Row* from) {
        // Navigation reads pages of one row, so next() and prior() each cost a single indexed
        // query.
        QList<Row> rows = fetchPage(forward, from, 1);
        if (rows.isEmpty()) return std::nullopt;
        return rows.takeFirst();
    }

    std::optional<Row> fetchById(qint64 id) {
        // This is not a navigation read, and it carries the view's terms. A row that no longer
        // matches the filter, the master or the conditions is not found.
        std::optional<SelectBuilder> b = select(baseWhere());
        if (!b) return std::nullopt;
        Cursor query = run(b->whereEqual(kRowId, id).build(), true);
        if (!query.next()) return std::nullopt;
        return readRow(query);
    }

    void computeKeys() {
        // Fixed columns are compared lower-cased, since the options, detail columns and index
        // definitions may spell them differently.
        QSet<QString> fixed;
        if (!opt.filterColumn.isEmpty()) fixed << opt.filterColumn.toLower();
        for (const QString& c : detailColumns)
            fixed << c.toLower();
        keyColumns.clear();
        keyIndexes.clear();
        for (const QString& c : opt.order) {
            if (fixed.contains(c.toLower())) continue;
            const int i = columnIndex(c);
            if (i < 0)
                throw DataError(QString("A coluna %1 da ordem de %2 não está na consulta.").arg(c, opt.name));
            keyColumns << columns[i].name;
            keyIndexes << i;
        }
        // The order identifies a row when a unique key lies within it and the fixed columns.
        QSet<QString> covered = fixed;
        // For example, an order of [EMPRESA, DATA] with EMPRESA fixed by the filter gives the key
        // [DATA]. Without a unique index inside {empresa, data}, the key becomes [DATA, id].
        for (const QString& c : opt.order)
            covered << c.toLower();
        bool unique = false;
        for (const IndexDef& index : table->indexes) {
            if (!index.unique) continue;
            bool inside = true;
            for (const QString& c : index.columns)
                inside = inside && covered.contains(c.toLower());
            unique = unique || inside;
        }
        // The id is also added when every ordered column is fixed, because the key must never be
        // empty.
        if (!unique || keyColumns.isEmpty()) {
            keyColumns << kRowId;
            keyIndexes << -1;
        }
        // Whether an index leads with the fixed columns and goes on with the key.
        fixedIndexed = fixed.isEmpty();
        // With no fixed columns the planner needs no help. Otherwise an index qualifies when its
        // first columns are exactly the fixed set, in any order, and its next column is the first
        // key column.
        for (const IndexDef& index : table->indexes) {
            // Skipping shorter indexes guarantees that index.columns[fixed.size()] exists.
            if (index.columns.size() <= fixed.size()) continue;
            QSet<QString> leading;
            for (int i = 0; i < fixed.size(); ++i)
                leading << index.columns[i].toLower();
            // keyColumns[0] may be the row id, and it then matches only an index that continues
            // with the id column.
            if (leading == fixed &&
                index.columns[fixed.size()].compare(keyColumns[0], Qt::CaseInsensitive) == 0)
                fixedIndexed = true;
        }
    }

    // The master moved, closed or changed a link value.
    void becomeStale() {
        // A closed detail has no rows to reread. open() sets `stale` itself when there is a
        // master.
        if (state == DatasetState::Inactive) return;
        stale = true;
        // Grandchildren go stale as well, since their own master, this detail, will move when it
        // rereads.
        for (Dataset* detail : details)
            detail->d->becomeStale();
        emit q->rowsReset();
        emit q->currentChanged();
    }

    void sync() {
        // Only a browsing dataset rereads. A detail left in Edit or Insert keeps its rows until it
        // returns to Browse. After a reread the first row is current.
        if (!stale || state != DatasetState::Browse) return;
        stale = false;
        if (opt.keyset) {
            current = fetch(true, nullptr);
            eof = !current;
        } else {
            rows = loadRows();
            index = rows.isEmpty() ? -1 : 0;
            eof = rows.isEmpty();
        }
        bof = true;
    }

    // The current row changed: details follow, windows redraw.
    void moved() {
        // The current row changed, so every detail must reread for the new link values.
        for (Dataset* detail : details)
            detail->d->becomeStale();
        emit q->currentChanged();
    }

    void reload(qint64 keepId, int fallbackIndex) {
        // keepId 0 means there is no row to keep.
        stale = false;
        rows = loadRows();
        index = -1;
        for (int i = 0; i < rows.size() && keepId; ++i)
            if (rows[i].id == keepId) index = i;
        // When the kept row is gone, the old position is kept and clamped: a fallback of 7 with 5
        // rows gives index 4.
        if (index < 0 && !rows.isEmpty()) index = qBound(0, fallbackIndex, int(rows.size()) - 1);
    }

    void dropEdit() {
        // The buffer, the changed set and the modified flag are always reset together, whichever
        // way an edit ends.
        buffer = {};
        changed.clear();
        modified = false;
    }

    bool isMissing(int column) const {
        // Unlike Field::isNull, a text made of spaces counts as a value here. Only null or empty
        // text fails a required column.
        const QVariant& v = buffer.values[column];
        return v.isNull() || (isText(columns[column].type) && v.toString().isEmpty());
    }

    // A write inside a unit of work belongs to it: after a rollback this object rereads its rows.
    void joinUnit() {
        // The unit records this dataset before the write, so a rollback of the unit can make it
        // reread.
        if (UnitOfWork* unit = UnitOfWork::active(db)) unit->touch(*q);
    }

    qint64 insertRow() {
        // Null values are left out of the INSERT, so the database's defaults apply to those
        // columns.
        InsertBuilder b(sql, table->name);
        for (int i = 0; i < columns.size(); ++i)
            if (!buffer.values[i].isNull()) b.value(columns[i].name, buffer.values[i]);
        const InsertStatement insert = b.returning(kRowId).build();
        // FollowUp reads the new key with a second statement after the insert. Otherwise the
        // insert itself returns the id.
        if (insert.newKey == NewKey::FollowUp) {
            run(insert.statement);
            return newKey(run(Statement{insert.keyQuery, {}}));
        }
        return newKey(run(insert.statement));
    }

    qint64 newKey(Cursor&& query) const {
        // Both paths read the key from the first result row, and a missing row is reported as a
        // failed insert.
        if (!query.next())
            throw DataError(QString("A inclusão em %1 não devolveu o registro.").arg(table->name));
        return query.value(0).toLongLong(); // the cursor then ends the statement, so the write commits
    }

    void updateRow() {
        // An edit that changed nothing sends no statement.
        if (changed.isEmpty()) return;
        UpdateBuilder b(sql, table->name);
        for (int i = 0; i < columns.size(); ++i)
            if (changed.contains(i)) b.set(columns[i].name, buffer.values[i]);
        Cursor query = run(b.whereEqual(kRowId, buffer.id).build());
        // A row count of zero means the id was not found, so the row was deleted elsewhere since
        // it was read.
        if (query.numRowsAffected() == 0)
            throw DataError(QString("O registro de %1 não existe mais: foi excluído por outro usuário.")
                                .arg(table->name));
    }
};

// ---------------------------------------------------------------------------------------------------------
// Field

QVariant Field::value() const {
    // A look-up field is computed on each read. It returns null while the dataset is closed;
    // otherwise it returns whatever its function gives for the current row, or for `shown` while
    // lookupValue runs.
    Dataset& ds = *m_owner;
    if (m_lookup) {
        if (!ds.isOpen()) return {};
        return ds.d->lookups[m_index](ds);
    }
    return ds.d->valueAt(m_index);
}

bool Field::isNull() const {
    const QVariant v = value();
    // For text fields, blank text also counts as null, unlike isMissing.
    if (v.isNull()) return true;
    return isText(m_def.type) && v.toString().trimmed().isEmpty();
}

QString Field::asString() const {
    const QVariant v = value();
    if (v.isNull()) return {};
    // Float and Money go through formatFloat; everything else uses formatValue with no mask.
    // Integers therefore come out as plain numbers and dates as dd/MM/yyyy, with the time only
    // when it is not midnight.
    if (isNumber(m_def.type)) return common::formatFloat(v.toDouble());
    return formatValue(m_def, v, {});
}

int Field::asInteger() const {
    const QVariant v = value();
    if (v.isNull()) return 0;
    switch (m_def.type) {
    case ColumnType::Integer:
        return v.toInt();
    case ColumnType::Float:
    case ColumnType::Money:
        // Float and Money values are rounded to the nearest integer. Text is parsed by the
        // system's rules, and a date reaches the error below. A null value gives 0 for every type.
        return qRound(v.toDouble());
    case ColumnType::String:
    case ColumnType::Char:
        try {
            return common::toInteger(v.toString());
        } catch (const common::ConversionError& e) {
            throw DataError(e.message());
        }
    case ColumnType::DateTime:
        break;
    }
    throw DataError(QString("O campo '%1' não é numérico.").arg(m_def.name));
}

double Field::asFloat() const {
    const QVariant v = value();
    if (v.isNull()) return 0;
    switch (m_def.type) {
    case ColumnType::Integer:
    case ColumnType::Float:
    case ColumnType::Money:
        return v.toDouble();
    case ColumnType::String:
    case ColumnType::Char:
        try {
            return common::toFloat(v.toString());
        } catch (const common::ConversionError& e) {
            throw DataError(e.message());
        }
    case ColumnType::DateTime:
        break;
    }
    throw DataError(QString("O campo '%1' não é numérico.").arg(m_def.name));
}

QDateTime Field::asDateTime() const {
    const QVariant v = value();
    if (v.isNull()) return {};
    if (m_def.type == ColumnType::DateTime) return v.toDateTime();
    // Text is read as if it were a date column, so a field holding only separators gives an
    // invalid QDateTime, as does a null value.
    if (isText(m_def.type))
        return fromText(plainColumn(m_def.name, ColumnType::DateTime), v.toString()).toDateTime();
    throw DataError(QString("O campo '%1' não é uma data.").arg(m_def.name));
}

QString Field::displayText() const {
    return data::displayText(m_def, value());
}

QString Field::editText() const {
    return data::editText(m_def, value());
}

void Field::setValue(const QVariant& value) {
    Dataset& ds = *m_owner;
    Dataset::Private& p = *ds.d;
    // The checks come before the conversion and the conversion comes before edit(). A refused or
    // unconvertible value therefore never starts an edit.
    if (m_lookup)
        throw DataError(QString("O campo '%1' é calculado e não pode ser alterado.").arg(m_def.name));
    p.requireOpen();
    p.requireWritable();
    const QVariant v = coerce(m_def, value);
    // On an empty dataset, edit() starts an insert instead.
    if (!p.editing()) ds.edit();
    p.buffer.values[m_index] = v;
    p.changed.insert(m_index);
    p.modified = true;
    emit ds.fieldChanged(m_def.name);
    // Only the details linked through this column reread. Their master-link terms read this field,
    // which now returns the buffer's value.
    for (Dataset* detail : p.details)
        if (detail->d->masterColumns.contains(m_def.name, Qt::CaseInsensitive)) detail->d->becomeStale();
}

void Field::setAsString(const QString& text) {
    // Checked here as well, so a look-up field reports that it cannot be changed before any
    // conversion error.
    if (m_lookup)
        throw DataError(QString("O campo '%1' é calculado e não pode ser alterado.").arg(m_def.name));
    setValue(fromText(m_def, text));
}

void Field::clear() {
    // The null value passes through coerce unchanged, so clearing always gives null.
    setValue(QVariant());
}

// ---------------------------------------------------------------------------------------------------------
// Dataset

Dataset::Dataset(QSqlDatabase db, DatasetOptions options, QObject* parent) : QObject(parent), d(new Private) {
    // The name defaults to the table's name and is used in messages and as the object name. The
    // schema comes from the options when given.
    d->q = this;
    d->db = std::move(db);
    d->sql = SqlDialect::of(d->db);
    d->opt = std::move(options);
    if (d->opt.name.isEmpty()) d->opt.name = d->opt.table;
    setObjectName(d->opt.name);
    d->table = (d->opt.schema ? *d->opt.schema : companySchema()).table(d->opt.table);
    if (!d->table) throw DataError(QString("Tabela desconhecida: %1").arg(d->opt.table));
    // The chosen columns keep the table's order, whatever order opt.columns lists them in. Unknown
    // names are checked afterwards and throw.
    if (d->opt.columns.isEmpty()) {
        d->columns = d->table->columns;
    } else {
        for (const ColumnDef& c : d->table->columns)
            if (d->opt.columns.contains(c.name, Qt::CaseInsensitive)) d->columns << c;
        for (const QString& name : d->opt.columns)
            if (!d->table->column(name))
                throw DataError(QString("Coluna desconhecida: %1.%2").arg(d->table->name, name));
    }
    // A format entry overrides only the masks it fills; an empty mask in it keeps the column's
    // own.
    for (const ColumnDef& format : d->opt.formats) {
        auto it = std::find_if(d->columns.begin(), d->columns.end(), [&](const ColumnDef& c) {
            return c.name.compare(format.name, Qt::CaseInsensitive) == 0;
        });
        if (it == d->columns.end())
            throw DataError(QString("Coluna desconhecida: %1.%2").arg(d->table->name, format.name));
        for (auto mask : {&ColumnDef::displayMask, &ColumnDef::editMask, &ColumnDef::editFormat})
            if (!(format.*mask).isEmpty()) (*it).*mask = format.*mask;
    }
    d->selectNames = QStringList{kRowId};
    for (int i = 0; i < d->columns.size(); ++i) {
        const ColumnDef& c = d->columns[i];
        d->selectNames << c.name;
        // Field i reads value i of each row, which matches `columns` and selectNames offset by the
        // id.
        d->fields.push_back(std::unique_ptr<Field>(new Field(this, c, false, i)));
        d->byName.insert(c.name.toLower(), d->fields.back().get());
        // A column is required when its definition says so or when the options add it.
        if (c.required || d->opt.requiredExtra.contains(c.name, Qt::CaseInsensitive)) d->required << i;
    }
    if (!d->opt.filterColumn.isEmpty()) {
        const ColumnDef* c = d->table->column(d->opt.filterColumn);
        if (!c)
            throw DataError(QString("Coluna desconhecida: %1.%2").arg(d->table->name, d->opt.filterColumn));
        // The filter value is brought to the column's type once, here. baseWhere and insert() use
        // it as stored. The filter column need not be among the view's columns.
        d->opt.filterValue = coerce(*c, d->opt.filterValue);
    }
}

Dataset::~Dataset() {
    // A master being destroyed leaves its details unlinked. Their next baseWhere then has no
    // master terms.
    if (d->master) d->master->d->details.removeAll(this);
    for (Dataset* detail : d->details)
        detail->d->master = nullptr;
}

const QString& Dataset::name() const {
    return d->opt.name;
}
const TableDef& Dataset::tableDef() const {
    return *d->table;
}
const DatasetOptions& Dataset::options() const {
    return d->opt;
}
QSqlDatabase Dataset::database() const {
    return d->db;
}
const QList<ColumnDef>& Dataset::columns() const {
    return d->columns;
}

void Dataset::setConditions(QList<Condition> conditions) {
    // Conditions are converted now, so a bad column or operator throws here. The previous
    // conditions stay untouched, because nothing is assigned until the whole loop has succeeded.
    QList<Term> terms;
    bool impossible = false;
    for (const Condition& c : conditions)
        if (std::optional<Term> t = d->conditionTerm(c, impossible)) terms << *t;
    d->conditions = std::move(conditions);
    d->pendingTerms = std::move(terms);
    d->pendingImpossible = impossible;
}

QList<Condition> Dataset::conditions() const {
    return d->conditions;
}

void Dataset::setMaster(Dataset* master, QStringList masterColumns, QStringList detailColumns) {
    // All checks run before the link changes, so a refused link leaves the old one in place.
    if (masterColumns.size() != detailColumns.size())
        throw DataError(QString("Ligação mestre-detalhe inválida em %1.").arg(d->opt.name));
    for (const QString& c : detailColumns)
        if (d->columnIndex(c) < 0)
            throw DataError(QString("Coluna desconhecida: %1.%2").arg(d->table->name, c));
    for (const QString& c : masterColumns)
        if (!master->findField(c))
            throw DataError(QString("Coluna desconhecida: %1.%2").arg(master->tableDef().name, c));
    // Moving to a new master removes this dataset from the previous master's details.
    if (d->master) d->master->d->details.removeAll(this);
    d->master = master;
    d->masterColumns = std::move(masterColumns);
    d->detailColumns = std::move(detailColumns);
    master->d->details << this;
    // An open detail rereads for the new link on first access.
    if (isOpen()) d->becomeStale();
}

Dataset* Dataset::master() const {
    return d->master;
}

void Dataset::addLookupField(const QString& name, int length, std::function<QVariant(Dataset&)> compute) {
    // A name already used by a column or by another look-up is refused, since byName holds both
    // kinds.
    if (d->byName.contains(name.toLower()))
        throw DataError(QString("Campo repetido: %1.%2").arg(d->opt.name, name));
    // The look-up's index counts only look-ups, and Field::value uses it to pick the function.
    const int index = int(d->lookups.size());
    d->lookups.push_back(std::move(compute));
    d->fields.push_back(
        std::unique_ptr<Field>(new Field(this, plainColumn(name, ColumnType::String, length), true, index)));
    d->byName.insert(name.toLower(), d->fields.back().get());
}

void Dataset::open() {
    // Opening an open dataset does nothing. Conditions set since the last open take effect here.
    if (isOpen()) return;
    d->applyConditions();
    if (d->opt.keyset) d->computeKeys();
    // A detail runs a SELECT matching no row, only so that unknown columns fail at open. Its rows
    // are left stale until first read, when the master's values are known.
    if (d->master) {
        // The rows wait for the first access; the columns are checked now.
        d->run(SelectBuilder(d->sql, d->table->name).columns(d->selectNames).never().build());
        d->rows.clear();
        d->current.reset();
        d->index = -1;
        d->stale = true;
    } else if (d->opt.keyset) {
        d->current = d->fetch(true, nullptr);
        d->eof = !d->current;
    } else {
        d->rows = d->loadRows();
        d->index = d->rows.isEmpty() ? -1 : 0;
        d->eof = d->rows.isEmpty();
    }
    d->bof = true;
    d->dropEdit();
    d->state = DatasetState::Browse;
    // Signals go out after the state is Browse, so handlers can read fields. moved() then marks
    // this dataset's details stale.
    emit opened();
    emit stateChanged();
    emit rowsReset();
    d->moved();
}

void Dataset::close() {
    if (!isOpen()) return;
    // The state changes before anything else so that no handler sees a closed dataset still
    // holding rows.
    d->state = DatasetState::Inactive;
    d->dropEdit();
    d->statements.clear(); // reopening after an upgrade must not reuse old plans
    d->rows.clear();
    d->current.reset();
    d->index = -1;
    d->stale = false;
    d->bof = d->eof = true;
    emit closed();
    emit stateChanged();
    emit rowsReset();
    // The details go stale. When they sync, the closed master makes their view match nothing.
    d->moved();
}

bool Dataset::isOpen() const {
    return d->state != DatasetState::Inactive;
}

void Dataset::refresh() {
    // Refreshing ends any edit first: a modified buffer is posted and an unmodified one cancelled.
    d->requireOpen();
    checkBrowseMode();
    d->applyConditions();
    d->stale = false;
    if (d->opt.keyset) {
        // The current row is reread by id. If it was deleted or no longer matches, the row after
        // its old key is taken, and failing that the row before.
        if (d->current) {
            const Row old = *d->current;
            std::optional<Row> row = d->fetchById(old.id);
            if (!row) row = d->fetch(true, &old);
            if (!row) row = d->fetch(false, &old);
            d->current = row;
        } else {
            d->current = d->fetch(true, nullptr);
        }
        // Both flags are true when the view is empty and false otherwise.
        d->bof = d->eof = !d->current;
    } else {
        // In held mode the same row is found again by id. When it is gone, the old index is
        // clamped to the new rows.
        const Row* row = d->currentRow();
        d->reload(row ? row->id : 0, d->index);
        d->bof = d->eof = d->rows.isEmpty();
    }
    emit rowsReset();
    d->moved();
}

DatasetState Dataset::state() const {
    return d->state;
}
bool Dataset::isModified() const {
    return d->editing() && d->modified;
}

void Dataset::first() {
    d->requireOpen();
    checkBrowseMode();
    d->sync();
    if (d->opt.keyset)
        d->current = d->fetch(true, nullptr);
    else
        d->index = d->rows.isEmpty() ? -1 : 0;
    // After first(), bof is true at once, while eof is true only when there is no row.
    d->bof = true;
    d->eof = !d->hasStoredRows();
    d->moved();
}

void Dataset::last() {
    d->requireOpen();
    checkBrowseMode();
    d->sync();
    if (d->opt.keyset)
        d->current = d->fetch(false, nullptr);
    else
        d->index = int(d->rows.size()) - 1;
    // After last(), eof is true while the last row is current, and bof is true only when there are
    // no rows.
    d->eof = true;
    d->bof = !d->hasStoredRows();
    d->moved();
}

void Dataset::next() {
    d->requireOpen();
    checkBrowseMode();
    d->sync();
    // At eof nothing happens. When no further row exists the current row stays, eof becomes true
    // and no move is signalled.
    if (d->eof) return;
    bool movedOn = false;
    if (d->opt.keyset) {
        if (d->current) {
            if (std::optional<Row> row = d->fetch(true, &*d->current)) {
                d->current = row;
                movedOn = true;
            }
        }
    } else if (d->index + 1 < d->rows.size()) {
        ++d->index;
        movedOn = true;
    }
    if (!movedOn) {
        d->eof = true;
        return;
    }
    d->bof = d->eof = false;
    d->moved();
}

void Dataset::prior() {
    d->requireOpen();
    checkBrowseMode();
    d->sync();
    // This mirrors next(). At bof nothing happens, and running past the first row only sets bof.
    if (d->bof) return;
    bool movedOn = false;
    if (d->opt.keyset) {
        if (d->current) {
            if (std::optional<Row> row = d->fetch(false, &*d->current)) {
                d->current = row;
                movedOn = true;
            }
        }
    } else if (d->index > 0) {
        --d->index;
        movedOn = true;
    }
    if (!movedOn) {
        d->bof = true;
        return;
    }
    d->bof = d->eof = false;
    d->moved();
}

bool Dataset::bof() const {
    d->sync();
    return d->bof;
}

bool Dataset::eof() const {
    d->sync();
    return d->eof;
}

bool Dataset::isEmpty() const {
    if (!isOpen()) return true;
    d->sync();
    // An inserted row makes the dataset non-empty even before it is stored.
    return d->state != DatasetState::Insert && !d->hasStoredRows();
}

int Dataset::recordCount() const {
    if (!isOpen()) return 0;
    d->sync();
    // In held mode the unsaved inserted row is not counted.
    if (!d->opt.keyset) return int(d->rows.size()) - (d->state == DatasetState::Insert ? 1 : 0);
    // In keyset mode this counts with the same terms as the reads, without the navigation hint,
    // and an empty view gives 0 without a query.
    std::optional<SelectBuilder> b = d->select(d->baseWhere());
    if (!b) return 0;
    Cursor query = d->run(b->count().build(), true);
    return query.next() ? query.value(0).toInt() : 0;
}

bool Dataset::locate(const QStringList& columns, const QVariantList& values) {
    d->requireOpen();
    // Columns are checked and values converted before the edit ends, so a bad search never posts a
    // pending edit.
    if (columns.size() != values.size() || columns.isEmpty())
        throw DataError(QString("Pesquisa inválida em %1.").arg(d->opt.name));
    QList<int> indexes;
    QVariantList wanted;
    for (int i = 0; i < columns.size(); ++i) {
        const int c = d->columnIndex(columns[i]);
        if (c < 0) throw DataError(QString("Campo '%1' não encontrado.").arg(columns[i]));
        indexes << c;
        wanted << coerce(d->columns[c], values[i]);
    }
    checkBrowseMode();
    d->sync();
    // In keyset mode the first matching row in key order becomes current, found with a single
    // query.
    if (d->opt.keyset) {
        std::optional<SelectBuilder> b = d->select(d->baseWhere(true));
        if (!b) return false;
        for (int i = 0; i < indexes.size(); ++i)
            b->whereEqual(d->columns[indexes[i]].name, wanted[i]);
        Cursor query = d->run(b->orderBy(d->keyColumns).limit(1).build(), true);
        if (!query.next()) return false;
        d->current = d->readRow(query);
    } else {
        // In held mode the rows are scanned in their loaded order using sameValue, so a null
        // searched value finds a null column.
        int found = -1;
        for (int r = 0; r < d->rows.size() && found < 0; ++r) {
            bool match = true;
            for (int i = 0; i < indexes.size() && match; ++i)
                match = sameValue(d->rows[r].values[indexes[i]], wanted[i]);
            if (match) found = r;
        }
        // When no row matches, the position and flags stay as they were.
        if (found < 0) return false;
        d->index = found;
    }
    d->bof = d->eof = false;
    d->moved();
    return true;
}

Field& Dataset::field(const QString& name) {
    // field() throws with the dataset's name, while findField returns null. Both ignore case.
    if (Field* f = findField(name)) return *f;
    throw DataError(QString("%1: Campo '%2' não encontrado.").arg(d->opt.name, name));
}

Field* Dataset::findField(const QString& name) {
    return d->byName.value(name.toLower());
}

QList<Field*> Dataset::fields() {
    QList<Field*> result;
    for (const auto& f : d->fields)
        result << f.get();
    return result;
}

void Dataset::edit() {
    d->requireOpen();
    d->requireWritable();
    d->sync();
    // Editing while already editing keeps the buffer and its changes.
    if (d->editing()) return;
    if (!d->hasStoredRows()) {
        insert();
        return;
    }
    // The buffer is a copy of the stored row, id included. updateRow uses that id, and the stored
    // row stays unchanged until post() rereads.
    d->buffer = *d->currentRow();
    d->changed.clear();
    d->modified = false;
    d->state = DatasetState::Edit;
    emit stateChanged();
}

void Dataset::insert() {
    d->requireOpen();
    d->requireWritable();
    // A pending edit is posted or cancelled first, so only one unsaved row exists at a time.
    checkBrowseMode();
    d->sync();
    Row row;
    row.values = QVariantList(d->columns.size());
    QList<int> set;
    // The new row starts with id 0. Its filter value and master-link values are filled in and
    // marked changed, so the INSERT carries them.
    if (const int f = d->columnIndex(d->opt.filterColumn); f >= 0) {
        row.values[f] = d->opt.filterValue;
        set << f;
    }
    if (d->master) {
        for (int i = 0; i < d->masterColumns.size(); ++i) {
            const int c = d->columnIndex(d->detailColumns[i]);
            row.values[c] = coerce(d->columns[c], d->master->field(d->masterColumns[i]).value());
            set << c;
        }
    }
    d->buffer = row;
    d->changed = QSet<int>(set.begin(), set.end());
    // In held mode the new row is placed at the current index, or at 0 when none, so it appears
    // where the cursor stands.
    if (!d->opt.keyset) {
        d->index = qMax(0, d->index);
        d->rows.insert(d->index, row);
    }
    d->state = DatasetState::Insert;
    d->bof = d->eof = false;
    emit stateChanged();
    emit rowsReset();
    d->moved();
    // afterInsert can fill defaults. Because `modified` is reset after it runs, an insert holding
    // only defaults is cancelled, not posted, when checkBrowseMode ends it.
    if (afterInsert) afterInsert(*this);
    d->modified = false;
}

void Dataset::post() {
    d->requireOpen();
    if (!d->editing()) return;
    // Details finish their own edits first; a detail row being edited may belong to this row.
    for (Dataset* detail : d->details)
        detail->checkBrowseMode();
    if (beforePost) beforePost(*this);
    // beforePost may cancel the edit, and post then stops without writing. It may also throw
    // Abort.
    if (!d->editing()) return; // the event cancelled
    // Required columns are checked after beforePost, so the event can still fill them.
    for (int i : d->required)
        if (d->isMissing(i)) throw DataError(QString("Field '%1' must have a value").arg(d->columns[i].name));
    qint64 id = d->buffer.id;
    // The unit is joined before the write, so the write is covered even if it fails partway.
    d->joinUnit();
    if (d->state == DatasetState::Insert)
        id = d->insertRow();
    else
        d->updateRow();

    const int oldIndex = d->index;
    Row stored = d->buffer;
    stored.id = id;
    d->state = DatasetState::Browse;
    d->dropEdit();
    // In keyset mode the written row is reread by id. When it no longer matches the view, the
    // buffer's copy with its new id stays current.
    if (d->opt.keyset) {
        d->stale = false;
        std::optional<Row> row = d->fetchById(id);
        d->current = row ? *row : stored;
    } else {
        // In held mode all rows are reread. The written row is found at its sorted place, or the
        // old index is used when it left the view.
        d->reload(id, oldIndex);
    }
    // The flags are cleared even if the row left the view, because a row is always current after a
    // post.
    d->bof = d->eof = false;
    emit stateChanged();
    emit rowsReset();
    d->moved();
    if (afterPost) afterPost(*this);
}

void Dataset::cancel() {
    if (!d->editing()) return;
    // The state is read before it is reset; it decides whether a held placeholder row must be
    // removed.
    const bool wasInsert = d->state == DatasetState::Insert;
    d->state = DatasetState::Browse;
    d->dropEdit();
    // Removing the placeholder leaves the row that was at its index current, clamped to the last
    // row.
    if (wasInsert && !d->opt.keyset) {
        d->rows.removeAt(d->index);
        if (d->index >= d->rows.size()) d->index = int(d->rows.size()) - 1;
    }
    // The flags change only when no rows remain; otherwise they keep their previous values.
    if (!d->hasStoredRows()) d->bof = d->eof = true;
    emit stateChanged();
    if (wasInsert) emit rowsReset();
    d->moved();
}

void Dataset::remove() {
    d->requireOpen();
    d->requireWritable();
    d->sync();
    // Deleting an unsaved insert only discards it, and no statement runs.
    if (d->state == DatasetState::Insert) {
        cancel();
        return;
    }
    if (!d->hasStoredRows()) throw DataError(QString("Não há registro para excluir em %1.").arg(d->opt.name));
    // Details finish their edits before their master row goes. beforeDelete may then throw Abort
    // to stop the delete.
    for (Dataset* detail : d->details)
        detail->checkBrowseMode();
    if (beforeDelete) beforeDelete(*this);
    // The row to delete is read after beforeDelete, and always from the stored row. Any edits in
    // the buffer are discarded below.
    const Row gone = d->opt.keyset ? *d->current : d->rows[d->index];
    d->joinUnit();
    d->run(DeleteBuilder(d->sql, d->table->name).whereEqual(kRowId, gone.id).build());

    // Only a delete during Edit changes the state, so only then is stateChanged emitted.
    const bool wasEditing = d->editing();
    d->state = DatasetState::Browse;
    d->dropEdit();
    // In keyset mode the row after the deleted key becomes current, or the one before it at the
    // end.
    if (d->opt.keyset) {
        std::optional<Row> row = d->fetch(true, &gone);
        if (!row) row = d->fetch(false, &gone);
        d->current = row;
    } else {
        // In held mode the row is removed in memory without rereading, and the index is clamped to
        // the new last row.
        d->rows.removeAt(d->index);
        if (d->index >= d->rows.size()) d->index = int(d->rows.size()) - 1;
    }
    d->bof = d->eof = !d->hasStoredRows();
    if (wasEditing) emit stateChanged();
    emit rowsReset();
    d->moved();
}

void Dataset::checkBrowseMode() {
    // Details first, recursively, so a master never posts while a detail row is still unsaved.
    if (!isOpen()) return;
    for (Dataset* detail : d->details)
        detail->checkBrowseMode();
    if (!d->editing()) return;
    // A modified buffer is posted, which may throw and leave the edit open. An unmodified one is
    // cancelled.
    if (d->modified)
        post();
    else
        cancel();
}

QList<DatasetRow> Dataset::readPage(const DatasetRow* from, int count, bool forward) {
    // Grids read pages of rows here without moving the current row.
    if (!isOpen() || count <= 0) return {};
    d->sync();
    if (d->opt.keyset) return d->fetchPage(forward, from, count);
    // Held rows: the stored ones in their order, found again by id.
    QList<Row> stored;
    for (const Row& r : d->rows)
        if (r.id != 0) stored << r;
    // Held mode reads only stored rows: the placeholder, with id 0, is skipped, and `from` is
    // found again by id. With ids [5, 9, 12], from 9 forward with count 2 gives [12], and backward
    // gives [5].
    qsizetype start = forward ? 0 : stored.size() - 1;
    if (from) {
        qsizetype at = -1;
        for (qsizetype i = 0; i < stored.size() && at < 0; ++i)
            if (stored[i].id == from->id) at = i;
        // A `from` row that is no longer held gives an empty page.
        if (at < 0) return {};
        start = forward ? at + 1 : at - 1;
    }
    QList<DatasetRow> result;
    for (qsizetype i = start; i >= 0 && i < stored.size() && result.size() < count; i += forward ? 1 : -1)
        result << stored[i];
    return result;
}

QList<DatasetRow> Dataset::readPageAt(qint64 offset, int count) {
    if (!isOpen() || count <= 0) return {};
    d->sync();
    // A negative offset is read as 0. In held mode the offset counts stored rows only: rows [5, 0,
    // 9, 12] with offset 1 and count 2 give [9, 12].
    offset = qMax<qint64>(0, offset);
    if (d->opt.keyset) return d->fetchPage(true, nullptr, count, offset);
    QList<DatasetRow> result;
    for (const Row& r : d->rows) {
        if (r.id == 0) continue;
        if (offset > 0) {
            --offset;
            continue;
        }
        if (result.size() == count) break;
        result << r;
    }
    return result;
}

QStringList Dataset::lookupNames() const {
    QStringList names;
    for (const auto& f : d->fields)
        if (f->isLookup()) names << f->name();
    return names;
}

QVariant Dataset::lookupValue(const DatasetRow& row, const QString& lookupName) {
    Field* f = findField(lookupName);
    if (!f || !f->isLookup())
        throw DataError(QString("%1: Campo calculado '%2' não encontrado.").arg(d->opt.name, lookupName));
    // The name is checked first, so an unknown look-up throws even while the dataset is closed.
    if (!isOpen()) return {};
    // The function reads the fields of "the current row": for its run, that is `row`.
    struct Shown {
        const Row*& slot;
        const Row* saved;
        // The guard restores the previous row even when the function throws. Nested calls from
        // other look-ups therefore unwind correctly.
        ~Shown() { slot = saved; }
    } shown{d->shown, d->shown};
    // For this call, currentRow() returns `row`, so the function's field reads see that row.
    d->shown = &row;
    return d->lookups[f->m_index](*this);
}

qint64 Dataset::currentId() const {
    // 0 while closed or empty. While inserting it is also 0, since the buffer's id is 0 until
    // post.
    if (!isOpen()) return 0;
    d->sync();
    const Row* row = d->currentRow();
    return row ? row->id : 0;
}

bool Dataset::moveTo(qint64 id) {
    d->requireOpen();
    checkBrowseMode();
    d->sync();
    // Any edit ends before the id is checked, so even a refused id posts or cancels the pending
    // edit.
    if (id <= 0) return false;
    if (d->opt.keyset) {
        // The row is looked up with the view's terms, so an id outside the filter, master or
        // conditions is not reached.
        std::optional<Row> row = d->fetchById(id);
        if (!row) return false;
        d->current = row;
    } else {
        int found = -1;
        for (int i = 0; i < d->rows.size() && found < 0; ++i)
            if (d->rows[i].id == id) found = i;
        if (found < 0) return false;
        d->index = found;
    }
    d->bof = d->eof = false;
    d->moved();
    return true;
}

qint64 Dataset::currentPosition() const {
    if (!isOpen()) return -1;
    d->sync();
    // The result is zero-based among stored rows. During an insert the placeholder itself has no
    // position, so the result is -1.
    if (!d->opt.keyset) {
        qint64 position = 0;
        for (int i = 0; i < d->rows.size(); ++i) {
            if (d->rows[i].id == 0) continue; // a row being inserted is not stored yet
            if (i == d->index) return position;
            ++position;
        }
        return -1;
    }
    if (!d->current) return -1;
    // In keyset mode this counts the rows ahead of the current key in key order, which is its
    // zero-based position. It costs one COUNT query.
    std::optional<SelectBuilder> b = d->select(d->baseWhere(true));
    if (!b) return -1;
    QVariantList key;
    for (int k = 0; k < d->keyColumns.size(); ++k)
        key << d->keyValue(*d->current, k);
    b->where(keyComparison(d->sql, d->keyColumns, key, Order::Descending));
    Cursor query = d->run(b->count().build(), true);
    return query.next() ? query.value(0).toLongLong() : -1;
}

int Dataset::cachedRowCount() const {
    // The count includes an unsaved inserted row, unlike recordCount. Keyset mode holds no rows
    // and gives 0.
    if (d->opt.keyset || !isOpen()) return 0;
    d->sync();
    return int(d->rows.size());
}

QVariant Dataset::cachedValue(int row, const QString& column) const {
    if (d->opt.keyset || !isOpen()) return {};
    d->sync();
    // An out-of-range row or an unknown column gives null.
    if (row < 0 || row >= d->rows.size()) return {};
    const int c = d->columnIndex(column);
    if (c < 0) {
        Field* f = d->byName.value(column.toLower());
        if (!f || !f->isLookup()) return {};
        // A copy: the look-up may read other table objects, which must not pull the row from under it.
        const Row shown = row == d->index && d->editing() ? d->buffer : d->rows[row];
        return const_cast<Dataset*>(this)->lookupValue(shown, f->name());
    }
    // While the current row is being edited, grids read the buffer so unsaved values show.
    if (row == d->index && d->editing()) return d->buffer.values[c];
    return d->rows[row].values[c];
}

int Dataset::currentIndex() const {
    // Keyset mode has no row index and gives -1, as does a closed dataset.
    if (d->opt.keyset || !isOpen()) return -1;
    d->sync();
    return d->index;
}

void Dataset::setCurrentIndex(int row) {
    // In keyset mode this does nothing. An out-of-range index or the current one is ignored as
    // well.
    if (d->opt.keyset) return;
    d->requireOpen();
    d->sync();
    if (row == d->index || row < 0 || row >= d->rows.size()) return;
    // Ending the edit may add, drop or reorder rows: find the wanted row again by its id.
    const qint64 wanted = d->rows[row].id;
    checkBrowseMode();
    d->sync();
    int found = -1;
    for (int i = 0; i < d->rows.size() && found < 0; ++i)
        if (d->rows[i].id == wanted) found = i;
    // When the wanted row disappeared while the edit ended, the current row stays.
    if (found < 0 || found == d->index) return;
    d->index = found;
    d->bof = d->eof = false;
    d->moved();
}

} // namespace brasalis::data
