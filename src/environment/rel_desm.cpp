/*
 * Builds the acquisition-per-clearing-process report for one state. The query sums each supplier's
 * received volume per clearing authorization over the period. The common page header titles it
 * with the period and state, each grouped row prints one line, and a summary band prints the grand
 * total of volume.
 */
#include "environment/rel_desm.h"

namespace brasalis::environment {

using namespace reports;

namespace {

// One row per state, authorization and supplier; only 'EF' entries, positive invoice volumes and
// invoice dates from :p1 to :p2 of the single state :p3 are summed.
const QString kSql =
    QStringLiteral("SELECT ent_carvao.nom_produtor, ent_carvao.cod_aut_desmate, ent_carvao.cod_uf_produtor,"
                   " SUM(nfe.qtd_m3) AS qtd_m3, SUM(nfe.vlr_total) AS vlr_total"
                   " FROM ent_carvao, nfe"
                   " WHERE nfe.qtd_m3 > 0"
                   " AND nfe.dat_nfe BETWEEN :p1 AND :p2"
                   " AND ent_carvao.cod_uf_produtor = :p3"
                   " AND ent_carvao.nro_entrada = nfe.nro_entrada"
                   " AND ent_carvao.Fato = nfe.fato"
                   " AND ent_carvao.fato = 'EF'"
                   " GROUP BY ent_carvao.cod_uf_produtor, ent_carvao.cod_aut_desmate, ent_carvao.nom_produtor"
                   " ORDER BY ent_carvao.nom_produtor, ent_carvao.cod_aut_desmate");

constexpr auto kRight = Qt::AlignRight | Qt::AlignVCenter;

} // namespace

// Uses the period's from and to dates, each as dd/MM/yyyy, joined by " a ".
QString supplyPeriodText(const Period& period) {
    return period.from.toString("dd/MM/yyyy") + " a " + period.to.toString("dd/MM/yyyy");
}

ReportRun buildRelDesm(const ReportInput& input) {
    // Empty only when the uf table is: the option, then the company's state, then the lowest state
    // code.
    const QString uf = chosenState(input);
    ReportDefinition r;
    r.name = "TFRel_desm_rep";
    r.title = "Relação das Entradas  de Aquisição p/ Processo de  Desmate";
    r.printedAt = input.printedAt;
    r.params.insert("companyName", input.companyName);
    const QVariantMap params{{"p1", input.period.start()}, {"p2", input.period.end()}, {"p3", uf}};
    const QSqlDatabase db = input.db;
    r.rows = [db, params] { return queryRows(db, kSql, params); };

    addCommonPageHeader(
        r,
        "RELATÓRIO DE AQUISIÇÃO POR PROCESSO DE DESMATE " + supplyPeriodText(input.period) + "   -  UF:" + uf,
        {{0, 100, "Nome do Fornecedor"}, {105, 40, "A. Desmate"}, {150, 35, "Volume(m3)", Qt::AlignRight}});
    // Sums the already grouped volumes, so the grand total equals the sum of the printed lines.
    r.totals << makeTotal("qtd", [](const ReportContext& c) { return c.row().number("qtd_m3"); });
    r.bands << makeBand(BandKind::Detail, 5,
                        {field({0, 0, 100, 5}, "nom_produtor"), field({105, 0, 40, 5}, "cod_aut_desmate"),
                         field({150, 0, 35, 5}, "qtd_m3", "0.00", kRight)});
    r.bands << makeBand(BandKind::Summary, 8,
                        {rule(0.5, 0, 190),
                         label({0, 2, 100, 5}, "Total Geral .................................:"),
                         totalField({135, 2, 50, 5}, "qtd", "###,###,##0.00")});
    return startedReport(std::move(r), QStringLiteral("Não exite entradas para o período"));
}

} // namespace brasalis::environment
