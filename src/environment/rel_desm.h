#pragma once
// Acquisition per clearing process: the volume received of each supplier and clearing authorization
// of the state in the period.
#include "environment/ief_common.h"

namespace brasalis::environment {

// "01/03/2026 a 31/03/2026": how the titles of the supply reports name their period.
QString supplyPeriodText(const reports::Period& period);

// Option "uf" (default: the state table's first).
reports::ReportRun buildRelDesm(const reports::ReportInput& input); // TFRel_desm_rep

} // namespace brasalis::environment
