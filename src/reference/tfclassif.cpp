/*
 * A list window over the shared Classe table showing the class description and its forest tax
 * value, passing Open where other list windows pass Reread.
 */
#include "reference/tfclassif.h"

#include "data/tdm.h"

namespace brasalis::reference {

TFClassif::TFClassif(shell::AppContext& context, QWidget* parent)
    : ListWindow(context, context.dm.Classe(), QStringLiteral("Classificação do Carvão"),
                 {{QStringLiteral("DES_CLASSE"), QStringLiteral("Descrição da classe  do carvão")},
                  {QStringLiteral("Vlr_taxa"), QStringLiteral("Valor da taxa florestal")}},
                 Open, parent) {
    setObjectName(QStringLiteral("TFClassif"));
}

} // namespace brasalis::reference
