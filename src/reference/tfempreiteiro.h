#pragma once
// Contractors window "Empreiteiros": keeps contractors and their kilns and lets the sale and
// packing-list windows pick one. It works on the shared table objects TEmpreiteiros and TCarvoaria.
#include "data/tdm.h"
#include "forms/fieldtable.h"
#include "reference/contractorrules.h"
#include "shell/appcontext.h"

#include <QList>
#include <QWidget>

class QLineEdit;
class QTabWidget;

namespace brasalis::data {
class Dataset;
}

namespace brasalis::forms {
class DbGrid;
class DbNavigator;
} // namespace brasalis::forms

namespace brasalis::reference {

struct ContractorChoice {
    QString codigo;    // empreteiros.Codigo, empty when there is no contractor
    QString carvoaria; // carvoarias.Carvoaria of the kiln, empty when the contractor has none
};

class TFEmpreiteiro : public QWidget {
    Q_OBJECT
  public:
    explicit TFEmpreiteiro(shell::AppContext& context, QWidget* parent = nullptr);

    // Shows the window modally and returns when it closes (by "&Sair", a double click on a grid or
    // the close box). Afterwards TEmpreiteiros and TCarvoaria stand on the contractor and kiln the
    // user left them on, even when the user only browsed, so the caller reads the contractor's price
    // and bonus and the kiln's freight price and destination there. Always true: the window reports
    // OK however it is closed. choice, when given, receives the two codes.
    static bool pick(shell::AppContext& context, QWidget* parent = nullptr,
                     ContractorChoice* choice = nullptr);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void keepEditing();
    void showCode();
    void codeEntered();
    void codeLeft();
    bool saveBeforeClosing();

    shell::AppContext& m_context;
    std::vector<data::TableLease> m_leases;
    data::Dataset& m_contractors;
    data::Dataset& m_kilns;
    forms::FieldTable m_fieldTable;
    QTabWidget* m_tabs;
    QLineEdit* m_code;
    forms::DbGrid* m_kilnGrid;
    forms::DbNavigator* m_contractorNavigator;
    forms::DbNavigator* m_kilnNavigator;
};

} // namespace brasalis::reference
