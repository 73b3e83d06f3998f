#pragma once
// The exit invoice window "Emissão da NFE Saída": the invoice of the current exit of the sale window,
// filled in and printed on the pre-printed form.
#include "dispatch/exitinvoice.h"
#include "dispatch/rawprinter.h"
#include "forms/fieldtable.h"
#include "forms/guard.h"
#include "shell/appcontext.h"

#include <QHash>
#include <QWidget>
#include <functional>

class QGridLayout;
class QLineEdit;

namespace brasalis::forms {
class Binding;
}

namespace brasalis::dispatch {

class TFNFiscalSaida : public QWidget {
    Q_OBJECT
  public:
    TFNFiscalSaida(shell::AppContext& context, QWidget* parent = nullptr);
    ~TFNFiscalSaida() override;

    // Where the printed form goes (the print chooser by default).
    void setPrinterPicker(RawPrinterPicker picker) { m_picker = std::move(picker); }

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void prepare();
    void lockFields(bool stored);
    void guideLeft();
    void includeGuide();
    void issue();
    void print();
    void cancelInvoice();
    bool guard(const std::function<void()>& action) { return forms::guard(m_dialogs, action); }
    forms::Binding* binding(const QString& column) const { return m_fieldTable.binding(column); }
    void refreshFields();

    shell::AppContext& m_context;
    platform::Dialogs& m_dialogs;
    ExitInvoice m_invoice;
    RawPrinterPicker m_picker;
    forms::FieldTable m_fieldTable;
    bool m_refused = false; // nothing to show: the window closes as soon as it is shown
    bool m_done = false;    // issued or cancelled: closing leaves the invoice as it is
};

} // namespace brasalis::dispatch
