#pragma once
// Selection window of the report built in reports/rel_expedicao.h.
#include "reports/rel_expedicao.h"
#include "reports/windows/selectionwindow.h"

namespace brasalis::reports {

// "Expedição de Carvão Vegetal"
class TFRel_Expedicao : public SelectionWindow {
    Q_OBJECT
  public:
    explicit TFRel_Expedicao(shell::AppContext& context, QWidget* parent = nullptr);
};

} // namespace brasalis::reports
