#pragma once
// Entries by municipality: the invoiced volume and value of a period per producer's state and
// municipality, with subtotals per state. Also holds the few helpers the municipality and tax
// listings share.
#include "reports/reportframe.h"

namespace brasalis::reports {

// :p1 and :p2 of the period queries.
QVariantMap periodParams(const Period& period);
// " dd/mm/yyyy a dd/mm/yyyy" is how every title of these listings ends.
QString periodText(const Period& period);

ReportRun buildRelMunicReport(const ReportInput& input);

} // namespace brasalis::reports
