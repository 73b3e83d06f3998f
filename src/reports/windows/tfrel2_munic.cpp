/*
 * Selection window with both period dates empty. It closes once the print preview is closed.
 */
#include "reports/windows/tfrel2_munic.h"

namespace brasalis::reports {

TFRel2_munic::TFRel2_munic(shell::AppContext& context, QWidget* parent)
    : SelectionWindow(context, "TFRel2_munic", "Relação das Entradas por Municípios com NF Produtor",
                      parent) {
    setPeriod({}, {});
    setCloseAfterPreview(true);
}

} // namespace brasalis::reports
