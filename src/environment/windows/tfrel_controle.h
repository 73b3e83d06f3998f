#pragma once
// Selection window of the report built in environment/rel_controle.h.
#include "environment/rel_controle.h"
#include "environment/windows/selectionparts.h"

class QLineEdit;

namespace brasalis::environment {

// Period, "UF" (plain list; blank: every state) and "Nº REG. FEMAGO"; stays open after the preview.
class TFRel_controle : public reports::SelectionWindow {
    Q_OBJECT
  public:
    explicit TFRel_controle(shell::AppContext& context, QWidget* parent = nullptr);

  private:
    QComboBox* m_uf = nullptr;
    QLineEdit* m_registration = nullptr;
};

} // namespace brasalis::environment
