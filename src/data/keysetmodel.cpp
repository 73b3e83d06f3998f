#include "data/keysetmodel.h"

namespace brasalis::data {

namespace {

// Marks the reads of the model, so that the table object's signals raised meanwhile (a look-up makes
// the row it computes current while it runs) are not taken for moves of the user.
class Reading {
  public:
    explicit Reading(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~Reading() { m_flag = m_was; }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

  private:
    bool& m_flag;
    bool m_was;
};

} // namespace

KeysetModel::KeysetModel(Dataset& dataset, QObject* parent) : GridModel(dataset, parent) {
    QStringList names;
    for (Field* f : dataset.fields())
        names << f->name();
    setColumns(names);
    // Opening and closing end with rowsReset too: one reset (one count) each.
    connect(&dataset, &Dataset::rowsReset, this, &KeysetModel::reset);
    connect(&dataset, &Dataset::currentChanged, this, &KeysetModel::currentMoved);
    connect(&dataset, &Dataset::stateChanged, this, &KeysetModel::redrawCurrent);
    connect(&dataset, &Dataset::fieldChanged, this, &KeysetModel::redrawCurrent);
    reset();
}

void KeysetModel::setColumns(const QStringList& names, const QStringList& titles) {
    const QList<ColumnDef>& stored = dataset().columns();
    const QStringList lookups = dataset().lookupNames();
    QList<Column> columns;
    for (const QString& name : names) {
        Column column;
        for (int i = 0; i < stored.size() && column.stored < 0; ++i)
            if (stored[i].name.compare(name, Qt::CaseInsensitive) == 0) {
                column.stored = i;
                column.def = stored[i];
            }
        if (column.stored < 0) {
            const Field* f =
                lookups.contains(name, Qt::CaseInsensitive) ? dataset().findField(name) : nullptr;
            if (!f) throw DataError(QString("Coluna desconhecida: %1.%2").arg(dataset().name(), name));
            column.def = f->def();
        }
        columns << column;
    }
    m_columns = columns;
    for (Held& h : m_rows)
        h.lookups.clear();
    GridModel::setColumns(names, titles);
}

int KeysetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_count;
}

QVariant KeysetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= m_columns.size()) return {};
    const ColumnDef& def = m_columns[index.column()].def;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const Held* h = held(index.row());
        if (!h) return {};
        const QVariant v = value(*h, index.column());
        return role == Qt::DisplayRole ? displayText(def, v) : editText(def, v);
    }
    case Qt::TextAlignmentRole:
        return alignment(def);
    default:
        return {};
    }
}

// The current row shows the fields (what is being typed, look-ups as they stand now); the others their
// stored values and their look-ups computed once.
QVariant KeysetModel::value(const Held& h, int column) const {
    const Column& c = m_columns[column];
    Dataset& ds = dataset();
    if (!m_reading && ds.isOpen() && h.row.id == ds.currentId()) {
        if (const Field* f = ds.findField(c.def.name)) return f->value();
    }
    if (c.stored >= 0) return h.row.values.value(c.stored);
    if (auto it = h.lookups.constFind(column); it != h.lookups.cend()) return *it;
    QVariant v;
    try {
        Reading reading(m_reading);
        v = ds.lookupValue(h.row, c.def.name);
    } catch (const DataError&) {
        // Drawn empty: a cell being painted has no one to tell.
    }
    h.lookups.insert(column, v);
    return v;
}

const DatasetRow* KeysetModel::rowAt(int row) const {
    const Held* h = held(row);
    return h ? &h->row : nullptr;
}

const KeysetModel::Held* KeysetModel::held(int row) const {
    if (row < 0 || row >= m_count) return nullptr;
    if (row < m_first || row >= m_first + m_rows.size()) {
        try {
            readAround(row);
        } catch (const DataError&) {
            return nullptr; // drawn empty; the next move of the table object reports the failure
        }
    }
    const int i = row - m_first;
    return i >= 0 && i < m_rows.size() ? &m_rows[i] : nullptr;
}

// Near the held rows: the next page after the last one, or before the first one, by key. Far from them:
// the page at that position.
void KeysetModel::readAround(int row) const {
    Reading reading(m_reading);
    Dataset& ds = dataset();
    const int end = m_first + int(m_rows.size());
    if (!m_rows.isEmpty() && row >= end && row < end + kHeldRows / 2) {
        const QList<DatasetRow> page = ds.readPage(&m_rows.last().row, qMax(kPageRows, row - end + 1), true);
        for (const DatasetRow& r : page)
            m_rows.append(Held{r, {}});
        keepHeld(true);
    } else if (!m_rows.isEmpty() && row < m_first && row >= m_first - kHeldRows / 2) {
        const int count = qMax(kPageRows, m_first - row);
        const QList<DatasetRow> page = ds.readPage(&m_rows.first().row, count, false);
        for (const DatasetRow& r : page) // nearest first
            m_rows.prepend(Held{r, {}});
        // A short page reached the first row.
        m_first = page.size() < count ? 0 : m_first - int(page.size());
        keepHeld(false);
    } else {
        // A little before the row, so that scrolling back up steps from the edge.
        const int first = qMax(0, row - kPageRows / 4);
        const QList<DatasetRow> page = ds.readPageAt(first, kPageRows);
        m_rows.clear();
        m_first = first;
        for (const DatasetRow& r : page)
            m_rows.append(Held{r, {}});
    }
}

void KeysetModel::keepHeld(bool dropFront) const {
    const int extra = int(m_rows.size()) - kHeldRows;
    if (extra <= 0) return;
    if (dropFront) {
        m_rows.remove(0, extra);
        m_first += extra;
    } else {
        m_rows.remove(kHeldRows, extra);
    }
}

int KeysetModel::currentRow() const {
    const Dataset& ds = dataset();
    const qint64 id = ds.isOpen() ? ds.currentId() : 0;
    if (id == 0) return -1;
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].row.id == id) return m_first + i;
    return -1;
}

void KeysetModel::setCurrentRow(int row) {
    const Held* h = held(row);
    try {
        if (h) dataset().moveTo(h->row.id);
    } catch (const DataError& e) {
        emit errorOccurred(e.message());
    } catch (const Abort&) {
        // The table event has shown its own message.
    }
    // Saving the row left rereads the rows: the chosen one is read again where it was.
    held(row);
    m_current = currentRow();
    // A refused move keeps the old row: the view is told where the table object stands.
    emit currentRowChanged(m_current);
}

// The rows are read again where the current row was (else from the start), so that the grid keeps
// showing it after a save.
void KeysetModel::reset() {
    if (m_reading) return;
    const int anchor = m_current;
    QString failure;
    beginResetModel();
    m_rows.clear();
    m_first = 0;
    try {
        m_count = dataset().isOpen() ? dataset().recordCount() : 0;
    } catch (const DataError& e) {
        m_count = 0;
        failure = e.message();
    }
    endResetModel();
    if (m_count > 0) held(qBound(0, anchor, m_count - 1));
    m_current = currentRow();
    if (!failure.isEmpty()) emit errorOccurred(failure);
}

void KeysetModel::currentMoved() {
    if (m_reading) return;
    const int old = m_current;
    m_current = currentRow();
    // A jump far from the rows held (last(), a locate): the rows around the new current one are read.
    if (m_current < 0 && dataset().isOpen() && dataset().currentId() != 0) {
        try {
            const qint64 position = dataset().currentPosition();
            if (position >= 0 && position < m_count) held(int(position));
        } catch (const DataError& e) {
            emit errorOccurred(e.message());
        }
        m_current = currentRow();
    }
    redrawRow(old);
    if (m_current != old) redrawRow(m_current);
    emit currentRowChanged(m_current);
}

void KeysetModel::redrawCurrent() {
    if (m_reading) return;
    redrawRow(currentRow());
}

void KeysetModel::redrawRow(int row) {
    if (row < 0 || row >= m_count || m_columns.isEmpty()) return;
    emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

} // namespace brasalis::data
