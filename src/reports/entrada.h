#pragma once
// Daily receiving report: one line per entry invoice of the period with its weights, prices, taxes,
// freight payment and commission, and the period's costs and shares of planted and native wood.
#include "reports/reportframe.h"

namespace brasalis::reports {

// Option names of the report (selection window and command line).
inline constexpr const char* kPrecoAutorizado = "preco-autorizado";
inline constexpr const char* kTaxaReembolso = "taxa-reembolso";

// Builds the landscape layout "TFEntrada_rep", or its "no data" message when the period has no
// invoice. A non-numeric option fails with "'%s' is not a valid floating point value".
ReportRun TFEntrada_rep(const ReportInput& input);

} // namespace brasalis::reports
