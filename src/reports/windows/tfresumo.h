#pragma once
// Selection window of the report built in reports/resumo.h.
#include "reports/resumo.h"
#include "reports/windows/selectionwindow.h"

namespace brasalis::reports {

// The selection window; it closes once the preview is closed.
class TFResumo : public SelectionWindow {
    Q_OBJECT
  public:
    explicit TFResumo(shell::AppContext& context, QWidget* parent = nullptr);
};

} // namespace brasalis::reports
