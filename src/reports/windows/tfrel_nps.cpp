/*
 * Selection window with both period dates empty. It closes once the print preview is closed.
 */
#include "reports/windows/tfrel_nps.h"

namespace brasalis::reports {

TFRel_nps::TFRel_nps(shell::AppContext& context, QWidget* parent)
    : SelectionWindow(context, "TFRel_nps", "Relação de Notas Fiscais de Serviços por NFE", parent) {
    setPeriod({}, {});
    setCloseAfterPreview(true);
}

} // namespace brasalis::reports
