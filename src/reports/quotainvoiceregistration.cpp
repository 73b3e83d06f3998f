/*
 * Registers five quota-holder and invoice reports. Each class name first gets its builder and the
 * option names its selection window supplies, then a window factory for the matching window type.
 */
#include "reports/registration.h"
#include "reports/tfrel_cotista.h"
#include "reports/tfrel_cotista2.h"
#include "reports/tfrel_demonfe.h"
#include "reports/tfrel_nfe.h"
#include "reports/tfrel_nfe_forn.h"
#include "shell/windowregistry.h"

namespace brasalis::reports {

namespace {

// The factory creates the window with the given context and parent, and sets no widget attributes
// here, unlike the factory in the municipality registration.
template <class Window> void registerWindow(const QString& className) {
    shell::WindowRegistry::registerWindow(
        className, [](shell::AppContext& context, QWidget* parent) { return new Window(context, parent); });
}

} // namespace

void registerQuotaInvoiceReports() {
    ReportRegistry::add({"TFRel_cotista", {"cotista"}, buildRelCotista});
    ReportRegistry::add({"TFRel_cotista2", {"cotista"}, buildRelCotista2});
    ReportRegistry::add({"TFRel_nfe", {}, buildRelNfe});
    ReportRegistry::add({"TFRel_Demonfe", {}, buildRelDemonfe});
    ReportRegistry::add({"TFRel_Nfe_Forn", {"uf", "classe", "municipio"}, buildRelNfeForn});

    // The window names repeat the registry names exactly, so each builder and its window share one
    // key.
    registerWindow<TFRel_cotista>("TFRel_cotista");
    registerWindow<TFRel_cotista2>("TFRel_cotista2");
    registerWindow<TFRel_nfe>("TFRel_nfe");
    registerWindow<TFRel_Demonfe>("TFRel_Demonfe");
    registerWindow<TFRel_Nfe_Forn>("TFRel_Nfe_Forn");
}

} // namespace brasalis::reports
