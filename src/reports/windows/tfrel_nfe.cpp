/*
 * Selection window with both period dates set to yesterday, as given by the context's clock. It
 * closes once the print preview is closed.
 */
#include "reports/windows/tfrel_nfe.h"

#include "shell/appcontext.h"

namespace brasalis::reports {

TFRel_nfe::TFRel_nfe(shell::AppContext& context, QWidget* parent)
    : SelectionWindow(context, "TFRel_nfe", "Relação das Notas Fiscais Emitidas", parent) {
    const QDate yesterday = context.services.clock.today().addDays(-1);
    setPeriod(yesterday, yesterday);
    setCloseAfterPreview(true);
}

} // namespace brasalis::reports
