#pragma once
// Forest tax by invoice: the entry invoices of a period from producers of Minas Gerais with their
// forest tax.
#include "reports/reportframe.h"

namespace brasalis::reports {

ReportRun buildRelTxFloReport(const ReportInput& input);

class TFRel_tx_flo : public SelectionWindow {
    Q_OBJECT
  public:
    explicit TFRel_tx_flo(shell::AppContext& context, QWidget* parent = nullptr);
};

} // namespace brasalis::reports
