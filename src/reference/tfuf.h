/*
 * Declares the states and municipalities window. The accessors expose the code box, both
 * navigators and the grid to outside code; the private methods handle the code box and the
 * municipality grid.
 */
#pragma once
// The states with their ICMS rate and the municipalities of each state.
#include "data/tdm.h"
#include "forms/fieldtable.h"
#include "shell/appcontext.h"

#include <QWidget>

class QLineEdit;

namespace brasalis::forms {
class DbGrid;
class DbNavigator;
} // namespace brasalis::forms

namespace brasalis::reference {

class TFUF : public QWidget {
    Q_OBJECT
  public:
    TFUF(shell::AppContext& context, QWidget* parent = nullptr);

    QLineEdit* sigla() const { return m_sigla; }
    forms::DbNavigator* statesNavigator() const { return m_states; }
    forms::DbGrid* municipalitiesGrid() const { return m_grid; }
    forms::DbNavigator* municipalitiesNavigator() const { return m_municipalities; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void showSigla();
    bool writeSigla();
    void siglaLeft();
    void municipalitiesLeft();

    shell::AppContext& m_context;
    // Each element is created in the constructor by openFresh; closeEvent checks whether any of
    // them is shared.
    std::vector<data::TableLease> m_leases; // the states, then the municipalities
    forms::FieldTable m_fieldTable;
    // Set in the constructor and never null after it, since showSigla and the focus handlers use
    // them directly.
    QLineEdit* m_sigla;
    QLineEdit* m_nome;
    forms::DbNavigator* m_states;
    forms::DbGrid* m_grid;
    forms::DbNavigator* m_municipalities;
};

} // namespace brasalis::reference
