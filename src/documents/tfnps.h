#pragma once
// The transporter's freight payment of the current entry (NPS): found or created, its income tax,
// SEST/SENAT and net amount computed as the fields are entered and left, printed on the company's form.
#include "documents/documentwindow.h"

class QPushButton;

namespace brasalis::documents {

class TFNPS : public DocumentWindow {
    Q_OBJECT
  public:
    TFNPS(shell::AppContext& context, QWidget* parent = nullptr);

    void emitir();   // "Emitir NPS"
    void sair();     // "&Sair", Escape
    void cancelar(); // "Cancelar NPS"

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void prepare();
    void wireRules();
    int entryNumber() const;

    bool m_closing = false;
};

} // namespace brasalis::documents
