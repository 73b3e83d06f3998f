#pragma once
// The federal agency's monthly control form "ANEXO II": per guide, the clearing authorization, the
// species, the volume transported and received and the producer's invoice, with the difference
// between the volumes; for all suppliers together or one form per supplier.
#include "environment/tfrel_ief_common.h"

namespace brasalis::environment {

// Options "uf" (default: the state table's first) and "classe" (every class that begins with its
// initial; empty: every class).
reports::ReportRun buildRelIbama(const reports::ReportInput& input);     // TFRel_ibama_rep
reports::ReportRun buildRelIbamaForn(const reports::ReportInput& input); // TFRel_ibamaForn_rep

// Period, "UF" on the state table and "Classificação"; closes after the preview.
class TFRel_ibama : public reports::SelectionWindow {
    Q_OBJECT
  public:
    explicit TFRel_ibama(shell::AppContext& context, QWidget* parent = nullptr);

  protected:
    TFRel_ibama(shell::AppContext& context, const QString& className, const QString& caption,
                QWidget* parent);

  private:
    StateTableBox* m_uf = nullptr;
    QComboBox* m_classe = nullptr;
};

class TFRel_ibamaForn : public TFRel_ibama {
    Q_OBJECT
  public:
    explicit TFRel_ibamaForn(shell::AppContext& context, QWidget* parent = nullptr);
};

} // namespace brasalis::environment
