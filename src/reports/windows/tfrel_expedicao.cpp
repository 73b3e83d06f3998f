/*
 * Selection window keeping every SelectionWindow default: both dates today, no options, and it
 * stays open.
 */
#include "reports/windows/tfrel_expedicao.h"

namespace brasalis::reports {

TFRel_Expedicao::TFRel_Expedicao(shell::AppContext& context, QWidget* parent)
    : SelectionWindow(context, "TFRel_Expedicao", "Expedição de Carvão Vegetal", parent) {}

} // namespace brasalis::reports
