#pragma once
// The states with their ICMS rate and the municipalities of each state.
#include "reference/listwindow.h"

class QLineEdit;

namespace brasalis::forms {
class FieldEdit;
}

namespace brasalis::reference {

class TFUF : public QWidget {
    Q_OBJECT
  public:
    TFUF(shell::AppContext& context, QWidget* parent = nullptr);

    QLineEdit* sigla() const { return m_sigla; }
    forms::DbNavigator* statesNavigator() const { return m_states; }
    DbGrid* municipalitiesGrid() const { return m_grid; }
    forms::DbNavigator* municipalitiesNavigator() const { return m_municipalities; }

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void showSigla();
    void siglaLeft();
    void municipalitiesLeft();

    shell::AppContext& m_context;
    QLineEdit* m_sigla;
    QLineEdit* m_nome;
    QLineEdit* m_icms;
    forms::FieldEdit* m_nomeField;
    forms::FieldEdit* m_icmsField;
    forms::DbNavigator* m_states;
    DbGrid* m_grid;
    forms::DbNavigator* m_municipalities;
    bool m_activated = false;
    bool m_activating = false;
    bool m_closing = false;
};

} // namespace brasalis::reference
