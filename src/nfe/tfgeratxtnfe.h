#pragma once
// "Geração de Arquivo Texto para NFe": the interchange files of a selection of existing invoices at
// once, for the emitter's test, parallel or production environment. Changes nothing in the database.
#include "nfe/batch.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;

namespace brasalis::shell {
struct AppContext;
}

namespace brasalis::nfe {

class TFGeraTxtNFe : public QWidget {
    Q_OBJECT
  public:
    explicit TFGeraTxtNFe(shell::AppContext& context, QWidget* parent = nullptr);

    // The selection as the fields hold it.
    BatchCriteria criteria() const;

  public slots:
    void generate(); // "&OK"

  private:
    shell::AppContext& m_context;
    NfeSettings m_settings;
    QComboBox* m_operation;
    QLineEdit *m_serieFrom, *m_serieTo, *m_numberFrom, *m_numberTo, *m_issuedFrom, *m_issuedTo,
        *m_taxpayerFrom, *m_taxpayerTo;
    QCheckBox *m_sales, *m_purchases;
    QLabel* m_status;
    QProgressBar* m_progress;
};

} // namespace brasalis::nfe
