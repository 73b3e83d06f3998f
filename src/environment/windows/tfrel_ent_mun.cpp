/*
 * Two selection windows that ask for the period alone, one for entries by municipality and one for
 * entries by supplier, each closing after the preview.
 */
#include "environment/windows/tfrel_ent_mun.h"

namespace brasalis::environment {

TFRel_ent_mun::TFRel_ent_mun(shell::AppContext& context, QWidget* parent)
    : SelectionWindow(context, "TFRel_ent_mun", "Entradas de Essências por Município", parent) {
    setCloseAfterPreview(true);
}

TFRel_ent_for::TFRel_ent_for(shell::AppContext& context, QWidget* parent)
    : SelectionWindow(context, "TFRel_ent_for", "Relação das Entradas  de Essencias por Fornecedores",
                      parent) {
    setCloseAfterPreview(true);
}

} // namespace brasalis::environment
