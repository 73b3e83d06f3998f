/*
 * Shared helpers for the forestry and supply reports: reading the company's parametro row and the
 * state to report on, building LIKE patterns on a class initial, sorting classes into the Nativa,
 * Plantada and Manejada totals, and sizing page bodies so that a form holds a fixed number of
 * lines. ClassLists::of decides the class total, and the filters that addClassTotals installs call
 * it for each detail row. The selection-window helpers build the state and class pickers and the
 * masked date boxes. They also add a print check, which must be installed after the window's
 * "Imprimir", "DataIni" and "DataFim" children exist.
 */
#include "environment/tfrel_ief_common.h"

#include "common/editmask.h"
#include "common/funcoes.h"
#include "data/database.h"
#include "data/tdm.h"
#include "forms/guard.h"
#include "shell/appcontext.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

namespace brasalis::environment {

using namespace reports;

// Only the first row returned is read. Keys are lower-cased, so parameter() finds a column however
// its name is capitalised.
QVariantMap companyParameters(const QSqlDatabase& db) {
    QSqlQuery q = data::exec(db, "SELECT * FROM parametro");
    QVariantMap row;
    // With no row the map is empty, and parameter() then gives an empty string for every column.
    if (!q.next()) return row;
    const QSqlRecord record = q.record();
    for (int i = 0; i < record.count(); ++i)
        row.insert(record.fieldName(i).toLower(), q.value(i));
    return row;
}

QString parameter(const QVariantMap& parameters, const QString& column) {
    // A missing key converts to an empty string, so an absent column and a blank one read the
    // same.
    return parameters.value(column.toLower()).toString().trimmed();
}

QString chosenState(const ReportInput& input) {
    const QString uf = input.options.value("uf").toString().trimmed();
    if (!uf.isEmpty()) return uf;
    // Unattended runs without a state report on the company's own, as its forms are filed there.
    QSqlQuery company = data::exec(input.db, "SELECT END_EMPRESA_UF FROM parametro");
    if (company.next() && !company.value(0).toString().trimmed().isEmpty())
        return company.value(0).toString().trimmed();
    // Last resort: the alphabetically first state code, or an empty string when the uf table has
    // no rows.
    QSqlQuery q = data::exec(input.db, "SELECT COD_UF FROM uf ORDER BY COD_UF");
    return q.next() ? q.value(0).toString().trimmed() : QString();
}

// Example: "eucalipto" gives "E%". "%abc" gives "\%%", so the percent sign is matched literally.
// An empty or all-blank name gives "%", which matches every class.
QString classInitialPattern(const QString& classe) {
    const QString initial = classe.trimmed().left(1).toUpper();
    if (initial == "%" || initial == "_" || initial == "\\") return "\\" + initial + "%";
    return initial + "%";
}

QString dateText(const QVariant& value) {
    const QDateTime when = data::fromDbDateTime(value);
    return when.isValid() ? when.toString("dd/MM/yyyy") : QString();
}

// The lookup is exact and case-sensitive on the trimmed, upper-cased name, so the lists must hold
// upper-case names. A name that is in several lists goes to the first one checked: Nativa, then
// Plantada, then Manejada.
ClassTotal ClassLists::of(const QString& classe) const {
    const QString name = classe.trimmed().toUpper();
    if (nativa.contains(name)) return ClassTotal::Nativa;
    if (plantada.contains(name)) return ClassTotal::Plantada;
    if (manejada.contains(name)) return ClassTotal::Manejada;
    return othersManejada ? ClassTotal::Manejada : ClassTotal::None;
}

void addClassTotals(ReportDefinition& report, const ClassLists& lists, const QString& classColumn,
                    std::function<double(const ReportContext&)> value,
                    std::function<bool(const ReportContext&)> counted) {
    // These names are the ones that classTotalField and c.total() must be given.
    const std::pair<const char*, ClassTotal> totals[] = {{"nativa", ClassTotal::Nativa},
                                                         {"plantada", ClassTotal::Plantada},
                                                         {"manejada", ClassTotal::Manejada}};
    for (const auto& [name, kind] : totals)
        report.totals << makeTotal(
            name, value, {}, [lists, classColumn, counted, kind = kind](const ReportContext& c) {
                return (!counted || counted(c)) && lists.of(c.row().text(classColumn)) == kind;
            });
}

Item classTotalField(QRectF rect, const QString& total) {
    // The named running total is read when the item prints, so the field shows whatever has
    // accumulated by the time its band is printed.
    return textExpression(
        rect,
        [total](const ReportContext& c) { return common::FormataAlinhado("###,##0.00", c.total(total)); },
        Qt::AlignRight | Qt::AlignVCenter);
}

double bodyHeight(const ReportDefinition& report) {
    // Only page header, column header and page footer bands are subtracted. Example: a 297 mm page
    // with 10 mm margins top and bottom and bands of 30, 10 and 15 mm leaves 297 - 75 = 222 mm.
    double used = report.marginsMm.top() + report.marginsMm.bottom();
    for (const Band& band : report.bands)
        if (band.kind == BandKind::PageHeader || band.kind == BandKind::ColumnHeader ||
            band.kind == BandKind::PageFooter)
            used += band.height;
    return pageSizeMm(report).height() - used;
}

// Example: a 222 mm body and 20 lines give 222 / 20.5 ≈ 10.83 mm. Twenty rows take 216.6 mm, while
// 21 would need 227.4 mm.
double lineHeightFor(const ReportDefinition& report, int lines) {
    // Half a line to spare: lines rows fit, one more does not, whatever the rounding.
    return bodyHeight(report) / (lines + 0.5);
}

Item bold(Item item) {
    item.bold = true;
    return item;
}

// Every rectangle starts at y 0 and has the same height. Example: x 10, gap 2 and widths {30, 40}
// give rectangles at x 10 and x 42.
QList<QRectF> columnsAt(double x, double gap, const QList<double>& widths, double height) {
    QList<QRectF> rects;
    for (double width : widths) {
        rects << QRectF(x, 0, width, height);
        x += width + gap;
    }
    return rects;
}

// ---- Selection windows ----------------------------------------------------------------------------

StateTableBox::StateTableBox(shell::AppContext& context, QWidget* parent)
    : QComboBox(parent), m_context(context) {
    setObjectName("UF");
    forms::guard(context.services.dialogs, [this] {
        // m_lease stays null until this block completes. state() and the activation handler both
        // check it before using the table.
        m_lease = std::make_unique<data::TableLease>(m_context.dm.lease("UF"));
        data::Dataset& states = m_lease->table();
        // Items come from the table's cached rows, in cached order.
        for (int i = 0; i < states.cachedRowCount(); ++i)
            addItem(states.cachedValue(i, "COD_UF").toString().trimmed());
        // When the table's current code is not among the items, findText gives -1 and the box
        // shows no selection.
        setCurrentIndex(findText(state()));
    });
    // Only a user's choice emits activated; the setCurrentIndex above does not. Building the box
    // therefore never moves the shared table.
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QString code = itemText(index);
        forms::guard(m_context.services.dialogs, [this, code] {
            if (m_lease) m_lease->table().locate({"COD_UF"}, {code});
        });
    });
}

StateTableBox::~StateTableBox() = default;

QString StateTableBox::state() const {
    // Empty when the lease was never obtained or the table has no rows.
    if (!m_lease || m_lease->table().isEmpty()) return {};
    return m_lease->table().value("COD_UF").toString().trimmed();
}

namespace {

QComboBox* listOf(QWidget* parent, const QSqlDatabase& db, const QString& objectName, const QString& sql) {
    auto* box = new QComboBox(parent);
    box->setObjectName(objectName);
    // The blank entry sits at index 0, so real entries start at index 1.
    box->addItem({});
    QSqlQuery q = data::exec(db, sql);
    while (q.next())
        box->addItem(q.value(0).toString().trimmed());
    box->setCurrentIndex(0);
    return box;
}

} // namespace

QComboBox* stateList(QWidget* parent, const QSqlDatabase& db, const QString& objectName) {
    return listOf(parent, db, objectName, "SELECT COD_UF FROM uf ORDER BY COD_UF");
}

QComboBox* classList(QWidget* parent, const QSqlDatabase& db, const QString& objectName) {
    return listOf(parent, db, objectName, "SELECT DES_CLASSE FROM classe ORDER BY DES_CLASSE");
}

QBoxLayout* optionsLayout(SelectionWindow& window) {
    // A box layout already on the area is reused, so several helpers add their widgets to one
    // place. Otherwise a vertical layout with no margins is created.
    auto* layout = qobject_cast<QBoxLayout*>(window.optionsArea()->layout());
    if (!layout) {
        layout = new QVBoxLayout(window.optionsArea());
        layout->setContentsMargins(0, 0, 0, 0);
    }
    return layout;
}

bool isBlankDate(const QLineEdit& edit) {
    // A masked edit's text keeps its separators and blanks, so only a digit tells a typed date
    // from an empty one. A partly typed date counts as not blank.
    return !edit.text().contains(QRegularExpression("\\d"));
}

void refuseBlankPeriod(SelectionWindow& window, platform::Dialogs& dialogs) {
    auto* print = window.findChild<QPushButton*>("Imprimir");
    auto* from = window.findChild<QLineEdit*>("DataIni");
    auto* to = window.findChild<QLineEdit*>("DataFim");
    if (!print || !from || !to) return;
    // The window's own print slot is cut off, so the check below runs first and calls print() only
    // when both dates hold digits. If any of the three widgets is missing, nothing is changed.
    QObject::disconnect(print, &QPushButton::clicked, &window, &SelectionWindow::print);
    // The window is the connection's context, so the handler is removed together with the window.
    // dialogs is held by reference and must outlive the window.
    QObject::connect(print, &QPushButton::clicked, &window, [&window, &dialogs, from, to] {
        const std::pair<QLineEdit*, const char*> dates[] = {
            {from, "Favor informar a data inicial do período"},
            {to, "Favor informar a data final do período"}};
        // The start date is checked first, and only the first blank date is reported and focused.
        for (const auto& [edit, message] : dates)
            if (isBlankDate(*edit)) {
                dialogs.information(QString::fromUtf8(message));
                edit->setFocus();
                return;
            }
        window.print();
    });
}

QLineEdit* dateEdit(QWidget* parent, const QString& objectName) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setInputMask(common::toQtInputMask("!99/99/9900;1; "));
    edit->setFixedWidth(90);
    return edit;
}

} // namespace brasalis::environment
