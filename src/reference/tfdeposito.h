#pragma once
#include "reference/listwindow.h"

namespace brasalis::reference {

// The charcoal deposits, typed one after another: Enter anywhere saves the row and starts the next one,
// Escape drops the row's changes.
class TFdeposito : public ListWindow {
    Q_OBJECT
  public:
    TFdeposito(shell::AppContext& context, QWidget* parent = nullptr);

  private:
    void saveAndStartNew();
    void discardRow();
};

} // namespace brasalis::reference
