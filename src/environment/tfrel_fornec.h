#pragma once
// The charcoal suppliers: the volume received per supplier, municipality, authorization and class,
// each state on a page of its own.
#include "environment/tfrel_ief_common.h"

namespace brasalis::environment {

// Options "uf" (empty: every state) and "classe" (every class that begins with its initial; empty:
// every class).
reports::ReportRun buildRelFornec(const reports::ReportInput& input); // TFRel_fornec_rep

// Period, "UF" and "Classificação" (plain lists; a blank state lists every state); stays open.
class TFRel_fornec : public reports::SelectionWindow {
    Q_OBJECT
  public:
    explicit TFRel_fornec(shell::AppContext& context, QWidget* parent = nullptr);

  private:
    QComboBox* m_uf = nullptr;
    QComboBox* m_classe = nullptr;
};

} // namespace brasalis::environment
