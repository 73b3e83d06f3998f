/*
 * Selection window with both period dates empty. It closes once the print preview is closed.
 */
#include "reports/windows/tfrel_demonfe.h"

namespace brasalis::reports {

TFRel_Demonfe::TFRel_Demonfe(shell::AppContext& context, QWidget* parent)
    : SelectionWindow(context, "TFRel_Demonfe", "Demonstrativo Vr. Nfs de Carvão Vegetal", parent) {
    setPeriod({}, {});
    setCloseAfterPreview(true);
}

} // namespace brasalis::reports
