#pragma once
// Quota holders window "Cadastramento de Cotistas": the shared Cotista table object in the common list
// form, reread on creation.
#include "reference/listwindow.h"

namespace brasalis::reference {

class TFCotista : public ListWindow {
    Q_OBJECT
  public:
    explicit TFCotista(shell::AppContext& context, QWidget* parent = nullptr);
};

} // namespace brasalis::reference
