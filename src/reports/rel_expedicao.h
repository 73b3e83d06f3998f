#pragma once
// Dispatch report: the exit invoices of a period with their packing lists, vehicles, drivers and the
// buyers' own entry invoices.
#include "reports/reportframe.h"

namespace brasalis::reports {

ReportRun buildRelExpedicao(const ReportInput& input); // TFRel_Expedicao_rep

} // namespace brasalis::reports
