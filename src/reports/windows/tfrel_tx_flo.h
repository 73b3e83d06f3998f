#pragma once
// Selection window of the report built in reports/rel_tx_flo.h.
#include "reports/rel_tx_flo.h"
#include "reports/windows/selectionwindow.h"

namespace brasalis::reports {

class TFRel_tx_flo : public SelectionWindow {
    Q_OBJECT
  public:
    explicit TFRel_tx_flo(shell::AppContext& context, QWidget* parent = nullptr);
};

} // namespace brasalis::reports
