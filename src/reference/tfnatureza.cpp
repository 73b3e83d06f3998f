/*
 * A list window over the shared TNatureza table with Codigo and Nome columns given without
 * captions, passing Open.
 */
#include "reference/tfnatureza.h"

#include "data/tdm.h"

namespace brasalis::reference {

TFNatureza::TFNatureza(shell::AppContext& context, QWidget* parent)
    : ListWindow(context, context.dm.TNatureza(), QStringLiteral("Naturezas"),
                 {{QStringLiteral("Codigo")}, {QStringLiteral("Nome")}}, Open, parent) {
    setObjectName(QStringLiteral("TFNatureza"));
}

} // namespace brasalis::reference
