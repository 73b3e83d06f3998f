#pragma once
// The consumption-control form of the environmental foundation of Goiás: per guide, the seal, the
// authorization, the place and species of origin, the volumes transported and received and the
// invoices, with running totals at the foot of every page.
#include "environment/tfrel_ief_common.h"

class QLineEdit;

namespace brasalis::environment {

// Options "uf" (empty: every state) and "registro-femago" (the company's registration, printed as
// typed). The foundation's address and telephone line is the company setting EnderecoFemago.
reports::ReportRun buildRelControle(const reports::ReportInput& input); // TFRel_controle_rep

// Period, "UF" (plain list; blank: every state) and "Nº REG. FEMAGO"; stays open after the preview.
class TFRel_controle : public reports::SelectionWindow {
    Q_OBJECT
  public:
    explicit TFRel_controle(shell::AppContext& context, QWidget* parent = nullptr);

  private:
    QComboBox* m_uf = nullptr;
    QLineEdit* m_registration = nullptr;
};

} // namespace brasalis::environment
