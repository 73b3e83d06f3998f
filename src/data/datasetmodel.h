#pragma once
// A grid over a table object held in memory: one row per row of the Dataset (a row being inserted
// included), editable in place through the fields' typed-text conversions, following the Dataset's
// current row both ways so that a grid and the other windows on the same table object agree.
#include "data/dataset.h"

#include <QAbstractTableModel>
#include <QStringList>

namespace brasalis::data {

class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit DatasetModel(Dataset& dataset, QObject* parent = nullptr);

    Dataset& dataset() const { return *m_dataset; }
    // The columns shown, by field name, with their titles (default: the captions, else the names).
    // Initially every field of the table object.
    void setColumns(const QStringList& names, const QStringList& titles = {});
    QStringList columns() const { return m_columns; }
    void setTitle(const QString& column, const QString& title);
    int columnOf(const QString& name) const; // -1 when not shown
    // Cells that cannot be changed (besides look-ups and read-only table objects).
    void setReadOnlyColumns(const QStringList& names);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Edits go to the row's field as typed text (QString) or as a value; a refusal is reported by
    // errorOccurred and leaves the cell as it was.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    int currentRow() const;

  public slots:
    // Moves the table object (ending the current row's editing first); a refusal is reported.
    void setCurrentRow(int row);

  signals:
    void currentRowChanged(int row);
    void errorOccurred(const QString& message);

  private:
    Field* fieldAt(int column) const;
    void reset();
    void currentMoved();
    void fieldEdited();

    Dataset* m_dataset;
    QStringList m_columns;
    QStringList m_titles;
    QStringList m_readOnly;
};

} // namespace brasalis::data
