/*
 * Keeps what every grid model shares: the field names of the shown columns and their header
 * titles. Column names are matched without regard to case. setColumns resets the whole model,
 * while setTitle repaints only one header section; subclasses supply the rows and the current row.
 */
#include "data/gridmodel.h"

namespace brasalis::data {

GridModel::GridModel(Dataset& dataset, QObject* parent) : QAbstractTableModel(parent), m_dataset(&dataset) {}

void GridModel::setColumns(const QStringList& names, const QStringList& titles) {
    beginResetModel();
    m_columns = names;
    m_titles.clear();
    for (int i = 0; i < names.size(); ++i) {
        QString title = titles.value(i);
        if (title.isEmpty()) {
            const Field* f = m_dataset->findField(names[i]);
            // A missing or empty title falls back to the field's caption, then to the name itself;
            // e.g. titles {"Código"} for names {"COD","NOME"} gives "Código" and then NOME's
            // caption, or "NOME".
            title = f && !f->def().caption.isEmpty() ? f->def().caption : names[i];
        }
        m_titles << title;
    }
    endResetModel();
}

void GridModel::setTitle(const QString& column, const QString& title) {
    const int c = columnOf(column);
    // A column that is not shown is ignored without error.
    if (c < 0) return;
    m_titles[c] = title;
    emit headerDataChanged(Qt::Horizontal, c, c);
}

int GridModel::columnOf(const QString& name) const {
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return m_titles.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

int GridModel::alignment(const ColumnDef& column) {
    const ColumnType t = column.type;
    const bool number = t == ColumnType::Integer || t == ColumnType::Float || t == ColumnType::Money;
    // Integer, Float and Money go right, every other type left, all centred vertically.
    return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

} // namespace brasalis::data
