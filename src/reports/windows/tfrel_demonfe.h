#pragma once
// Selection window of the report built in reports/rel_demonfe.h.
#include "reports/rel_demonfe.h"
#include "reports/windows/selectionwindow.h"

namespace brasalis::reports {

// "Demonstrativo Vr. Nfs de Carvão Vegetal": the period starts empty; closes after the preview.
class TFRel_Demonfe : public SelectionWindow {
    Q_OBJECT
  public:
    explicit TFRel_Demonfe(shell::AppContext& context, QWidget* parent = nullptr);
};

} // namespace brasalis::reports
