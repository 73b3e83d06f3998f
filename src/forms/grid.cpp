/*
 * DbGrid shows a table object in a QTableView through a model chosen by the table object's keyset
 * option, and keeps the view's current cell and the model's current row in step both ways. A move
 * made by the model (its currentRowChanged or a reset) reaches the view through showCurrent(). A
 * click or key in the view goes to the model through currentChanged(), and the view is put back
 * when the model refuses the move. Model errors raise m_refused, which is how commitEditor() tells
 * a refused cell write from a good one. DetailGrid adds keys that append and remove rows for a
 * detail table with no navigator.
 */
#include "forms/grid.h"

#include "data/datasetmodel.h"
#include "data/keysetmodel.h"

#include "forms/focusflow.h"
#include "forms/guard.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

namespace brasalis::forms {

DbGrid::DbGrid(data::Dataset& dataset, platform::Dialogs& dialogs, QWidget* parent)
    : QTableView(parent),
      m_model(dataset.options().keyset ? static_cast<data::GridModel*>(new data::KeysetModel(dataset, this))
                                       : new data::DatasetModel(dataset, this)),
      m_dialogs(dialogs) {
    setModel(m_model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed);
    // Each row is six pixels taller than a line of the grid's font.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // commitData() reports nothing back, so this flag is the only sign that a write was refused.
    connect(m_model, &data::GridModel::errorOccurred, this, [this](const QString& m) {
        m_refused = true;
        m_dialogs.error(m);
    });
    connect(m_model, &data::GridModel::currentRowChanged, this, [this] { showCurrent(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { showCurrent(); });
}

// Only now is the grid in the window whose moves it reports.
void DbGrid::showEvent(QShowEvent* event) {
    QTableView::showEvent(event);
    // showEvent runs each time the grid is shown again; the flag connects the region watch only
    // once.
    if (m_watched) return;
    m_watched = true;
    FocusFlow::of(this).watchRegion(
        this, [this](QWidget*) { emit entered(); }, [this](QWidget*) { emit left(); });
}

void DbGrid::setColumns(const QList<GridColumn>& columns) {
    QStringList names, titles;
    for (const GridColumn& c : columns) {
        names << c.field;
        titles << c.title;
    }
    m_model->setColumns(names, titles);
    fitColumns();
}

void DbGrid::setReadOnlyColumns(const QStringList& fields) {
    m_model->setReadOnlyColumns(fields);
}

// Wide enough for the whole title and for the field at its declared length (numbers with their mask).
int DbGrid::fitColumns() {
    const QFontMetrics metrics(font());
    const QFontMetrics headerMetrics(horizontalHeader()->font());
    const int digit = metrics.horizontalAdvance(QLatin1Char('9'));
    const int letter = metrics.horizontalAdvance(QLatin1Char('M'));
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const data::Field* f = dataset().findField(m_model->columns().at(c));
        // Twelve digits for a field that is unknown or has neither a display mask nor a length.
        int content = 12 * digit;
        if (f) {
            const data::ColumnDef& def = f->def();
            if (!def.displayMask.isEmpty())
                content = metrics.horizontalAdvance(def.displayMask) + digit;
            else if (def.length > 0)
                content = qMin(def.length, 40) * letter * 3 / 4;
        }
        // The header's own hint measures the title as drawn (the current column's is bold); a little
        // more keeps it off the next column's edge.
        const int title = horizontalHeader()->sectionSizeHint(c) + headerMetrics.averageCharWidth();
        // The content gets 12 pixels of padding, and the wider of title and content wins.
        const int width = qMax(title, content + 12);
        setColumnWidth(c, width);
    }
    return fittingWidth();
}

int DbGrid::fittingWidth() const {
    int total =
        verticalHeader()->sizeHint().width() + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < m_model->columnCount(); ++c)
        total += columnWidth(c);
    return total;
}

bool DbGrid::isEditingCell() const {
    return state() == QAbstractItemView::EditingState;
}

void DbGrid::finishEditing(bool commit) {
    if (!isEditingCell()) return;
    QWidget* editor = QApplication::focusWidget();
    // The focused widget is used when it lies inside the viewport; otherwise the view's widget for
    // the current cell is used.
    if (!editor || !viewport()->isAncestorOf(editor)) editor = indexWidget(currentIndex());
    if (!editor) return;
    // The delegate writes to the model here, and a refusal comes back through errorOccurred as
    // m_refused.
    if (commit) commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool DbGrid::commitEditor() {
    if (!isEditingCell()) return true;
    // Clearing the flag first makes only a refusal from this write count; with no cell being
    // typed, the result is true.
    m_refused = false;
    finishEditing(true);
    return !m_refused;
}

void DbGrid::showCurrent(int column) {
    const int row = m_model->currentRow();
    // With no current index, column() is -1, so the column becomes 0.
    if (column < 0) column = qMax(currentIndex().column(), 0);
    if (row < 0 || m_model->columnCount() == 0) return;
    // A column past the last one is clamped to the last, so showCurrent(99) on 3 columns selects
    // column 2.
    const QModelIndex wanted = m_model->index(row, qMin(column, m_model->columnCount() - 1));
    if (wanted == currentIndex()) return;
    // Without this flag, currentChanged would send this move made by the code back to the model as
    // if the user had made it.
    m_syncing = true;
    selectionModel()->setCurrentIndex(wanted, QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
}

void DbGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (m_syncing || !current.isValid() || current.row() == m_model->currentRow()) return;
    // The table object decides: a row whose save is refused stays current.
    m_model->setCurrentRow(current.row());
    // The model kept its row, so that row is selected again in the column the user picked.
    if (m_model->currentRow() != current.row()) showCurrent(current.column());
}

void DbGrid::keyPressEvent(QKeyEvent* event) {
    if (!isEditingCell() && event->modifiers() == Qt::NoModifier) {
        if (event->key() == Qt::Key_Insert) {
            // The new row is selected only when the insert succeeded.
            if (guard(m_dialogs, [this] { dataset().insert(); })) showCurrent();
            return;
        }
        // When the row is not being edited, Escape is left to QTableView.
        if (event->key() == Qt::Key_Escape && dataset().isEditing()) {
            guard(m_dialogs, [this] { dataset().cancel(); });
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------------------
// DetailGrid

DetailGrid::DetailGrid(data::Dataset& dataset, platform::Dialogs& dialogs, const QList<GridColumn>& columns,
                       QWidget* parent)
    : DbGrid(dataset, dialogs, parent) {
    setColumns(columns);
}

void DetailGrid::appendRow() {
    // A refused cell write stops the append, and the cursor stays in the cell.
    if (!commitEditor()) return;
    if (guard(dialogs(), [this] { dataset().insert(); })) showCurrent();
}

void DetailGrid::keyPressEvent(QKeyEvent* event) {
    const int rows = datasetModel()->rowCount();
    if (!isEditingCell()) {
        switch (event->key()) {
        case Qt::Key_Down:
            // On an empty grid or on the last row, Down appends a row instead of moving.
            if (rows == 0 || currentIndex().row() == rows - 1) {
                // An untouched new row is not followed by another.
                if (dataset().state() != data::DatasetState::Insert || dataset().isModified()) appendRow();
                // Returning here also keeps Down away from the view when no row is appended.
                return;
            }
            break;
        case Qt::Key_Delete:
            // Plain Delete falls through to the view.
            if (event->modifiers() & Qt::ControlModifier) {
                if (rows > 0 && dialogs().question(QStringLiteral("Excluir o registro?")))
                    guard(dialogs(), [this] { dataset().remove(); });
                return;
            }
            break;
        default:
            // After the first row is made, the key still goes on to DbGrid, so typing can open the
            // new row's cell.
            if (rows == 0 && (!event->text().trimmed().isEmpty() || event->key() == Qt::Key_F2)) appendRow();
            break;
        }
    }
    DbGrid::keyPressEvent(event);
}

} // namespace brasalis::forms
