#pragma once
// Selection window of the report built in reports/entrada.h.
#include "reports/entrada.h"
#include "reports/windows/selectionwindow.h"

class QLineEdit;

namespace brasalis::reports {

// Selection window: the period (both dates yesterday), the authorised price and the forest refund
// rate. It stays open after the preview.
class TFEntrada : public SelectionWindow {
    Q_OBJECT
  public:
    explicit TFEntrada(shell::AppContext& context, QWidget* parent = nullptr);

    QLineEdit* authorisedPrice() const { return m_price; }
    QLineEdit* refundRate() const { return m_rate; }

  private:
    QLineEdit* m_price = nullptr;
    QLineEdit* m_rate = nullptr;
};

} // namespace brasalis::reports
