/*
 * Registers five municipality and tax reports under their selection windows' class names. Each
 * name gets the report's builder in the report registry, with no option names, and a window
 * factory that builds the matching window type.
 */
#include "reports/registration.h"

#include "reports/tfrel2_munic.h"
#include "reports/tfrel_inss.h"
#include "reports/tfrel_munic.h"
#include "reports/tfrel_nps.h"
#include "reports/tfrel_tx_flo.h"
#include "shell/windowregistry.h"

namespace brasalis::reports {

namespace {

// Window is the selection window type, so each template instance carries its own type into a
// capture-free factory lambda. WA_DeleteOnClose makes Qt delete the window when it is closed.
template <typename Window> void registerReport(const QString& className, ReportBuilder build) {
    ReportRegistry::add({className, {}, std::move(build)});
    shell::WindowRegistry::registerWindow(className,
                                          [](shell::AppContext& context, QWidget* parent) -> QWidget* {
                                              auto* window = new Window(context, parent);
                                              window->setAttribute(Qt::WA_DeleteOnClose);
                                              return window;
                                          });
}

} // namespace

void registerMunicipalityTaxReports() {
    registerReport<TFRel_munic>("TFRel_munic", buildRelMunicReport);
    registerReport<TFRel2_munic>("TFRel2_munic", buildRel2MunicReport);
    registerReport<TFRel_inss>("TFRel_inss", buildRelInssReport);
    registerReport<TFRel_tx_flo>("TFRel_tx_flo", buildRelTxFloReport);
    registerReport<TFRel_nps>("TFRel_nps", buildRelNpsReport);
}

} // namespace brasalis::reports
