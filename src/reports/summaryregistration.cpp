/*
 * Registers the classification summary under "TFResumo": its builder goes in the report registry,
 * and a window factory makes a new TFResumo on every call.
 */
#include "reports/registration.h"
#include "reports/tfresumo.h"
#include "shell/windowregistry.h"

namespace brasalis::reports {

void registerSummaryReports() {
    ReportRegistry::add({"TFResumo", {}, buildResumo});
    shell::WindowRegistry::registerWindow("TFResumo",
                                          [](shell::AppContext& context, QWidget* parent) -> QWidget* {
                                              auto* window = new TFResumo(context, parent);
                                              // Closing the window frees it, so the next opening
                                              // goes through this factory again.
                                              window->setAttribute(Qt::WA_DeleteOnClose);
                                              return window;
                                          });
}

} // namespace brasalis::reports
