#pragma once
// "Exporta Dados para o Siam no formato XML": the entry invoices of a period with a registered guide,
// selected, shown in a grid and written to the SIAM file, which the second tab then shows.
#include "environment/siamexport.h"

#include <QWidget>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTabWidget;
class QTableView;

namespace brasalis::shell {
struct AppContext;
}

namespace brasalis::environment {

class TFExportSiam : public QWidget {
    Q_OBJECT
  public:
    explicit TFExportSiam(shell::AppContext& context, QWidget* parent = nullptr);

  public slots:
    void select();     // "Selecionar"
    void exportFile(); // "Gera Arquivo"

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void refreshStates();
    void showCompany();
    void showRows();

    shell::AppContext& m_context;
    QTabWidget* m_tabs;
    QLineEdit* m_from;
    QLineEdit* m_to;
    QComboBox* m_uf;
    QRadioButton* m_byInvoice;
    QRadioButton* m_byGuide;
    QCheckBox* m_oneClass;
    QComboBox* m_class;
    QComboBox* m_authorization;
    QStandardItemModel* m_model;
    QTableView* m_grid;
    QLineEdit* m_companyName;
    QLineEdit* m_companyTaxpayer;
    QPlainTextEdit* m_file;
    // The rows of the last selection; none until "Selecionar" ran.
    std::optional<QList<SiamRow>> m_rows;
};

} // namespace brasalis::environment
