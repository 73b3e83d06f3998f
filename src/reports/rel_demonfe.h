#pragma once
// Daily statement of invoiced charcoal: per invoice date, the load values of company producers
// (type "J") and of every other producer, with the period's totals.
#include "reports/reportframe.h"

namespace brasalis::reports {

ReportRun buildRelDemonfe(const ReportInput& input); // TFRel_Demons_Rep

} // namespace brasalis::reports
