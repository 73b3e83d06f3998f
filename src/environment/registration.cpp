/*
 * Fills the report registry, with no windows, with every environmental report the command line can
 * run: the two guide listings and the IEF, IBAMA and supply reports, each under the name and
 * option names its window registration uses.
 */
#include "environment/registration.h"

#include "environment/guidelistings.h"
#include "environment/rel_controle.h"
#include "environment/rel_desm.h"
#include "environment/rel_ent_mun.h"
#include "environment/rel_fornec.h"
#include "environment/rel_ibama.h"
#include "environment/rel_ief.h"
#include "environment/rel_ief2.h"
#include "environment/rel_ief3.h"
#include "environment/rel_iefrts.h"

namespace brasalis::environment {

void registerEnvironmentReports() {
    using reports::ReportRegistry;
    // Guides in transit, guides per lot.
    ReportRegistry::add({"TFRel_transito", {}, buildRelTransito, {}});
    // TFRel_lote is the only entry here with a non-empty fourth field, naming its "de" and "ate"
    // options again.
    ReportRegistry::add({"TFRel_lote", {"uf", "de", "ate"}, buildRelLote, {"de", "ate"}});
    // IEF, IBAMA and supply reports.
    ReportRegistry::add({"TFRel_ief", {"uf", "ordem", "classe"}, buildRelIef, {}});
    ReportRegistry::add({"TFRel_ief2", {"uf"}, buildRelIef2, {}});
    ReportRegistry::add({"TFRel_ief3", {"uf", "lote", "data-limite"}, buildRelIef3, {}});
    ReportRegistry::add({"TFRel_iefrts", {"uf", "ordem"}, buildRelIefRts, {}});
    ReportRegistry::add({"TFRel_ibama", {"uf", "classe"}, buildRelIbama, {}});
    ReportRegistry::add({"TFRel_ibamaForn", {"uf", "classe"}, buildRelIbamaForn, {}});
    ReportRegistry::add({"TFRel_desm", {"uf"}, buildRelDesm, {}});
    ReportRegistry::add({"TFRel_ent_mun", {}, buildRelEntMun, {}});
    ReportRegistry::add({"TFRel_ent_for", {}, buildRelEntFor, {}});
    ReportRegistry::add({"TFRel_fornec", {"uf", "classe"}, buildRelFornec, {}});
    ReportRegistry::add({"TFRel_controle", {"uf", "registro-femago"}, buildRelControle, {}});
}

} // namespace brasalis::environment
