#pragma once
// The payment receipt of the current entry: found or created with the producer as payee, the voucher
// group for receipts of type "VRC", printed on the company's pre-printed form or on plain paper.
#include "documents/documentwindow.h"
#include "documents/receipt.h"
#include "documents/reportoutput.h"

class QComboBox;
class QGroupBox;
class QRadioButton;

namespace brasalis::forms {
class DbNavigator;
}

namespace brasalis::documents {

class TFrecibo : public DocumentWindow {
    Q_OBJECT
  public:
    TFrecibo(shell::AppContext& context, QWidget* parent = nullptr);

    // Where the printed receipts go (the standard preview and printer unless a test says otherwise).
    ReportOutput output;

    void imprimir();    // "Imp. Recibo"
    void reciboLaser(); // "Recibo Laser"
    void sair();        // "&Sair", Escape
    void cancelar();    // "Cancelar Recibo"

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void prepare();
    void wireRules();
    void applyType();
    void applyChosenPayee();
    bool postPending();
    Payee chosenPayee() const;

    QComboBox* m_type = nullptr;
    QRadioButton* m_producer = nullptr;
    QRadioButton* m_driver = nullptr;
    QGroupBox* m_voucher = nullptr;
    forms::DbNavigator* m_navigator = nullptr;
};

} // namespace brasalis::documents
