#pragma once
// The IEF acquisition form in the order of the guide lots received: each entry invoice whose guide
// number falls in a lot's range, lot by lot.
#include "environment/tfrel_ief.h"

namespace brasalis::environment {

// Option "uf" (default: the state table's first).
reports::ReportRun buildRelIef2(const reports::ReportInput& input); // TFRel_ief2_rep

// Period and "UF" on the state table; stays open after the preview.
class TFRel_ief2 : public reports::SelectionWindow {
    Q_OBJECT
  public:
    explicit TFRel_ief2(shell::AppContext& context, QWidget* parent = nullptr);

  private:
    StateTableBox* m_uf = nullptr;
};

} // namespace brasalis::environment
