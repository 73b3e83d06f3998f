#pragma once
// Selection window of the report built in environment/rel_ief2.h.
#include "environment/rel_ief2.h"
#include "environment/windows/selectionparts.h"

namespace brasalis::environment {

// Period and "UF" on the state table; stays open after the preview.
class TFRel_ief2 : public reports::SelectionWindow {
    Q_OBJECT
  public:
    explicit TFRel_ief2(shell::AppContext& context, QWidget* parent = nullptr);

  private:
    StateTableBox* m_uf = nullptr;
};

} // namespace brasalis::environment
