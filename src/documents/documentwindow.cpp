/*
 * Gives document windows one FieldTable binding their fields to a single dataset. onEntered and
 * onLeft attach rules to a column's binding, and the leases taken by leaseFresh live in m_leases
 * until releaseTables drops them.
 */
#include "documents/documentwindow.h"

#include "forms/binding.h"
#include "forms/window.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace brasalis::documents {

// Qt::Window makes this a window of its own while parent still owns it.
DocumentWindow::DocumentWindow(shell::AppContext& context, data::Dataset& table, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context), m_dialogs(context.services.dialogs), m_table(table),
      m_fieldTable(this, table, m_dialogs) {}

void DocumentWindow::onEntered(const QString& column, std::function<void()> rule) {
    // The widget carried by the signal is ignored; passing this as context ends the connection
    // when the window is destroyed.
    connect(binding(column), &forms::Binding::entered, this, [rule = std::move(rule)](QWidget*) { rule(); });
}

void DocumentWindow::onLeft(const QString& column, std::function<void()> rule) {
    connect(binding(column), &forms::Binding::left, this, [rule = std::move(rule)](QWidget*) { rule(); });
}

void DocumentWindow::leaseFresh(data::Dataset& table) {
    // Only a lease whose refresh returns is stored; if leasing or refreshing throws, push_back is
    // never reached.
    guard([&] {
        data::TableLease lease = m_context.dm.lease(table);
        lease.refresh();
        m_leases.push_back(std::move(lease));
    });
}

void DocumentWindow::releaseTables() {
    m_leases.clear();
}

QString DocumentWindow::modeloNf() const {
    data::Dataset& p = m_context.dm.Parametro();
    // A closed or empty parameter table gives an empty model, which none of the model comparisons
    // match.
    if (!p.isOpen() || p.isEmpty()) return {};
    return p.field(QStringLiteral("Modelo_NF")).asString().trimmed();
}

void DocumentWindow::setTabOrderOf(const QList<QWidget*>& widgets) {
    // Chains neighbours: for a, b, c it sets a→b then b→c; fewer than two widgets set nothing.
    for (int i = 1; i < widgets.size(); ++i)
        setTabOrder(widgets[i - 1], widgets[i]);
}

} // namespace brasalis::documents
