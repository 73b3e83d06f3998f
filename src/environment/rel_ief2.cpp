/*
 * Fills an IefForm for the form ordered by guide lot and hands it to buildIefForm. Its query joins
 * gca on the guide-number range and orders by lot, guide and invoice. It sets neither status nor
 * counted, so the layout has no status column.
 */
#include "environment/rel_ief2.h"

namespace brasalis::environment {

using namespace reports;

namespace {

// A row for each lot whose range holds the invoice's guide number; the volume received is the entry's.
const QString kSql =
    QStringLiteral("SELECT ent_carvao.des_classe, ent_carvao.cod_aut_desmate, ent_carvao.Nom_munic_produtor,"
                   " ent_carvao.nro_nf_avulsa, ent_carvao.qtd_m3_avulsa, ent_carvao.dat_nf_avulsa,"
                   " nfe.nro_nfe, nfe.dat_nfe, ent_carvao.qtd_m3, nfe.nro_guia, nfe.nro_selo, gca.Lote"
                   " FROM ent_carvao, nfe, gca"
                   " WHERE nfe.qtd_m3 > 0"
                   " AND nfe.dat_nfe BETWEEN :p1 AND :p2"
                   " AND ent_carvao.nro_entrada = nfe.nro_entrada"
                   " AND ent_carvao.Fato = nfe.fato"
                   " AND ent_carvao.fato = 'EF'"
                   " AND ent_carvao.cod_uf_produtor = :p3"
                   " AND nfe.nro_guia >= gca.num_ini"
                   " AND nfe.nro_guia <= gca.num_fim"
                   " ORDER BY gca.lote, nfe.nro_guia, nfe.nro_nfe");

} // namespace

// The form has 19 lines a page, with PINUS added to the second class list, an empty third list and
// the flag true. Unlike TFRel_ief, there is no class or order option.
ReportRun buildRelIef2(const ReportInput& input) {
    IefForm form;
    form.name = "TFRel_ief2_rep";
    form.title = "IEF II   por ordem de Lotes de Gca ( Remessas Cadastradas)";
    form.sql = kSql;
    form.params = {{"p1", input.period.start()}, {"p2", input.period.end()}, {"p3", chosenState(input)}};
    form.linesPerPage = 19;
    form.classes = {{"NATIVO"}, {"PLANTADO", "EUCALIPTO", "EUCALIPTOS", "PINUS"}, {}, true};
    return buildIefForm(input, std::move(form));
}

} // namespace brasalis::environment
