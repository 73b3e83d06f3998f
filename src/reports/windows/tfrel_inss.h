#pragma once
// Selection window of the report built in reports/rel_inss.h.
#include "reports/rel_inss.h"
#include "reports/windows/selectionwindow.h"

namespace brasalis::reports {

class TFRel_inss : public SelectionWindow {
    Q_OBJECT
  public:
    explicit TFRel_inss(shell::AppContext& context, QWidget* parent = nullptr);
};

} // namespace brasalis::reports
