#pragma once
// Dispatch report: the exit invoices of a period with their packing lists, vehicles, drivers and the
// buyers' own entry invoices.
#include "reports/reportframe.h"

namespace brasalis::reports {

ReportRun buildRelExpedicao(const ReportInput& input); // TFRel_Expedicao_rep

// "Expedição de Carvão Vegetal"
class TFRel_Expedicao : public SelectionWindow {
    Q_OBJECT
  public:
    explicit TFRel_Expedicao(shell::AppContext& context, QWidget* parent = nullptr);
};

} // namespace brasalis::reports
