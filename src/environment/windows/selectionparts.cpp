/*
 * Builds the widgets shared by the forestry selection windows: a state box bound to the shared
 * "UF" table, lists of state codes and class names with a blank first entry, masked date boxes,
 * and a print check that refuses an empty period. The state box holds a lease on the table and
 * moves the table's cursor when the user picks a code, so other windows that follow that table see
 * the choice.
 */
#include "environment/windows/selectionparts.h"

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

StateTableBox::StateTableBox(shell::AppContext& context, QWidget* parent)
    : QComboBox(parent), m_context(context) {
    setObjectName("UF");
    forms::guard(context.services.dialogs, [this] {
        // m_lease stays null if this block does not complete. state() and the activation handler
        // both check for that.
        m_lease = std::make_unique<data::TableLease>(m_context.dm.lease("UF"));
        data::Dataset& states = m_lease->table();
        for (int i = 0; i < states.cachedRowCount(); ++i)
            addItem(states.cachedValue(i, "COD_UF").toString().trimmed());
        // findText returns -1 when the current code is not listed, and the box then shows no
        // selection.
        setCurrentIndex(findText(state()));
    });
    // Bound to activated, which only user choices emit, so the initial setCurrentIndex does not
    // relocate the shared table.
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QString code = itemText(index);
        forms::guard(m_context.services.dialogs, [this, code] {
            if (m_lease) m_lease->table().locate({"COD_UF"}, {code});
        });
    });
}

StateTableBox::~StateTableBox() = default;

QString StateTableBox::state() const {
    if (!m_lease || m_lease->table().isEmpty()) return {};
    return m_lease->table().value("COD_UF").toString().trimmed();
}

namespace {

QComboBox* listOf(QWidget* parent, const QSqlDatabase& db, const QString& objectName, const QString& sql) {
    auto* box = new QComboBox(parent);
    box->setObjectName(objectName);
    // The blank entry at index 0 stays current until the user picks a state or class.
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
    // A box layout already on the area is returned as it is, so repeated calls stack their widgets
    // in one place.
    auto* layout = qobject_cast<QBoxLayout*>(window.optionsArea()->layout());
    if (!layout) {
        layout = new QVBoxLayout(window.optionsArea());
        layout->setContentsMargins(0, 0, 0, 0);
    }
    return layout;
}

bool isBlankDate(const QLineEdit& edit) {
    // Separators and mask blanks stay in text(), so a box counts as filled once it holds a single
    // digit.
    return !edit.text().contains(QRegularExpression("\\d"));
}

void refuseBlankPeriod(SelectionWindow& window, platform::Dialogs& dialogs) {
    auto* print = window.findChild<QPushButton*>("Imprimir");
    auto* from = window.findChild<QLineEdit*>("DataIni");
    auto* to = window.findChild<QLineEdit*>("DataFim");
    if (!print || !from || !to) return;
    // With the default slot disconnected, this handler is the only path to print(). The start date
    // is checked before the end date, and focus goes to the first blank one.
    QObject::disconnect(print, &QPushButton::clicked, &window, &SelectionWindow::print);
    QObject::connect(print, &QPushButton::clicked, &window, [&window, &dialogs, from, to] {
        const std::pair<QLineEdit*, const char*> dates[] = {
            {from, "Favor informar a data inicial do período"},
            {to, "Favor informar a data final do período"}};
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
