#pragma once
#include "reference/listwindow.h"

namespace brasalis::reference {

// The products of the invoices.
class TFProduto : public ListWindow {
    Q_OBJECT
  public:
    TFProduto(shell::AppContext& context, QWidget* parent = nullptr);
};

} // namespace brasalis::reference
