#pragma once
// The quarterly supply report (RTS) of the state forestry institute: the charcoal received per class,
// clearing authorization and place of origin, summed, with class totals at the end.
#include "environment/ief_common.h"

namespace brasalis::environment {

// Options "uf" (default: the state table's first) and "ordem" ("ad", the default: by authorization;
// "essencia": by class). The period applies to the entry date.
reports::ReportRun buildRelIefRts(const reports::ReportInput& input); // TFRel_iefrts_rep

} // namespace brasalis::environment
