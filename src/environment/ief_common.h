#pragma once
// What the IEF, IBAMA and supply reports share: the company's parameters printed in their headings,
// the state they are run for, the class totals (Nativa, Plantada, Manejada) of the forestry forms,
// forms that hold a fixed number of lines per page.
#include "reports/reportframe.h"

#include <QStringList>
#include <QVariantMap>
#include <memory>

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

} // namespace brasalis::environment
