#pragma once
// The consumption-control form of the environmental foundation of Goiás: per guide, the seal, the
// authorization, the place and species of origin, the volumes transported and received and the
// invoices, with running totals at the foot of every page.
#include "environment/ief_common.h"

namespace brasalis::environment {

// Options "uf" (empty: every state) and "registro-femago" (the company's registration, printed as
// typed). The foundation's address and telephone line is the company setting EnderecoFemago.
reports::ReportRun buildRelControle(const reports::ReportInput& input); // TFRel_controle_rep

} // namespace brasalis::environment
