#include "reference/tfdeposito.h"

#include "data/tdm.h"

#include <QApplication>
#include <QKeyEvent>

namespace brasalis::reference {

TFdeposito::TFdeposito(shell::AppContext& context, QWidget* parent)
    : ListWindow(context, context.dm.Deposito(), QStringLiteral("Depósito de carvão"),
                 {{QStringLiteral("DES_DEPOSITO"), QStringLiteral("NOME DO DEPOSITO")}}, ReopenOnCreate,
                 parent) {
    setObjectName(QStringLiteral("TFdeposito"));
    // The keys act wherever the focus is in the window, a cell being typed included.
    qApp->installEventFilter(this);
}

bool TFdeposito::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget != this && !isAncestorOf(widget)) return false;
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        saveAndStartNew();
        return true;
    case Qt::Key_Escape:
        discardRow();
        return true;
    default:
        return false;
    }
}

void TFdeposito::saveAndStartNew() {
    grid()->finishEditing(true);
    try {
        if (table().isEditing()) table().post();
        table().insert();
    } catch (const data::DataError& e) {
        context().services.dialogs.error(e.message());
        return;
    } catch (const data::Abort&) {
        return;
    }
    grid()->setFocus();
    grid()->showCurrent(0);
}

void TFdeposito::discardRow() {
    grid()->finishEditing(false);
    table().cancel();
}

} // namespace brasalis::reference
