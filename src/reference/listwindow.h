#pragma once
// The common form of the small reference windows, reusable by any window that keeps one table object
// in a grid:
//
//   ListWindow(context, dm.Classe(), "Classificação do Carvão",
//              {{"DES_CLASSE", "Descrição da classe  do carvão"}, {"Vlr_taxa", "Valor da taxa florestal"}},
//              ListWindow::Open, parent);
//
// gives a fixed-size window centred on the screen with that caption, an editable grid ("DBGrid") over
// the table object with those columns, a record navigator ("DBNavigator", eight buttons, standard
// hints) and the button "&Sair" ("BtnSair") that closes it. On creation the table object is opened
// (with ReopenOnCreate closed first, to reread it). On closing its unsaved changes are cancelled and it
// is closed and opened again, so that every other list of the program shows the stored rows instead of
// going empty. While the window is open, a table object closed by another window is opened again.
//
// DbGrid is the grid alone, for windows with a layout of their own.
#include "data/datasetmodel.h"
#include "shell/appcontext.h"

#include <QTableView>
#include <QWidget>

class QPushButton;

namespace brasalis::shell {
class DbNavigator;
}

namespace brasalis::reference {

// A grid column: a field of the table object and its title (empty: the column's caption, else its name).
struct GridColumn {
    QString field;
    QString title = {};
};

// An editable grid over a table object held in memory. The selected row is the table object's current
// row, both ways; a refused move or edit shows the data layer's message through Dialogs. Keys: Insert
// starts a new row, Escape (outside a cell being typed) cancels the row's changes.
class DbGrid : public QTableView {
    Q_OBJECT
  public:
    DbGrid(data::Dataset& dataset, platform::Dialogs& dialogs, QWidget* parent = nullptr);

    data::Dataset& dataset() const { return m_model->dataset(); }
    data::DatasetModel* datasetModel() const { return m_model; }
    void setColumns(const QList<GridColumn>& columns);
    void setReadOnlyColumns(const QStringList& fields);
    // The width a column needs for its title and its field's length; sets the columns to it.
    int fitColumns();

    bool isEditingCell() const;
    // Ends the typing in a cell: the text goes to the field (commit) or is dropped.
    void finishEditing(bool commit = true);
    // Selects the table object's current row in the given column (-1: keep the column).
    void showCurrent(int column = -1);

  signals:
    // The focus went from the grid (or a cell being typed) to another widget of the window.
    void left();

  protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void focusMoved(QWidget* old, QWidget* now);
    bool inside(QWidget* widget) const;

    data::DatasetModel* m_model;
    platform::Dialogs& m_dialogs;
    bool m_syncing = false;
};

// Opens the table object again (after the current event) whenever it is closed while owner lives.
void keepOpen(QObject* owner, data::Dataset& table, platform::Dialogs& dialogs);
// Closes and opens a table object, showing a failure through Dialogs; false when it failed.
bool reopen(data::Dataset& table, platform::Dialogs& dialogs);

class ListWindow : public QWidget {
    Q_OBJECT
  public:
    enum OnCreate { Open, ReopenOnCreate };

    ListWindow(shell::AppContext& context, data::Dataset& table, const QString& caption,
               const QList<GridColumn>& columns, OnCreate onCreate, QWidget* parent = nullptr);

    data::Dataset& table() const { return *m_table; }
    DbGrid* grid() const { return m_grid; }
    shell::DbNavigator* navigator() const { return m_navigator; }
    QPushButton* exitButton() const { return m_exit; }

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    shell::AppContext& context() const { return m_context; }

  private:
    shell::AppContext& m_context;
    data::Dataset* m_table;
    DbGrid* m_grid;
    shell::DbNavigator* m_navigator;
    QPushButton* m_exit;
    bool m_centred = false;
};

} // namespace brasalis::reference
