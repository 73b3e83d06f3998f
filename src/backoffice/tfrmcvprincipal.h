#pragma once
// "Integração Korda": the back-office settings with their checks, the posting run with its messages, and
// putting a posted invoice back to not exported. The settings go back to Carvao.INI on closing.
#include "backoffice/tdtmcvprincipal.h"

#include <QHash>
#include <QWidget>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace brasalis::shell {
struct AppContext;
}

namespace brasalis::backoffice {

class TfrmCvPrincipal : public QWidget {
    Q_OBJECT
  public:
    explicit TfrmCvPrincipal(shell::AppContext& context, QWidget* parent = nullptr);
    ~TfrmCvPrincipal() override;

    TdtmCvPrincipal* dataModule() const { return m_module.get(); }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QLineEdit* field(const QString& key, int maxLength, int width = 70);
    // Creates the data module: its back-office connection, the company and branch check, the
    // linked-account mode. A failure leaves the window without one, with the database layer's message.
    void createDataModule();
    void fieldLeft(QWidget* widget);
    // Escape: every field back to its last accepted text (what was typed and what was refused goes),
    // then the window closes.
    void dropAndClose();
    // Enter moves on as Tab does; on a button it presses it.
    void enterPressed();
    void setAccountFieldsEnabled(bool enabled);
    void exportaNotas();
    void findInvoice();
    void clearExportMark();
    IntegrationSettings fieldValues() const;

    shell::AppContext& m_context;
    IntegrationSettings m_loaded;
    QHash<QString, QLineEdit*> m_fields;
    QHash<QString, QString> m_accepted; // each field's text as read or as it last passed its check
    QList<QWidget*> m_accountWidgets;
    QCheckBox *m_quadroLF = nullptr, *m_numIgual = nullptr, *m_metaConta = nullptr;
    bool m_timerActive = false;
    QListWidget* m_messages = nullptr;
    QProgressBar* m_gauge = nullptr;
    QPushButton* m_export = nullptr;
    QComboBox* m_fato = nullptr;
    QLineEdit* m_number = nullptr;
    QLabel *m_foundNumber = nullptr, *m_foundSerie = nullptr, *m_foundDate = nullptr, *m_foundTotal = nullptr,
           *m_foundExported = nullptr;
    QPushButton* m_undo = nullptr;
    std::optional<FoundInvoice> m_found;

    QString m_connection;
    std::unique_ptr<TdtmCvPrincipal> m_module;
};

} // namespace brasalis::backoffice
