#pragma once
// Selection window of the report built in environment/rel_ief3.h.
#include "environment/rel_ief3.h"
#include "environment/windows/selectionparts.h"

class QLineEdit;

namespace brasalis::environment {

// "Data limite de Guias Utilizadas", "UF" on the state table and "Nº Guias " with the lots of that
// state; stays open after the preview.
class TFRel_ief3 : public reports::SelectionWindow {
    Q_OBJECT
  public:
    explicit TFRel_ief3(shell::AppContext& context, QWidget* parent = nullptr);

  private:
    void fillLots();
    StateTableBox* m_uf = nullptr;
    QLineEdit* m_limit = nullptr;
    QComboBox* m_lots = nullptr;
};

} // namespace brasalis::environment
