#pragma once
// Invoice list: the entry invoices of a period in invoice-number order.
#include "reports/reportframe.h"

namespace brasalis::reports {

ReportRun buildRelNfe(const ReportInput& input); // TFRel_nfe_rep

// "Relação das Notas Fiscais Emitidas": the period from yesterday; closes after the preview.
class TFRel_nfe : public SelectionWindow {
    Q_OBJECT
  public:
    explicit TFRel_nfe(shell::AppContext& context, QWidget* parent = nullptr);
};

} // namespace brasalis::reports
