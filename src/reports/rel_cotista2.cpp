/*
 * Builds the quota-holder entries report with the per-cubic-metre commission, through the shared
 * builder.
 */
#include "reports/rel_cotista2.h"

namespace brasalis::reports {

ReportRun buildRelCotista2(const ReportInput& input) {
    return buildQuotaHolderReport(input, QuotaCommission::PerCubicMetre);
}

} // namespace brasalis::reports
