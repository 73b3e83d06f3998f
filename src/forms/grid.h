#pragma once
// Grids over a table object: its rows held in memory (DatasetModel, editable in place), or read by
// keyset around the rows shown (KeysetModel, for the large tables). The selected row is the table
// object's current row, both ways; a refused move or save keeps the row current and shows the data
// layer's message. Keys: Insert starts a new row, Escape (outside a cell being typed) cancels the
// row's changes.
#include "data/gridmodel.h"
#include "platform/dialogs.h"

#include <QTableView>

namespace brasalis::forms {

// A grid column: a field of the table object and its title (empty: the column's caption, else its name).
struct GridColumn {
    QString field;
    QString title = {};
};

class DbGrid : public QTableView {
    Q_OBJECT
  public:
    DbGrid(data::Dataset& dataset, platform::Dialogs& dialogs, QWidget* parent = nullptr);

    data::Dataset& dataset() const { return m_model->dataset(); }
    data::GridModel* datasetModel() const { return m_model; }
    // Throws DataError for an unknown field on a keyset table object.
    void setColumns(const QList<GridColumn>& columns);
    void setReadOnlyColumns(const QStringList& fields);
    // Sets each column to the width its title (as drawn) and its field's length need; returns the width
    // the grid needs to show every column without scrolling.
    int fitColumns();
    int fittingWidth() const;

    bool isEditingCell() const;
    // Ends the typing in a cell: the text goes to the field (commit) or is dropped.
    void finishEditing(bool commit = true);
    // Writes the cell being typed; false (the cell still being typed) when it was refused.
    bool commitEditor();
    // Selects the table object's current row in the given column (-1: keep the column).
    void showCurrent(int column = -1);
    platform::Dialogs& dialogs() const { return m_dialogs; }

  signals:
    // The user moved from another widget of the window into the grid, or out of it.
    void entered();
    void left();

  protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    data::GridModel* m_model;
    bool m_watched = false;
    platform::Dialogs& m_dialogs;
    bool m_syncing = false;
    bool m_refused = false;
};

// The grid of a detail table without a navigator of its own: Down on the last row appends a row,
// typing into an empty grid starts its first row, Ctrl+Delete removes the current row after the
// standard question.
class DetailGrid : public DbGrid {
    Q_OBJECT
  public:
    DetailGrid(data::Dataset& dataset, platform::Dialogs& dialogs, const QList<GridColumn>& columns,
               QWidget* parent = nullptr);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void appendRow();
};

} // namespace brasalis::forms
