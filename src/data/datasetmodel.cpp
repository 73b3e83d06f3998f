#include "data/datasetmodel.h"

namespace brasalis::data {

DatasetModel::DatasetModel(Dataset& dataset, QObject* parent)
    : QAbstractTableModel(parent), m_dataset(&dataset) {
    QStringList names;
    for (Field* f : dataset.fields())
        names << f->name();
    setColumns(names);
    connect(&dataset, &Dataset::rowsReset, this, &DatasetModel::reset);
    connect(&dataset, &Dataset::currentChanged, this, &DatasetModel::currentMoved);
    connect(&dataset, &Dataset::stateChanged, this, &DatasetModel::currentMoved);
    connect(&dataset, &Dataset::fieldChanged, this, &DatasetModel::fieldEdited);
}

void DatasetModel::setColumns(const QStringList& names, const QStringList& titles) {
    beginResetModel();
    m_columns = names;
    m_titles.clear();
    for (int i = 0; i < names.size(); ++i) {
        QString title = titles.value(i);
        if (title.isEmpty()) {
            const Field* f = m_dataset->findField(names[i]);
            title = f && !f->def().caption.isEmpty() ? f->def().caption : names[i];
        }
        m_titles << title;
    }
    endResetModel();
}

void DatasetModel::setTitle(const QString& column, const QString& title) {
    const int c = columnOf(column);
    if (c < 0) return;
    m_titles[c] = title;
    emit headerDataChanged(Qt::Horizontal, c, c);
}

int DatasetModel::columnOf(const QString& name) const {
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void DatasetModel::setReadOnlyColumns(const QStringList& names) {
    m_readOnly = names;
}

Field* DatasetModel::fieldAt(int column) const {
    return column >= 0 && column < m_columns.size() ? m_dataset->findField(m_columns[column]) : nullptr;
}

int DatasetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_dataset->cachedRowCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
    const Field* f = fieldAt(index.column());
    if (!f || !index.isValid()) return {};
    switch (role) {
    case Qt::DisplayRole:
        return displayText(f->def(), m_dataset->cachedValue(index.row(), f->name()));
    case Qt::EditRole:
        return editText(f->def(), m_dataset->cachedValue(index.row(), f->name()));
    case Qt::TextAlignmentRole: {
        const ColumnType t = f->def().type;
        const bool number = t == ColumnType::Integer || t == ColumnType::Float || t == ColumnType::Money;
        return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return m_titles.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const {
    const Field* f = fieldAt(index.column());
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (f && !f->isLookup() && !m_dataset->options().readOnly &&
        !m_readOnly.contains(f->name(), Qt::CaseInsensitive))
        result |= Qt::ItemIsEditable;
    return result;
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    Field* f = fieldAt(index.column());
    if (role != Qt::EditRole || !f || !(flags(index) & Qt::ItemIsEditable)) return false;
    try {
        m_dataset->setCurrentIndex(index.row());
        if (m_dataset->currentIndex() != index.row())
            return false; // the row moved while the old one was saved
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
    return m_dataset->currentIndex();
}

void DatasetModel::setCurrentRow(int row) {
    try {
        m_dataset->setCurrentIndex(row);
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
    if (rows > 0 && !m_columns.isEmpty()) emit dataChanged(index(0, 0), index(rows - 1, columnCount() - 1));
    emit currentRowChanged(currentRow());
}

// Look-ups may depend on the edited column: the whole row is redrawn.
void DatasetModel::fieldEdited() {
    const int row = currentRow();
    if (row >= 0 && !m_columns.isEmpty()) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

} // namespace brasalis::data
