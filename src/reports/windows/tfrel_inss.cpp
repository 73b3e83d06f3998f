/*
 * Selection window with both period dates empty. It closes once the print preview is closed.
 */
#include "reports/windows/tfrel_inss.h"

namespace brasalis::reports {

TFRel_inss::TFRel_inss(shell::AppContext& context, QWidget* parent)
    : SelectionWindow(context, "TFRel_inss", "Relação dos Contribuintes da Seguridade Social", parent) {
    setPeriod({}, {});
    setCloseAfterPreview(true);
}

} // namespace brasalis::reports
