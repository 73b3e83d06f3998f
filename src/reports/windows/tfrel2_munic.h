#pragma once
// Selection window of the report built in reports/rel2_munic.h.
#include "reports/rel2_munic.h"
#include "reports/windows/selectionwindow.h"

namespace brasalis::reports {

class TFRel2_munic : public SelectionWindow {
    Q_OBJECT
  public:
    explicit TFRel2_munic(shell::AppContext& context, QWidget* parent = nullptr);
};

} // namespace brasalis::reports
