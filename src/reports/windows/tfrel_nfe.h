#pragma once
// Selection window of the report built in reports/rel_nfe.h.
#include "reports/rel_nfe.h"
#include "reports/windows/selectionwindow.h"

namespace brasalis::reports {

// "Relação das Notas Fiscais Emitidas": the period from yesterday; closes after the preview.
class TFRel_nfe : public SelectionWindow {
    Q_OBJECT
  public:
    explicit TFRel_nfe(shell::AppContext& context, QWidget* parent = nullptr);
};

} // namespace brasalis::reports
