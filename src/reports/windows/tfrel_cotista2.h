#pragma once
// Selection window of the report built in reports/rel_cotista2.h.
#include "reports/rel_cotista2.h"
#include "reports/windows/tfrel_cotista.h"

namespace brasalis::reports {

class TFRel_cotista2 : public TFRel_cotista {
    Q_OBJECT
  public:
    explicit TFRel_cotista2(shell::AppContext& context, QWidget* parent = nullptr);
};

} // namespace brasalis::reports
