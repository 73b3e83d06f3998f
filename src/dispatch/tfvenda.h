#pragma once
// The sale window "Saída de Carvão": one exit at a time, found or created by its number, with the buyer,
// the transporter, the goods, the contractor of the freight and the buyer's entry invoice; from it the
// exit invoice and the packing list are issued.
#include "dispatch/exitsale.h"
#include "forms/fieldtable.h"
#include "forms/guard.h"
#include "shell/appcontext.h"

#include <QHash>
#include <QWidget>
#include <functional>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace brasalis::forms {
class Binding;
class DbNavigator;
class FieldRadio;
} // namespace brasalis::forms

namespace brasalis::dispatch {

class TFVenda : public QWidget {
    Q_OBJECT
  public:
    TFVenda(shell::AppContext& context, QWidget* parent = nullptr);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    enum class Party { Buyer, Transporter };

    QComboBox* addLookup(QWidget* group, QGridLayout* grid, int row, int col, const QString& caption,
                         const QString& column, data::Dataset& list, const QString& listColumn,
                         int chars = 0);
    forms::FieldRadio* addPersonType(QWidget* group, QGridLayout* grid, int row, int col,
                                     const QString& column, const QString& prefix,
                                     const QString& shownWhenEmpty);
    QWidget* buildForm();
    QLayout* buildButtons();
    void wireRules();

    bool exitStep();
    void showExit();
    void refreshFields();
    void statesChanged();
    void checkTaxpayer(Party party);
    void productLeft();
    bool descriptionCheck();
    void pickNature();
    void pickContractor();
    void statesButton();
    void invoiceButton();
    void packingListButton();
    void afterNavigator();
    void openModal(const QString& className, const QString& caption);
    bool guard(const std::function<void()>& action) { return forms::guard(m_dialogs, action); }
    forms::Binding* binding(const QString& column) const { return m_fieldTable.binding(column); }

    shell::AppContext& m_context;
    platform::Dialogs& m_dialogs;
    ExitSale m_sale;
    forms::FieldTable m_fieldTable;
    QLineEdit* m_number = nullptr;
    QComboBox* m_product = nullptr;
    forms::FieldRadio* m_buyerType = nullptr;
    forms::FieldRadio* m_transporterType = nullptr;
    QWidget* m_buttonPanel = nullptr;
    QPushButton* m_statesButton = nullptr;
    forms::DbNavigator* m_navigator = nullptr;
};

} // namespace brasalis::dispatch
