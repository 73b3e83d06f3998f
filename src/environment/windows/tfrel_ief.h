#pragma once
// Selection window of the report built in environment/rel_ief.h.
#include "environment/rel_ief.h"
#include "environment/windows/selectionparts.h"

class QCheckBox;
class QRadioButton;

namespace brasalis::environment {

// "IEF": blank dates refused, "UF" on the state table, "Ordem" NFE/Guia, "Imprimir só uma essência"
// with its class list; closes after the preview.
class TFRel_ief : public reports::SelectionWindow {
    Q_OBJECT
  public:
    explicit TFRel_ief(shell::AppContext& context, QWidget* parent = nullptr);
    ~TFRel_ief() override;

  private:
    StateTableBox* m_uf = nullptr;
    QRadioButton* m_byGuide = nullptr;
    QCheckBox* m_oneClass = nullptr;
    QComboBox* m_classe = nullptr;
    std::unique_ptr<data::TableLease> m_classes;
};

} // namespace brasalis::environment
