#pragma once
// Selection window of the report built in reports/rel_munic.h.
#include "reports/rel_munic.h"
#include "reports/windows/selectionwindow.h"

namespace brasalis::reports {

class TFRel_munic : public SelectionWindow {
    Q_OBJECT
  public:
    explicit TFRel_munic(shell::AppContext& context, QWidget* parent = nullptr);
};

} // namespace brasalis::reports
