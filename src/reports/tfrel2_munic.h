#pragma once
// Entries by municipality against the producers' own invoices: volume, value and the difference,
// per producer's state and municipality, with subtotals per state.
#include "reports/reportframe.h"

namespace brasalis::reports {

ReportRun buildRel2MunicReport(const ReportInput& input);

class TFRel2_munic : public SelectionWindow {
    Q_OBJECT
  public:
    explicit TFRel2_munic(shell::AppContext& context, QWidget* parent = nullptr);
};

} // namespace brasalis::reports
