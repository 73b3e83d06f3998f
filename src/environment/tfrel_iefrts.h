#pragma once
// The quarterly supply report (RTS) of the state forestry institute: the charcoal received per class,
// clearing authorization and place of origin, summed, with class totals at the end.
#include "environment/tfrel_ief_common.h"

class QRadioButton;

namespace brasalis::environment {

// Options "uf" (default: the state table's first) and "ordem" ("ad", the default: by authorization;
// "essencia": by class). The period applies to the entry date.
reports::ReportRun buildRelIefRts(const reports::ReportInput& input); // TFRel_iefrts_rep

// "IEF - RTS": the period starts at today - 90 days; "UF" on the state table; "Ordem" AD/Essência;
// closes after the preview.
class TFRel_iefrts : public reports::SelectionWindow {
    Q_OBJECT
  public:
    explicit TFRel_iefrts(shell::AppContext& context, QWidget* parent = nullptr);

  private:
    StateTableBox* m_uf = nullptr;
    QRadioButton* m_byClass = nullptr;
};

} // namespace brasalis::environment
