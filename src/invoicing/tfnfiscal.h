#pragma once
// The entry invoice window ("Emissão da NFE"): fills in the invoice of the current entry and issues it,
// electronically or printed. Opened modally by the entry window's NFE button.
#include "forms/fieldtable.h"
#include "invoicing/entryemission.h"
#include "invoicing/entryinvoice.h"
#include "shell/appcontext.h"

#include <QHash>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace brasalis::forms {
class Binding;
class FieldEdit;
} // namespace brasalis::forms

namespace brasalis::invoicing {

class TFNFiscal : public QWidget, private EmissionProgress {
    Q_OBJECT
  public:
    explicit TFNFiscal(shell::AppContext& context, QWidget* parent = nullptr);
    ~TFNFiscal() override;

    // The writer of the interchange files (tests give a stand-in).
    void setInterchangeWriter(InterchangeWriter writer) { m_writer = std::move(writer); }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QComboBox* addGuideList(QWidget* parent, const QString& name);
    void buildForm();
    void wireRules();
    void prepare();
    void lockStoredValues(bool stored);
    void showGuide(const std::optional<Guide>& guide);
    void guideLeft();
    void includeGuide();
    void issue();
    void cancelInvoice();
    bool guard(const std::function<void()>& action);
    forms::FieldEdit* binding(const QString& column) const;
    void refreshAll();

    void setStatus(const QString& text) override;
    void setProgress(int value, int maximum) override;

    shell::AppContext& m_context;
    platform::Dialogs& m_dialogs;
    EntryInvoice m_invoice;
    InterchangeWriter m_writer;
    forms::FieldTable m_fieldTable;
    bool m_prepared = false;
    bool m_closing = false;
    QLabel* m_producer = nullptr;
    QWidget* m_guideGroup = nullptr;
    QWidget* m_observations = nullptr;
    QLineEdit* m_guideState = nullptr;
    QLineEdit* m_gcaGc = nullptr;
    QComboBox* m_authorization = nullptr;
    QComboBox* m_transportDoc = nullptr;
    QComboBox* m_issuer = nullptr;
    QPushButton* m_includeGuide = nullptr;
    QPushButton* m_issue = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_exit = nullptr;
    QStatusBar* m_statusBar = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
};

} // namespace brasalis::invoicing
