#pragma once
// The pieces the selection windows of the IEF, IBAMA and supply reports share.
#include "environment/ief_common.h"
#include "platform/dialogs.h"
#include "reports/windows/selectionwindow.h"

#include <QBoxLayout>
#include <QComboBox>
#include <memory>

class QLineEdit;

namespace brasalis::data {
class TableLease;
}

namespace brasalis::environment {

// "UF" of the forestry forms: the codes of the shared state table, showing the state it stands on;
// choosing one moves the table to it, so every window that follows the state table sees it. The box
// holds a lease on the table while it lives.
class StateTableBox : public QComboBox {
    Q_OBJECT
  public:
    StateTableBox(shell::AppContext& context, QWidget* parent);
    ~StateTableBox() override;
    // The state the table stands on now (another window may have moved it since).
    QString state() const;

  private:
    shell::AppContext& m_context;
    std::unique_ptr<data::TableLease> m_lease;
};

// A plain list of the state codes or of the class names, with a blank first item (nothing chosen).
QComboBox* stateList(QWidget* parent, const QSqlDatabase& db, const QString& objectName);
QComboBox* classList(QWidget* parent, const QSqlDatabase& db, const QString& objectName);

// The option area's layout (created on first use).
QBoxLayout* optionsLayout(reports::SelectionWindow& window);

// "Imprimir" refuses blank period dates first ("Favor informar a data inicial do período" / "... final
// ..."), putting the cursor on the date, before the frame reads the period.
void refuseBlankPeriod(reports::SelectionWindow& window, platform::Dialogs& dialogs);

// A date box with the system's date mask.
QLineEdit* dateEdit(QWidget* parent, const QString& objectName);
// Whether a masked date box holds no digit.
bool isBlankDate(const QLineEdit& edit);

} // namespace brasalis::environment
