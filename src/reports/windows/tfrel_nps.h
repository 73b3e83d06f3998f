#pragma once
// Selection window of the report built in reports/rel_nps.h.
#include "reports/rel_nps.h"
#include "reports/windows/selectionwindow.h"

namespace brasalis::reports {

class TFRel_nps : public SelectionWindow {
    Q_OBJECT
  public:
    explicit TFRel_nps(shell::AppContext& context, QWidget* parent = nullptr);
};

} // namespace brasalis::reports
