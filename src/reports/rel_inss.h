#pragma once
// Social-security contributors: the INSS withheld per entry invoice of a period, totalled for
// individuals and companies, with the individuals' calculation base.
#include "reports/reportframe.h"

namespace brasalis::reports {

ReportRun buildRelInssReport(const ReportInput& input);

} // namespace brasalis::reports
