/*
 * Selection window with both period dates empty. It closes once the print preview is closed.
 */
#include "reports/windows/tfrel_munic.h"

namespace brasalis::reports {

TFRel_munic::TFRel_munic(shell::AppContext& context, QWidget* parent)
    : SelectionWindow(context, "TFRel_munic", "Relação das Entradas por Municípios", parent) {
    setPeriod({}, {});
    setCloseAfterPreview(true);
}

} // namespace brasalis::reports
