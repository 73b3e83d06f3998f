#pragma once
// Invoice list: the entry invoices of a period in invoice-number order.
#include "reports/reportframe.h"

namespace brasalis::reports {

ReportRun buildRelNfe(const ReportInput& input); // TFRel_nfe_rep

} // namespace brasalis::reports
