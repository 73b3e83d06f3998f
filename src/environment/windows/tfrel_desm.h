#pragma once
// Selection window of the report built in environment/rel_desm.h.
#include "environment/rel_desm.h"
#include "environment/windows/selectionparts.h"

namespace brasalis::environment {

// Period and "UF" on the state table; closes after the preview.
class TFRel_desm : public reports::SelectionWindow {
    Q_OBJECT
  public:
    explicit TFRel_desm(shell::AppContext& context, QWidget* parent = nullptr);

  private:
    StateTableBox* m_uf = nullptr;
};

} // namespace brasalis::environment
