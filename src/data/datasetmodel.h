#pragma once
// A grid over a table object held in memory: one row per row of the Dataset (a row being inserted
// included), editable in place through the fields' typed-text conversions, following the Dataset's
// current row both ways so that a grid and the other windows on the same table object agree.
#include "data/gridmodel.h"

namespace brasalis::data {

class DatasetModel : public GridModel {
    Q_OBJECT
  public:
    // Initially every field of the table object.
    explicit DatasetModel(Dataset& dataset, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Edits go to the row's field as typed text (QString) or as a value; a refusal is reported by
    // errorOccurred and leaves the cell as it was.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    int currentRow() const override;

  public slots:
    void setCurrentRow(int row) override;

  private:
    Field* fieldAt(int column) const;
    void reset();
    void currentMoved();
    void fieldEdited();
};

} // namespace brasalis::data
