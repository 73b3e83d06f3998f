#pragma once
// The complementary invoices of the current entry: browsed, added with the next number of the series,
// their withholding, total and ICMS computed as the fields are entered and left, and issued printed or
// as an electronic invoice.
#include "documents/documentwindow.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace brasalis::forms {
class DbNavigator;
class FieldRadio;
} // namespace brasalis::forms

namespace brasalis::documents {

class TFNFC : public DocumentWindow {
    Q_OBJECT
  public:
    TFNFC(shell::AppContext& context, QWidget* parent = nullptr);

    void incluir();  // "&incluir NFC"
    void emitir();   // "&Emitir NFC"
    void cancelar(); // "&Cancelar NFC"

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void prepare();
    void wireRules();
    void setKeyFieldsEnabled(bool enabled);
    // The electronic road of a complement by value; false when it failed (its message shown).
    bool emitElectronic(int number);
    void showStep(const QString& text);

    QString m_series;
    bool m_prepared = false;
    forms::FieldRadio* m_kind = nullptr;
    forms::DbNavigator* m_navigator = nullptr;
    QStatusBar* m_status = nullptr;
    QLabel* m_statusText = nullptr;
    QProgressBar* m_progress = nullptr;
};

} // namespace brasalis::documents
