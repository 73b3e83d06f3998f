#pragma once
#include "reference/listwindow.h"

namespace brasalis::reference {

// The charcoal classes and their forest tax.
class TFClassif : public ListWindow {
    Q_OBJECT
  public:
    TFClassif(shell::AppContext& context, QWidget* parent = nullptr);
};

} // namespace brasalis::reference
