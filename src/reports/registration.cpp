/*
 * Fills the report registry with the report builders, keyed by their selection windows' class
 * names, together with the option names each one reads. It repeats the entries that the
 * quota-invoice and municipality registration functions add, but creates no windows.
 */
#include "reports/registration.h"

#include "reports/entrada.h"
#include "reports/rel2_munic.h"
#include "reports/rel_cotista.h"
#include "reports/rel_cotista2.h"
#include "reports/rel_demonfe.h"
#include "reports/rel_expedicao.h"
#include "reports/rel_inss.h"
#include "reports/rel_munic.h"
#include "reports/rel_nfe.h"
#include "reports/rel_nfe_forn.h"
#include "reports/rel_nps.h"
#include "reports/rel_tx_flo.h"
#include "reports/resumo.h"

namespace brasalis::reports {

void registerReportBuilders() {
    ReportRegistry::add({"TFResumo", {}, buildResumo});
    // The entry report lists its two option names, declared beside its builder, in both the second
    // and the fourth field; the other entries leave the fourth field out or empty.
    ReportRegistry::add(
        {"TFEntrada", {kPrecoAutorizado, kTaxaReembolso}, TFEntrada_rep, {kPrecoAutorizado, kTaxaReembolso}});
    ReportRegistry::add({"TFRel_cotista", {"cotista"}, buildRelCotista});
    ReportRegistry::add({"TFRel_cotista2", {"cotista"}, buildRelCotista2});
    ReportRegistry::add({"TFRel_nfe", {}, buildRelNfe});
    ReportRegistry::add({"TFRel_Demonfe", {}, buildRelDemonfe});
    ReportRegistry::add({"TFRel_Nfe_Forn", {"uf", "classe", "municipio"}, buildRelNfeForn});
    ReportRegistry::add({"TFRel_munic", {}, buildRelMunicReport});
    ReportRegistry::add({"TFRel2_munic", {}, buildRel2MunicReport});
    ReportRegistry::add({"TFRel_inss", {}, buildRelInssReport});
    ReportRegistry::add({"TFRel_tx_flo", {}, buildRelTxFloReport});
    ReportRegistry::add({"TFRel_nps", {}, buildRelNpsReport});
    ReportRegistry::add({"TFRel_Expedicao", {}, buildRelExpedicao, {}});
}

} // namespace brasalis::reports
