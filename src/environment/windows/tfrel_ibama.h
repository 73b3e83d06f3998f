#pragma once
// Selection window of the report built in environment/rel_ibama.h.
#include "environment/rel_ibama.h"
#include "environment/windows/selectionparts.h"

namespace brasalis::environment {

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
