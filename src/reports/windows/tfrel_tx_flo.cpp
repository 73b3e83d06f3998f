/*
 * Selection window with both period dates empty. It closes once the print preview is closed.
 */
#include "reports/windows/tfrel_tx_flo.h"

namespace brasalis::reports {

TFRel_tx_flo::TFRel_tx_flo(shell::AppContext& context, QWidget* parent)
    : SelectionWindow(context, "TFRel_tx_flo", "Relação de Taxa Florestal", parent) {
    setPeriod({}, {});
    setCloseAfterPreview(true);
}

} // namespace brasalis::reports
