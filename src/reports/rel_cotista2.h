#pragma once
// Entries per quota holder with a commission of R$ 1,00 per m3 (Montelavra).
#include "reports/rel_cotista.h"

namespace brasalis::reports {

ReportRun buildRelCotista2(const ReportInput& input); // TFRel_cotista_rep2

} // namespace brasalis::reports
