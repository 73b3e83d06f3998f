#include "reference/tfcotista.h"

#include "data/tdm.h"
#include "forms/binding.h"
#include "forms/navigator.h"

#include <QApplication>

namespace brasalis::reference {

TFCotista::TFCotista(shell::AppContext& context, QWidget* parent)
    : ListWindow(context, context.dm.Cotista(), QStringLiteral("Cadastramento de Cotistas"),
                 {{"Num_cota", QStringLiteral("Nº cota")},
                  {"Nom_cotista", QStringLiteral("Nome do cotista")},
                  {"Nom_cotista_red", QStringLiteral("Apelido do cotista")},
                  {"Per_comissao", QStringLiteral("% comissão")}},
                 ReopenOnCreate, parent) {
    setObjectName(QStringLiteral("TFCotista"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The navigator's buttons take no focus: a cell being typed is written before they act.
    navigator()->beforeAction = [grid = grid()](forms::DbNavigator::Button) {
        grid->finishEditing(true);
        return true;
    };
}

TFCotista::~TFCotista() {
    // The grid follows the application's focus; a grid half destroyed must not hear of it.
    disconnect(qApp, nullptr, grid(), nullptr);
}

} // namespace brasalis::reference
