/*
 * Presents the Dataset's in-memory rows as a flat Qt table whose columns are field names, and
 * keeps the grid and the Dataset in step. Cells are read through cachedValue and written through
 * the Field conversions. The Dataset's signals drive the view: rowsReset resets the model,
 * currentChanged and stateChanged repaint every cell and report the current row, and fieldChanged
 * repaints only the current row. A move asked for by the view goes through setCurrentIndex, which
 * can end the editing of the old row, so the row that is reported back is always read from the
 * Dataset.
 */
#include "data/datasetmodel.h"

namespace brasalis::data {

DatasetModel::DatasetModel(Dataset& dataset, QObject* parent) : GridModel(dataset, parent) {
    QStringList names;
    for (Field* f : dataset.fields())
        names << f->name();
    setColumns(names);
    connect(&dataset, &Dataset::rowsReset, this, &DatasetModel::reset);
    connect(&dataset, &Dataset::currentChanged, this, &DatasetModel::currentMoved);
    connect(&dataset, &Dataset::stateChanged, this, &DatasetModel::currentMoved);
    connect(&dataset, &Dataset::fieldChanged, this, &DatasetModel::fieldEdited);
}

Field* DatasetModel::fieldAt(int column) const {
    // Null for a column outside the model or for a name the Dataset does not know, so callers
    // treat such a cell as empty and not editable.
    return column >= 0 && column < columnCount() ? dataset().findField(columns().at(column)) : nullptr;
}

int DatasetModel::rowCount(const QModelIndex& parent) const {
    // Only the root has children. The count includes a row being inserted.
    return parent.isValid() ? 0 : dataset().cachedRowCount();
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
    const Field* f = fieldAt(index.column());
    if (!f || !index.isValid()) return {};
    switch (role) {
    case Qt::DisplayRole:
        // Values come from the cached rows, so the current row shows its edited values while it is
        // being edited.
        return displayText(f->def(), dataset().cachedValue(index.row(), f->name()));
    case Qt::EditRole:
        return editText(f->def(), dataset().cachedValue(index.row(), f->name()));
    case Qt::TextAlignmentRole:
        return alignment(f->def());
    default:
        return {};
    }
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const {
    const Field* f = fieldAt(index.column());
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (f && !f->isLookup() && !dataset().options().readOnly && !isReadOnlyColumn(f->name()))
        result |= Qt::ItemIsEditable;
    return result;
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    Field* f = fieldAt(index.column());
    if (role != Qt::EditRole || !f || !(flags(index) & Qt::ItemIsEditable)) return false;
    try {
        // Moving first can post or drop the old row, and that may throw the errors caught below.
        dataset().setCurrentIndex(index.row());
        if (dataset().currentIndex() != index.row())
            return false; // the row moved while the old one was saved
        // Text from an editor goes through the typed conversion, so a bad entry raises DataError
        // and the cell keeps its old value.
        if (value.metaType().id() == QMetaType::QString)
            f->setAsString(value.toString());
        else
            f->setValue(value);
        return true;
    } catch (const DataError& e) {
        emit errorOccurred(e.message());
    } catch (const Abort&) {
        // The table event has shown its own message.
    }
    return false;
}

int DatasetModel::currentRow() const {
    return dataset().currentIndex();
}

void DatasetModel::setCurrentRow(int row) {
    try {
        dataset().setCurrentIndex(row);
    } catch (const DataError& e) {
        emit errorOccurred(e.message());
    } catch (const Abort&) {
    }
    // A refused move keeps the old row: the view is told where the table object stands.
    emit currentRowChanged(currentRow());
}

void DatasetModel::reset() {
    beginResetModel();
    endResetModel();
}

void DatasetModel::currentMoved() {
    const int rows = rowCount();
    // Every cell is repainted, because leaving edit mode or moving changes which row shows edited
    // values.
    if (rows > 0 && columnCount() > 0) emit dataChanged(index(0, 0), index(rows - 1, columnCount() - 1));
    emit currentRowChanged(currentRow());
}

// Look-ups may depend on the edited column: the whole row is redrawn.
void DatasetModel::fieldEdited() {
    // Only the current row can hold edited values, so a negative index (keyset mode or an empty
    // set) repaints nothing.
    const int row = currentRow();
    if (row >= 0 && columnCount() > 0) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

} // namespace brasalis::data
