#pragma once
// The charcoal suppliers: the volume received per supplier, municipality, authorization and class,
// each state on a page of its own.
#include "environment/ief_common.h"

namespace brasalis::environment {

// Options "uf" (empty: every state) and "classe" (every class that begins with its initial; empty:
// every class).
reports::ReportRun buildRelFornec(const reports::ReportInput& input); // TFRel_fornec_rep

} // namespace brasalis::environment
