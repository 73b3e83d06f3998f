#pragma once
// What the IEF, IBAMA and supply reports share: the company's parameters printed in their headings,
// the state they are run for, the class totals (Nativa, Plantada, Manejada) of the forestry forms,
// forms that hold a fixed number of lines per page, and the pieces of their selection windows.
#include "platform/dialogs.h"
#include "reports/windows/selectionwindow.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QStringList>
#include <QVariantMap>
#include <memory>

class QLineEdit;

namespace brasalis::data {
class TableLease;
}

namespace brasalis::environment {

// The company's parametro row by column name (case aside), empty when the table has no row. Read
// before the report's rows are started: nothing may run on the connection after that.
QVariantMap companyParameters(const QSqlDatabase& db);
// A text of that row, without the blanks a fixed-width column keeps.
QString parameter(const QVariantMap& parameters, const QString& column);

// The state the forestry forms are run for: the option "uf", or, when none was given, the company's
// state (the first code of the state table when the company has none).
QString chosenState(const reports::ReportInput& input);

// "%" for every class, or every class that begins with the initial of the one given (case aside,
// "%" and "_" as plain text); compared as "UPPER(column) LIKE :p ESCAPE '\'".
QString classInitialPattern(const QString& classe);

// A stored date as dd/mm/yyyy, empty for none.
QString dateText(const QVariant& value);

// Which class total a class counts into, by the class name in upper case.
enum class ClassTotal { None, Nativa, Plantada, Manejada };
struct ClassLists {
    QStringList nativa, plantada, manejada;
    bool othersManejada = false; // a class outside the lists counts as Manejada (else nowhere)
    ClassTotal of(const QString& classe) const;
};

// The three running totals "nativa", "plantada" and "manejada" of value over the detail rows that
// counted() lets through (all when empty), each class into its total.
void addClassTotals(reports::ReportDefinition& report, const ClassLists& lists, const QString& classColumn,
                    std::function<double(const reports::ReportContext&)> value,
                    std::function<bool(const reports::ReportContext&)> counted = {});
// A class total as the forms print it: "###,##0.00" right-aligned in the mask's width.
reports::Item classTotalField(QRectF rect, const QString& total);

// The height of the detail line of a form that holds exactly lines rows on a page, given its page
// header and page footer bands already declared.
double lineHeightFor(const reports::ReportDefinition& report, int lines);
// The height of the body of a page: what is left between the page header and the page footer.
double bodyHeight(const reports::ReportDefinition& report);

// The item in bold (headings and totals of the forms).
reports::Item bold(reports::Item item);

// Lays columns out left to right from x with gap between them: the x of each.
QList<QRectF> columnsAt(double x, double gap, const QList<double>& widths, double height);

// ---- Selection windows ----------------------------------------------------------------------------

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
