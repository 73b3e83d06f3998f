#pragma once
// Selection window of the report built in environment/rel_iefrts.h.
#include "environment/rel_iefrts.h"
#include "environment/windows/selectionparts.h"

class QRadioButton;

namespace brasalis::environment {

// "IEF - RTS": the period starts at today - 90 days; "UF" on the state table; "Ordem" AD/Essência;
// closes after the preview.
class TFRel_iefrts : public reports::SelectionWindow {
    Q_OBJECT
  public:
    explicit TFRel_iefrts(shell::AppContext& context, QWidget* parent = nullptr);

  private:
    StateTableBox* m_uf = nullptr;
    QRadioButton* m_byClass = nullptr;
};

} // namespace brasalis::environment
