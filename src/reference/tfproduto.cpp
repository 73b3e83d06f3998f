/*
 * Shows products in a ListWindow over the Produto table with seven columns. Where a column gives a
 * second string, that string is its header. The window is created with the Open option.
 */
#include "reference/tfproduto.h"

#include "data/tdm.h"

namespace brasalis::reference {

TFProduto::TFProduto(shell::AppContext& context, QWidget* parent)
    : ListWindow(context, context.dm.Produto(), QStringLiteral("Produtos"),
                 {{QStringLiteral("Codigo")},
                  {QStringLiteral("Nome")},
                  {QStringLiteral("Gtin")},
                  {QStringLiteral("Unidade"), QStringLiteral("Und.")},
                  {QStringLiteral("NBM")},
                  {QStringLiteral("NBMReduzida"), QStringLiteral("NBM Reduzida")},
                  {QStringLiteral("CST")}},
                 Open, parent) {
    setObjectName(QStringLiteral("TFProduto"));
}

} // namespace brasalis::reference
