/*
 * Makes the guides-in-transit and guides-per-lot listings reachable both ways: each builder goes
 * in the report registry and each window class in the window registry under the same name, so
 * either entry point finds a listing by that one name.
 */
#include "environment/guidelistings.h"
#include "environment/registration.h"
#include "environment/tfrel_lote.h"
#include "environment/tfrel_transito.h"
#include "shell/windowregistry.h"

namespace brasalis::environment {

void registerGuideListings() {
    reports::ReportRegistry::add({"TFRel_transito", {}, buildRelTransito, {}});
    reports::ReportRegistry::add({"TFRel_lote", {"uf", "de", "ate"}, buildRelLote, {"de", "ate"}});
    shell::WindowRegistry::registerWindow("TFRel_transito", [](shell::AppContext& context, QWidget* parent) {
        return new TFRel_transito(context, parent);
    });
    shell::WindowRegistry::registerWindow("TFRel_lote", [](shell::AppContext& context, QWidget* parent) {
        return new TFRel_lote(context, parent);
    });
}

} // namespace brasalis::environment
