/*
 * Second quota-holder window. It reuses TFRel_cotista's period and "Cotista" list under its own
 * class name and caption.
 */
#include "reports/windows/tfrel_cotista2.h"

namespace brasalis::reports {

TFRel_cotista2::TFRel_cotista2(shell::AppContext& context, QWidget* parent)
    : TFRel_cotista(context, "TFRel_cotista2",
                    "Entradas de Carvão por Cotistas (R$ 1,00 por M3 de Carvão) Montelavra", parent) {}

} // namespace brasalis::reports
