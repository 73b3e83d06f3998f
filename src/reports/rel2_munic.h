#pragma once
// Entries by municipality against the producers' own invoices: volume, value and the difference,
// per producer's state and municipality, with subtotals per state.
#include "reports/reportframe.h"

namespace brasalis::reports {

ReportRun buildRel2MunicReport(const ReportInput& input);

} // namespace brasalis::reports
