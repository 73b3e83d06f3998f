#pragma once
// A table object: one view of a table with a current row, the states browse/edit/insert,
// typed fields, filters, an order, a master-detail link, look-up columns and table events.
// Large tables are navigated with keyset queries on their indexed order (nothing big is read);
// small tables (reference data, the detail rows of one master row) are held in memory.
#include "data/database.h"
#include "data/schema.h"

#include <QObject>
#include <QSqlDatabase>
#include <QVariant>
#include <functional>
#include <memory>

namespace brasalis::data {

class Dataset;

enum class DatasetState { Inactive, Browse, Edit, Insert };

// A stored row: its id and its values in columns() order.
struct DatasetRow {
    qint64 id = 0;
    QVariantList values;
};

// A condition a window sets on a table object, besides its fixed filter. Operators: "=", "<>", "<",
// "<=", ">", ">=", "like" (the value is the pattern) and "starts with" (a case-sensitive prefix of a
// text column; % and _ are plain characters). Values are always bound; "=" and "<>" with an empty value
// mean IS NULL and IS NOT NULL, the other operators then match nothing.
struct Condition {
    QString column;
    QString op;
    QVariant value;
};

// A column's value as shown (display mask; dd/mm/yyyy, with the time when there is one) and as edited
// (edit format, else the display mask).
QString displayText(const ColumnDef& column, const QVariant& value);
QString editText(const ColumnDef& column, const QVariant& value);

// A field of the current row. Values are typed: Integer int, Float/Money double, DateTime QDateTime,
// String/Char QString; an empty value is a null QVariant.
class Field {
  public:
    const ColumnDef& def() const { return m_def; }
    QString name() const { return m_def.name; }
    QVariant value() const;
    bool isNull() const; // null, or an empty/blank text
    QString asString() const;
    int asInteger() const;
    double asFloat() const;
    QDateTime asDateTime() const;
    QString displayText() const;          // through the display mask
    QString editText() const;             // through the edit format (or the display mask)
    void setValue(const QVariant& value); // puts the dataset in edit when browsing
    // Conversions from typed text, with the system's messages on failure
    // ("'%s' is not a valid integer value", "'%s' is not a valid date", ...).
    void setAsString(const QString& text);
    void clear();
    bool isLookup() const { return m_lookup; }

  private:
    friend class Dataset;
    Field(Dataset* owner, ColumnDef def, bool lookup, int index)
        : m_owner(owner), m_def(std::move(def)), m_lookup(lookup), m_index(index) {}
    Dataset* m_owner;
    ColumnDef m_def;
    bool m_lookup;
    int m_index; // position in the row, or in the look-up list
};

struct DatasetOptions {
    QString name;         // component name, e.g. "Ent_carvao"
    QString table;        // table name, e.g. "ent_carvao"
    QString filterColumn; // e.g. "Fato"; with filterValue gives "Fato = 'EF'" (bound)
    QVariant filterValue;
    QStringList order;   // e.g. {"NRO_ENTRADA", "Fato"}; the row id breaks ties
    QStringList columns; // empty: every column of the table
    bool keyset = false; // navigate with keyset queries instead of holding the rows
    bool readOnly = false;
    QStringList requiredExtra; // columns required in this view besides those of the schema
    // Display masks, edit masks and edit formats this view shows besides the schema's (name and the
    // three masks of each ColumnDef; an empty mask keeps the schema's).
    QList<ColumnDef> formats;
    const Schema* schema = nullptr; // where the table is declared; null: the company schema
};

class Dataset : public QObject {
    Q_OBJECT
  public:
    Dataset(QSqlDatabase db, DatasetOptions options, QObject* parent = nullptr);
    ~Dataset() override;

    const QString& name() const;
    const TableDef& tableDef() const;
    const DatasetOptions& options() const;
    QSqlDatabase database() const;
    const QList<ColumnDef>& columns() const; // the view's stored columns, in row order

    // Replaces the window's conditions (checked now: an unknown column or operator throws DataError);
    // they apply from the next open() or refresh().
    void setConditions(QList<Condition> conditions);
    QList<Condition> conditions() const;

    // Master-detail: shows only rows whose detailColumns equal the master's masterColumns;
    // follows the master's current row; an inserted row gets the master's values.
    // The rows are reread lazily, on the first access after the master moved.
    void setMaster(Dataset* master, QStringList masterColumns, QStringList detailColumns);
    Dataset* master() const;

    // A calculated column, not stored, computed from the current row on demand.
    void addLookupField(const QString& name, int length, std::function<QVariant(Dataset&)> compute);

    void open();  // throws DataError when the table or a column is missing; no-op when open
    void close(); // cancels pending changes
    bool isOpen() const;
    void refresh(); // rereads, staying on the same row when it still exists
    DatasetState state() const;
    bool isEditing() const { return state() == DatasetState::Edit || state() == DatasetState::Insert; }
    bool isModified() const; // changed since edit()/insert() (the after-insert defaults do not count)

    // Moving ends the editing first (checkBrowseMode), as does insert(), locate() and refresh().
    void first();
    void prior();
    void next();
    void last();
    bool bof() const;
    bool eof() const;
    bool isEmpty() const;
    int recordCount() const; // stored rows; counts with a query in keyset mode
    bool locate(const QStringList& columns, const QVariantList& values); // exact match, moves on success

    Field& field(const QString& name); // case-insensitive; throws DataError for an unknown name
    Field* findField(const QString& name);
    QList<Field*> fields();
    QVariant value(const QString& name) { return field(name).value(); }
    void setValue(const QString& name, const QVariant& v) { field(name).setValue(v); }

    void edit();   // on an empty table object: insert()
    void insert(); // new row with the master's link values, then afterInsert
    // beforePost, required check (a null or empty text is refused; a blank is a value), write, afterPost;
    // throws DataError (the row stays in edit or insert) or the events' Abort.
    void post();
    void cancel();
    void remove(); // beforeDelete, then delete; throws DataError/Abort
    // Ends the editing of this object and its details: posts a modified row, drops an untouched one.
    void checkBrowseMode();

    // Pages for grids, read with the filter, the master link and the conditions: up to `count` stored
    // rows after (forward) or before `from` in the key order; from == nullptr: from the start (forward)
    // or the end (backward). Backward pages come in reverse key order. The rows are as stored (not the
    // edited values, not a row being inserted). Both keyset and in-memory modes.
    QList<DatasetRow> readPage(const DatasetRow* from, int count, bool forward = true);
    QList<DatasetRow> readPageAt(qint64 offset, int count); // from that position in the key order
    QStringList lookupNames() const;
    // A look-up column computed for `row` (its function sees `row` as the current row while it runs).
    QVariant lookupValue(const DatasetRow& row, const QString& lookupName);
    qint64 currentId() const; // 0 when there is none or it is being inserted
    // Makes the stored row with that id current, ending the editing first as moving does; false (and
    // no move) when the view does not hold it.
    bool moveTo(qint64 id);
    // The current stored row's position in the key order (0 for the first), -1 when there is none: a
    // grid scrolls to it after a jump such as last().
    qint64 currentPosition() const;

    // Events; throw Abort to abandon the operation silently, DataError to report it.
    std::function<void(Dataset&)> afterInsert;
    std::function<void(Dataset&)> beforePost;
    std::function<void(Dataset&)> afterPost;
    std::function<void(Dataset&)> beforeDelete;

    // The rows held in memory (non-keyset mode), for grids: row count (a row being inserted included),
    // value by row and column (the edited values on the current row while editing; look-ups computed
    // for that row).
    int cachedRowCount() const;
    QVariant cachedValue(int row, const QString& column) const;
    int currentIndex() const; // index of the current row in memory, -1 in keyset mode or when empty
    void setCurrentIndex(int row);

  signals:
    void opened();
    void closed();
    void currentChanged(); // another row became current (or the set was reread)
    void stateChanged();
    void fieldChanged(const QString& name);
    void rowsReset(); // the rows held in memory were replaced, or a row was added or dropped

  private:
    struct Private;
    std::unique_ptr<Private> d;
    friend class Field;
};

} // namespace brasalis::data
