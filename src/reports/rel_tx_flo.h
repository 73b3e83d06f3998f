#pragma once
// Forest tax by invoice: the entry invoices of a period from producers of Minas Gerais with their
// forest tax.
#include "reports/reportframe.h"

namespace brasalis::reports {

ReportRun buildRelTxFloReport(const ReportInput& input);

} // namespace brasalis::reports
