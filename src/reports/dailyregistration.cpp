/*
 * Registers the TFEntrada report with its definition and parameter lists, and a factory that
 * builds its window by name. Both registries must be filled before anything opens this report or
 * window.
 */
#include "reports/registration.h"
#include "reports/tfentrada.h"
#include "shell/windowregistry.h"

namespace brasalis::reports {

void registerDailyReports() {
    ReportRegistry::add(
        {"TFEntrada", {kPrecoAutorizado, kTaxaReembolso}, TFEntrada_rep, {kPrecoAutorizado, kTaxaReembolso}});
    shell::WindowRegistry::registerWindow("TFEntrada",
                                          [](shell::AppContext& context, QWidget* parent) -> QWidget* {
                                              auto* window = new TFEntrada(context, parent);
                                              // The window deletes itself when closed, so the
                                              // caller never has to delete the returned pointer.
                                              window->setAttribute(Qt::WA_DeleteOnClose);
                                              return window;
                                          });
}

} // namespace brasalis::reports
