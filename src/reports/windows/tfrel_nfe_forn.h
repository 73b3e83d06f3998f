#pragma once
// Selection window of the report built in reports/rel_nfe_forn.h.
#include "reports/rel_nfe_forn.h"
#include "reports/windows/selectionwindow.h"

class QComboBox;

namespace brasalis::reports {

// "IBAMA - Anexo II p/ Fornecedor": the period starts empty; the municipality list follows the state
// when the user leaves "UF"; closes after the preview.
class TFRel_Nfe_Forn : public SelectionWindow {
    Q_OBJECT
  public:
    explicit TFRel_Nfe_Forn(shell::AppContext& context, QWidget* parent = nullptr);

  private:
    QComboBox* m_uf = nullptr;
    QComboBox* m_classe = nullptr;
    QComboBox* m_municipio = nullptr;
};

} // namespace brasalis::reports
