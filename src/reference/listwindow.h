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
#include "forms/grid.h"
#include "shell/appcontext.h"

#include <QWidget>

class QPushButton;

namespace brasalis::forms {
class DbNavigator;
}

namespace brasalis::reference {

using forms::DbGrid;
using forms::GridColumn;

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
    forms::DbNavigator* navigator() const { return m_navigator; }
    QPushButton* exitButton() const { return m_exit; }

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    shell::AppContext& context() const { return m_context; }

  private:
    shell::AppContext& m_context;
    data::Dataset* m_table;
    DbGrid* m_grid;
    forms::DbNavigator* m_navigator;
    QPushButton* m_exit;
    bool m_centred = false;
};

} // namespace brasalis::reference
