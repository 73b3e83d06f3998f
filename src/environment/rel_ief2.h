#pragma once
// The IEF acquisition form in the order of the guide lots received: each entry invoice whose guide
// number falls in a lot's range, lot by lot.
#include "environment/rel_ief.h"

namespace brasalis::environment {

// Option "uf" (default: the state table's first).
reports::ReportRun buildRelIef2(const reports::ReportInput& input); // TFRel_ief2_rep

} // namespace brasalis::environment
