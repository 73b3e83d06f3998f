/*
 * Builds the entries-by-municipality listing and holds the period helpers shared with the INSS
 * listing. The query sums volume and value per state and municipality. The report groups its rows
 * by state: per-state totals are printed by the group footer and period totals by the summary.
 */
#include "reports/rel_munic.h"

namespace brasalis::reports {

namespace {

// Joins on the entry number alone, as the report always has.
const QString kSql = QStringLiteral(
    "SELECT cod_uf_produtor, nom_munic_produtor, SUM(nfe.qtd_m3) qtd_m3, SUM(nfe.vlr_total) vlr_total"
    " FROM ent_carvao, nfe"
    " WHERE dat_nfe BETWEEN :p1 AND :p2"
    " AND ent_carvao.nro_entrada = nfe.nro_entrada"
    " GROUP BY cod_uf_produtor, nom_munic_produtor"
    " ORDER BY cod_uf_produtor, nom_munic_produtor");

constexpr auto kRight = Qt::AlignRight | Qt::AlignVCenter;

} // namespace

// Binds :p1 and :p2 to the period's start() and end(), so any query built on these helpers must
// use those names.
QVariantMap periodParams(const Period& period) {
    return {{"p1", period.start()}, {"p2", period.end()}};
}

QString periodText(const Period& period) {
    // Both dates print as day/month/year, joined by " a ".
    return period.from.toString("dd/MM/yyyy") + " a " + period.to.toString("dd/MM/yyyy");
}

ReportRun buildRelMunicReport(const ReportInput& input) {
    const QVariantMap params = periodParams(input.period);

    ReportDefinition report;
    report.name = "TFRel_munic_rep";
    report.title = "Relação das Entradas por Municípios";
    report.printedAt = input.printedAt;
    report.params.insert("companyName", input.companyName);
    const QSqlDatabase db = input.db;
    report.rows = [db, params] { return queryRows(db, kSql, params); };
    // The group key is the state code. The query orders by state first, so each state's rows are
    // contiguous and its footer prints once.
    report.groups = {{"uf", [](const Row& row) { return row.value("cod_uf_produtor"); }}};

    addCommonPageHeader(report, "Entradas de Carvão por Município no Período de " + periodText(input.period),
                        {{0, 90, "UF/Município"},
                         {95, 35, "Volume(m3)", Qt::AlignRight},
                         {135, 45, "Valor", Qt::AlignRight}});

    const auto qtd = [](const ReportContext& c) { return c.row().number("qtd_m3"); };
    const auto vlr = [](const ReportContext& c) { return c.row().number("vlr_total"); };
    // ufQtd and ufVlr are tied to the "uf" group and cover one state each; qtd and vlr run over
    // all rows for the summary.
    report.totals = {makeTotal("ufQtd", qtd, "uf"), makeTotal("ufVlr", vlr, "uf"), makeTotal("qtd", qtd),
                     makeTotal("vlr", vlr)};

    report.bands.append(makeBand(BandKind::Detail, 5,
                                 {textExpression({0, 0, 90, 5},
                                                 [](const ReportContext& c) {
                                                     return c.row().text("cod_uf_produtor") + "/" +
                                                            c.row().text("nom_munic_produtor");
                                                 }),
                                  field({95, 0, 35, 5}, "qtd_m3", "###,##0.00", kRight),
                                  field({135, 0, 45, 5}, "vlr_total", "###,###,##0.00", kRight)}));
    // This footer is bound to the "uf" group and shows the two per-state totals under a rule over
    // the figure columns.
    report.bands.append(makeBand(BandKind::GroupFooter, 6,
                                 {rule(0.5, 95, 180), totalField({95, 1, 35, 5}, "ufQtd", "###,###,##0.00"),
                                  totalField({135, 1, 45, 5}, "ufVlr", "###,##0.00")},
                                 "uf"));
    report.bands.append(
        makeBand(BandKind::Summary, 7,
                 {rule(0.5, 0, 180), label({0, 2, 90, 5}, "Total Geral .................................:"),
                  totalField({95, 2, 35, 5}, "qtd", "###,###,##0.00"),
                  totalField({135, 2, 45, 5}, "vlr", "###,##0.00")}));
    return startedReport(std::move(report), QStringLiteral("Não exite entradas para o período"));
}

} // namespace brasalis::reports
