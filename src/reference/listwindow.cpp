/*
 * Builds the shared small reference window: it takes a lease on the table object, then lays out a
 * grid, a navigator and an exit button. On close it finishes the grid's editing, drops unsaved
 * changes only when no other window shares the lease, and gives the lease back.
 */
#include "reference/listwindow.h"

#include "forms/guard.h"
#include "forms/navigator.h"
#include "forms/window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace brasalis::reference {

// If the lease or the refresh fails, guard reports it and the lease is returned as it stood,
// possibly empty.
data::TableLease openFresh(data::TDm& dm, data::Dataset& table, platform::Dialogs& dialogs) {
    data::TableLease lease;
    forms::guard(dialogs, [&] {
        lease = dm.lease(table);
        lease.refresh();
    });
    return lease;
}

ListWindow::ListWindow(shell::AppContext& context, data::Dataset& table, const QString& caption,
                       const QList<forms::GridColumn>& columns, OnCreate onCreate, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint), m_context(context), m_table(&table) {
    setWindowTitle(caption);
    forms::placeWhenShown(*this);
    platform::Dialogs& dialogs = context.services.dialogs;
    // A failure here is shown to the user, but the window is still built, with the lease it got.
    forms::guard(dialogs, [&] {
        m_lease = context.dm.lease(table);
        if (onCreate == Reread) m_lease.refresh();
    });

    m_grid = new forms::DbGrid(table, dialogs, this);
    m_grid->setObjectName(QStringLiteral("DBGrid"));
    m_grid->setColumns(columns);

    m_navigator = new forms::DbNavigator(dialogs, this);
    m_navigator->setObjectName(QStringLiteral("DBNavigator"));
    m_navigator->setDataset(&table);
    // The buttons take no focus: the cell being typed is written before they act, and a refused
    // value stops the action.
    m_navigator->beforeAction = [this](forms::DbNavigator::Button) { return m_grid->commitEditor(); };

    m_exit = new QPushButton(QStringLiteral("&Sair"), this);
    m_exit->setObjectName(QStringLiteral("BtnSair"));
    connect(m_exit, &QPushButton::clicked, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_navigator);
    bottom->addStretch();
    bottom->addWidget(m_exit);
    layout->addLayout(bottom);

    const QMargins margins = layout->contentsMargins();
    // The grid's fitted width, at least 420, plus the layout margins; the width is then capped by
    // the largest window, and the height is fixed at 320.
    const int width = qMax(m_grid->fitColumns(), 420) + margins.left() + margins.right();
    setFixedSize(qMin(width, forms::kLargestWindow.width()), 320);
}

void ListWindow::closeEvent(QCloseEvent* event) {
    // Called before the cancel so that the cell editor is closed first.
    m_grid->finishEditing(false);
    // A shared lease means another window still shows the table, so its pending row is kept.
    if (!m_lease.isShared()) forms::guard(m_context.services.dialogs, [this] { m_table->cancel(); });
    m_lease.release();
    // The close is always accepted, even when the cancel failed.
    event->accept();
}

} // namespace brasalis::reference
