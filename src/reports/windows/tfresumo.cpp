/*
 * Selection window keeping the default period of today. It closes once the print preview is
 * closed.
 */
#include "reports/windows/tfresumo.h"

namespace brasalis::reports {

TFResumo::TFResumo(shell::AppContext& context, QWidget* parent)
    : SelectionWindow(context, "TFResumo", "Resumo das Entradas de Carvão", parent) {
    setCloseAfterPreview(true);
}

} // namespace brasalis::reports
