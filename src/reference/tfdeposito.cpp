#include "reference/tfdeposito.h"

#include "data/tdm.h"
#include "forms/guard.h"
#include "forms/window.h"

namespace brasalis::reference {

TFdeposito::TFdeposito(shell::AppContext& context, QWidget* parent)
    : ListWindow(context, context.dm.Deposito(), QStringLiteral("Depósito de carvão"),
                 {{QStringLiteral("DES_DEPOSITO"), QStringLiteral("NOME DO DEPOSITO")}}, Reread, parent) {
    setObjectName(QStringLiteral("TFdeposito"));
    // The keys act wherever the focus is in the window, a cell being typed included.
    forms::onWindowKey(this, QKeySequence(Qt::Key_Return), [this] { saveAndStartNew(); });
    forms::onWindowKey(this, QKeySequence(Qt::Key_Escape), [this] { discardRow(); });
}

void TFdeposito::saveAndStartNew() {
    if (!grid()->commitEditor()) return;
    const bool started = forms::guard(context().services.dialogs, [this] {
        if (table().isEditing()) table().post();
        table().insert();
    });
    if (!started) return;
    grid()->setFocus();
    grid()->showCurrent(0);
}

void TFdeposito::discardRow() {
    // With nothing to drop, Escape leaves the window as in every other one.
    if (!grid()->isEditingCell() && !table().isEditing()) {
        close();
        return;
    }
    grid()->finishEditing(false);
    forms::guard(context().services.dialogs, [this] { table().cancel(); });
}

} // namespace brasalis::reference
