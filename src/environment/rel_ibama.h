#pragma once
// The federal agency's monthly control form "ANEXO II": per guide, the clearing authorization, the
// species, the volume transported and received and the producer's invoice, with the difference
// between the volumes; for all suppliers together or one form per supplier.
#include "environment/ief_common.h"

namespace brasalis::environment {

// Options "uf" (default: the state table's first) and "classe" (every class that begins with its
// initial; empty: every class).
reports::ReportRun buildRelIbama(const reports::ReportInput& input);     // TFRel_ibama_rep
reports::ReportRun buildRelIbamaForn(const reports::ReportInput& input); // TFRel_ibamaForn_rep

} // namespace brasalis::environment
