#pragma once
#include "reference/listwindow.h"

namespace brasalis::reference {

// The natures of operation.
class TFNatureza : public ListWindow {
    Q_OBJECT
  public:
    TFNatureza(shell::AppContext& context, QWidget* parent = nullptr);
};

} // namespace brasalis::reference
