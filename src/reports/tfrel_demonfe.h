#pragma once
// Daily statement of invoiced charcoal: per invoice date, the load values of company producers
// (type "J") and of every other producer, with the period's totals.
#include "reports/reportframe.h"

namespace brasalis::reports {

ReportRun buildRelDemonfe(const ReportInput& input); // TFRel_Demons_Rep

// "Demonstrativo Vr. Nfs de Carvão Vegetal": the period starts empty; closes after the preview.
class TFRel_Demonfe : public SelectionWindow {
    Q_OBJECT
  public:
    explicit TFRel_Demonfe(shell::AppContext& context, QWidget* parent = nullptr);
};

} // namespace brasalis::reports
