#pragma once
// Freight service documents (NPS) by invoice: the entry invoices of a period that have a freight
// payment, with the self-employed social security and the SEST/SENAT contribution on its value.
#include "reports/reportframe.h"

namespace brasalis::reports {

// Both contributions are taken on 15 % of the freight value.
double selfEmployedSocialSecurity(double freight); // 11,71 % of that part
double sestSenat(double freight);                  // 2,5 % of that part

ReportRun buildRelNpsReport(const ReportInput& input);

} // namespace brasalis::reports
