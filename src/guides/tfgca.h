#pragma once
// The guide receipt window: a lot received from the forestry agency and its guides, one "OK" per guide.
// Opened from the menu it stays open for the next guide; opened modally by an invoice window it closes
// after one guide, and the invoice window takes the number from TDm::nroUltimaGuia().
#include "forms/fieldtable.h"
#include "guides/guidereceipt.h"
#include "shell/appcontext.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace brasalis::forms {
class DbNavigator;
class FieldEdit;
} // namespace brasalis::forms

namespace brasalis::guides {

class FieldItems;
class MaskedFieldEdit;

class TFGca : public QWidget {
    Q_OBJECT
  public:
    TFGca(shell::AppContext& context, QWidget* parent = nullptr);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QLabel* addLabel(QGridLayout* grid, int row, int col, const QString& caption, QWidget* field);
    QComboBox* addItems(QGridLayout* grid, int row, int col, const QString& caption, const QString& column,
                        const QStringList& items);
    void wireRules();
    void applyLayout();
    void registerGuide();
    bool guard(const std::function<void()>& action);

    shell::AppContext& m_context;
    platform::Dialogs& m_dialogs;
    GuideReceipt m_receipt;
    forms::FieldTable m_fieldTable;
    QComboBox* m_state = nullptr;
    FieldItems* m_type = nullptr;
    MaskedFieldEdit* m_document = nullptr;
    QLineEdit* m_gcaGc = nullptr;
    QLineEdit* m_series = nullptr;
    QComboBox* m_transportDocument = nullptr;
    QComboBox* m_agency = nullptr;
    QLineEdit* m_returnDate = nullptr;
    QLabel* m_status = nullptr;
    forms::DbNavigator* m_navigator = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_exit = nullptr;
};

} // namespace brasalis::guides
