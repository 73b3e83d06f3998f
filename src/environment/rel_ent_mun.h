#pragma once
// The species received in the period: by the producer's state and municipality (TFRel_ent_mun) or by
// supplier (TFRel_ent_for), with the volume and value of each class and subtotals per group.
#include "environment/ief_common.h"

namespace brasalis::environment {

reports::ReportRun buildRelEntMun(const reports::ReportInput& input); // TFRel_ent_mun_rep
reports::ReportRun buildRelEntFor(const reports::ReportInput& input); // TFRel_ent_for_rep

} // namespace brasalis::environment
