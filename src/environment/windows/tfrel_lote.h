#pragma once
// "Rel. de lotes de remessas de guias": the lots of guides received in a period, for one state and
// optionally a range of first guide numbers.
#include "reports/windows/selectionwindow.h"

class QComboBox;
class QLineEdit;

namespace brasalis::environment {

class TFRel_lote : public reports::SelectionWindow {
    Q_OBJECT
  public:
    explicit TFRel_lote(shell::AppContext& context, QWidget* parent = nullptr);

  private:
    QComboBox* m_uf;
    QLineEdit* m_from;
    QLineEdit* m_to;
};

} // namespace brasalis::environment
