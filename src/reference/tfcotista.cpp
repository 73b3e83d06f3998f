/*
 * Builds the quota holders list over the shared Cotista table: quota number, name, short name and
 * commission percentage.
 */
#include "reference/tfcotista.h"

#include "data/tdm.h"

namespace brasalis::reference {

TFCotista::TFCotista(shell::AppContext& context, QWidget* parent)
    : ListWindow(context, context.dm.Cotista(), QStringLiteral("Cadastramento de Cotistas"),
                 {{"Num_cota", QStringLiteral("Nº cota")},
                  {"Nom_cotista", QStringLiteral("Nome do cotista")},
                  {"Nom_cotista_red", QStringLiteral("Apelido do cotista")},
                  {"Per_comissao", QStringLiteral("% comissão")}},
                 Reread, parent) {
    setObjectName(QStringLiteral("TFCotista"));
    // WA_DeleteOnClose makes Qt delete the window once it is closed, so each opening builds a new
    // one.
    setAttribute(Qt::WA_DeleteOnClose);
}

} // namespace brasalis::reference
