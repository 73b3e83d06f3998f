#pragma once
// The common form of the small reference windows, reusable by any window that keeps one table object
// in a grid:
//
//   ListWindow(context, dm.Classe(), "Classificação do Carvão",
//              {{"DES_CLASSE", "Descrição da classe  do carvão"}, {"Vlr_taxa", "Valor da taxa florestal"}},
//              ListWindow::Open, parent);
//
// gives a fixed-size window centred on the screen with that caption, an editable grid ("DBGrid") over
// the table object with those columns, a record navigator ("DBNavigator", eight buttons with their
// keys) and the button "&Sair" ("BtnSair") that closes it. On creation the window takes a lease on the
// table object, which opens it when closed (with Reread, the object is reread as well, to show what other
// workstations saved). On closing the lease is given back and its unsaved changes are dropped, unless
// another window showing the same object is still open: the pending row is then that window's too.
#include "data/tdm.h"
#include "forms/grid.h"
#include "shell/appcontext.h"

#include <QWidget>

class QPushButton;

namespace brasalis::forms {
class DbNavigator;
}

namespace brasalis::reference {

// Leases a shared table object (opening it when closed) and rereads it; failures reach the user and give
// an empty lease.
data::TableLease openFresh(data::TDm& dm, data::Dataset& table, platform::Dialogs& dialogs);

class ListWindow : public QWidget {
    Q_OBJECT
  public:
    enum OnCreate { Open, Reread };

    ListWindow(shell::AppContext& context, data::Dataset& table, const QString& caption,
               const QList<forms::GridColumn>& columns, OnCreate onCreate, QWidget* parent = nullptr);

    data::Dataset& table() const { return *m_table; }
    forms::DbGrid* grid() const { return m_grid; }
    forms::DbNavigator* navigator() const { return m_navigator; }
    QPushButton* exitButton() const { return m_exit; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    shell::AppContext& context() const { return m_context; }

  private:
    shell::AppContext& m_context;
    data::Dataset* m_table;
    data::TableLease m_lease;
    forms::DbGrid* m_grid;
    forms::DbNavigator* m_navigator;
    QPushButton* m_exit;
};

} // namespace brasalis::reference
