#pragma once
// Selection window of the report built in environment/rel_fornec.h.
#include "environment/rel_fornec.h"
#include "environment/windows/selectionparts.h"

namespace brasalis::environment {

// Period, "UF" and "Classificação" (plain lists; a blank state lists every state); stays open.
class TFRel_fornec : public reports::SelectionWindow {
    Q_OBJECT
  public:
    explicit TFRel_fornec(shell::AppContext& context, QWidget* parent = nullptr);

  private:
    QComboBox* m_uf = nullptr;
    QComboBox* m_classe = nullptr;
};

} // namespace brasalis::environment
