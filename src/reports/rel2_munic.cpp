/*
 * Builds the report that compares entry invoices with the producers' own invoices over a period.
 * One SQL query sums volume, value and their difference per producer state and municipality. Rows
 * are grouped by state, with one line per municipality, a footer with the state's subtotals and a
 * closing grand total. One loop builds the four amount columns, each with a detail field, a
 * per-state total and a report total. The difference column is built separately because only
 * non-negative differences are printed and summed.
 */
#include "reports/rel2_munic.h"

#include "common/funcoes.h"
#include "reports/rel_munic.h"

namespace brasalis::reports {

namespace {

// Joins each invoice to its entry by entry number and fato, and keeps fato 'EF' with invoice dates
// within :p1..:p2. Sorting on the grouping columns brings each state's municipalities together.
// vlr_dif is the invoice value minus the producer-invoice value.
const QString kSql = QStringLiteral(
    "SELECT cod_uf_produtor, nom_munic_produtor, SUM(nfe.qtd_m3) qtd_m3, SUM(nfe.vlr_total) vlr_total,"
    " SUM(ent_carvao.qtd_m3_avulsa) qtd_m3_avulsa, SUM(ent_carvao.vlr_nf_avulsa) vlr_nf_avulsa,"
    " SUM(nfe.vlr_total - ent_carvao.vlr_nf_avulsa) vlr_dif"
    " FROM ent_carvao, nfe"
    " WHERE dat_nfe BETWEEN :p1 AND :p2"
    " AND ent_carvao.nro_entrada = nfe.nro_entrada"
    " AND ent_carvao.fato = nfe.fato"
    " AND ent_carvao.fato = 'EF'"
    " GROUP BY cod_uf_produtor, nom_munic_produtor"
    " ORDER BY cod_uf_produtor, nom_munic_produtor");

constexpr auto kRight = Qt::AlignRight | Qt::AlignVCenter;

// Only a difference in the company's favour is printed and summed; a missing one counts as negative.
std::optional<double> printedDifference(const ReportContext& c) {
    const QVariant value = c.row().value("vlr_dif");
    if (value.isNull() || value.toDouble() < 0) return std::nullopt;
    return value.toDouble();
}

struct Column {
    QString name, detailMask, sumMask;
};

} // namespace

ReportRun buildRel2MunicReport(const ReportInput& input) {
    const QVariantMap params = periodParams(input.period);

    ReportDefinition report;
    report.name = "TFRel2_munic_rep";
    report.title = "Relação das Entradas por Municípios com NF Produtor";
    report.printedAt = input.printedAt;
    report.params.insert("companyName", input.companyName);
    const QSqlDatabase db = input.db;
    report.rows = [db, params] { return queryRows(db, kSql, params); };
    report.groups = {{"uf", [](const Row& row) { return row.value("cod_uf_produtor"); }}};

    // Amount columns start at x 61 mm and step 26 mm, giving 61, 87, 113, 139 and 165 for the
    // difference. Each is 25 mm wide, so the last one ends at 190.
    constexpr double kWidth = 25, kFirst = 61, kStep = 26;
    addCommonPageHeader(report, "Entradas de Carvão por Município no Período de " + periodText(input.period),
                        {{0, 60, "UF/Município"},
                         {kFirst, kWidth, "Vol(m3) NFE", Qt::AlignRight},
                         {kFirst + kStep, kWidth, "Valor NFE", Qt::AlignRight},
                         {kFirst + 2 * kStep, kWidth, "Vol.(m3) NFProd", Qt::AlignRight},
                         {kFirst + 3 * kStep, kWidth, "Valor NFProd", Qt::AlignRight},
                         {kFirst + 4 * kStep, kWidth, "Dif. NFE x NFProd", Qt::AlignRight}});

    const QList<Column> amounts = {{"qtd_m3", "###,##0.00", "###,###,##0.00"},
                                   {"vlr_total", "###,###,##0.00", "###,##0.00"},
                                   {"qtd_m3_avulsa", "###,##0.00", "###,###,##0.00"},
                                   {"vlr_nf_avulsa", "###,###,##0.00", "###,##0.00"}};
    const double right = kFirst + 4 * kStep + kWidth;
    Band detail = makeBand(BandKind::Detail, 5, {});
    Band footer = makeBand(BandKind::GroupFooter, 6, {rule(0.5, kFirst, right)}, "uf");
    Band summary = makeBand(
        BandKind::Summary, 7,
        {rule(0.5, 0, right), label({0, 2, 60, 5}, "Total Geral .................................:")});
    detail.items.append(textExpression({0, 0, 60, 5}, [](const ReportContext& c) {
        return c.row().text("cod_uf_produtor") + "/" + c.row().text("nom_munic_produtor");
    }));
    // For column i the x is 61 + 26*i. Each amount gets a total reset per state (uf_ prefix) and
    // one over the whole report (all_), both fed by the same row value.
    for (int i = 0; i < amounts.size(); ++i) {
        const Column& column = amounts[i];
        const double x = kFirst + i * kStep;
        const auto value = [name = column.name](const ReportContext& c) { return c.row().number(name); };
        report.totals.append(makeTotal("uf_" + column.name, value, "uf"));
        report.totals.append(makeTotal("all_" + column.name, value));
        detail.items.append(field({x, 0, kWidth, 5}, column.name, column.detailMask, kRight));
        footer.items.append(totalField({x, 1, kWidth, 5}, "uf_" + column.name, column.sumMask));
        summary.items.append(totalField({x, 2, kWidth, 5}, "all_" + column.name, column.sumMask));
    }

    const double difX = kFirst + 4 * kStep;
    // Negative or missing differences contribute 0 through value_or, and the printed test goes
    // along with them to both difference totals.
    const auto difference = [](const ReportContext& c) { return printedDifference(c).value_or(0); };
    const auto printed = [](const ReportContext& c) { return printedDifference(c).has_value(); };
    report.totals.append(makeTotal("uf_dif", difference, "uf", printed));
    report.totals.append(makeTotal("all_dif", difference, {}, printed));
    detail.items.append(expression({difX, 0, kWidth, 5}, printedDifference, "###,###,##0.00"));
    // The state difference subtotal is formatted here through FormataAlinhado and right-aligned as
    // text, instead of going through totalField.
    footer.items.append(textExpression(
        {difX, 1, kWidth, 5},
        [](const ReportContext& c) { return common::FormataAlinhado("##,###,##0.00", c.total("uf_dif")); },
        kRight));
    summary.items.append(totalField({difX, 2, kWidth, 5}, "all_dif", "##,###,##0.00"));

    report.bands << detail << footer << summary;
    return startedReport(std::move(report), QStringLiteral("Não exite entradas para o período"));
}

} // namespace brasalis::reports
