#pragma once
// A grid over a table object navigated by keyset (the entries, the guides: up to millions of rows).
// It holds only a window of rows around the ones shown: stepping past an edge of the window reads the
// next page after (or before) the edge row by key, a far jump (a scroll-bar drag) reads the page at
// that position, and rows far from the shown ones are dropped, so memory stays flat whatever the size.
// The row count is the table object's recordCount(), read again when its rows are reset. Look-up
// columns are computed for every shown row when first drawn; the current row shows the table object's
// fields, edits included. Cells are not edited in place: the window's other widgets edit the current
// row.
#include "data/gridmodel.h"

#include <QHash>
#include <QList>

namespace brasalis::data {

class KeysetModel : public GridModel {
    Q_OBJECT
  public:
    // Rows read at a time, and the most rows held (a few screens of a grid).
    static constexpr int kPageRows = 64;
    static constexpr int kHeldRows = 512;

    // Initially every field of the table object.
    explicit KeysetModel(Dataset& dataset, QObject* parent = nullptr);

    // Throws DataError for a name that is neither a stored column nor a look-up of the table object.
    void setColumns(const QStringList& names, const QStringList& titles = {}) override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The current row's model row while it is among the rows held, else -1.
    int currentRow() const override;
    // The row's id and stored values (read when not held); nullptr beyond the last row.
    const DatasetRow* rowAt(int row) const;
    int heldRows() const { return int(m_rows.size()); }

  public slots:
    void setCurrentRow(int row) override;

  private:
    struct Held {
        DatasetRow row;
        mutable QHash<int, QVariant> lookups; // by column shown, computed when first drawn
    };
    // The held row at that model row, reading the rows around it first when needed.
    const Held* held(int row) const;
    void readAround(int row) const;
    void keepHeld(bool dropFront) const;
    QVariant value(const Held& held, int column) const;
    void reset();
    void currentMoved();
    void redrawCurrent();
    void redrawRow(int row);

    struct Column {
        int stored = -1; // index in dataset().columns(), -1 for a look-up
        ColumnDef def;
    };
    QList<Column> m_columns;
    int m_count = 0;
    mutable QList<Held> m_rows; // consecutive rows from model row m_first
    mutable int m_first = 0;
    mutable bool m_reading = false; // look-ups move the table object while they run
    int m_current = -1;             // model row last reported as current
};

} // namespace brasalis::data
