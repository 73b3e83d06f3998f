/*
 * Builds the forest tax report from one query of the period's 'EF' entries joined to their
 * invoices. The SQL limits rows to producers with state code 'MG' and orders them by invoice
 * number, and the report sums invoice value and forest tax.
 */
#include "reports/rel_tx_flo.h"

#include "data/database.h"
#include "reports/rel_munic.h"

namespace brasalis::reports {

namespace {

const QString kSql =
    QStringLiteral("SELECT nom_produtor, nro_nfe, nfe.vlr_total, cic_produtor, dat_nfe, ent_carvao.vlr_m3,"
                   " tipo_pess_produtor, des_classe, vlr_tx_florestal, cod_uf_produtor"
                   " FROM nfe, ent_carvao"
                   " WHERE dat_nfe BETWEEN :p1 AND :p2"
                   " AND ent_carvao.nro_entrada = nfe.nro_entrada"
                   " AND ent_carvao.fato = nfe.fato"
                   " AND ent_carvao.fato = 'EF'"
                   " AND cod_uf_produtor = 'MG'"
                   " ORDER BY nro_nfe");

} // namespace

ReportRun buildRelTxFloReport(const ReportInput& input) {
    const QVariantMap params = periodParams(input.period);

    ReportDefinition report;
    report.name = "TFrel_tx_flo_rep";
    report.title = "Relação de Taxa Florestal";
    report.printedAt = input.printedAt;
    report.params.insert("companyName", input.companyName);
    const QSqlDatabase db = input.db;
    report.rows = [db, params] { return queryRows(db, kSql, params); };

    // The heading positions repeat the detail band's rectangles below, so a column moved in one
    // place must be moved in the other.
    addCommonPageHeader(report, "Relação Taxas Florestais por NFE de " + periodText(input.period),
                        {{0, 16, "Nro NFE"},
                         {17, 18, "Data"},
                         {36, 64, "Fornecedor"},
                         {101, 20, "Vr. NFE", Qt::AlignRight},
                         {122, 26, "Vr. Tx. Florestal", Qt::AlignRight},
                         {150, 40, "Natureza"}});

    report.totals = {
        makeTotal("vlr_total", [](const ReportContext& c) { return c.row().number("vlr_total"); }),
        makeTotal("vlr_tx_florestal",
                  [](const ReportContext& c) { return c.row().number("vlr_tx_florestal"); })};

    constexpr auto kRight = Qt::AlignRight | Qt::AlignVCenter;
    // The "Natureza" column prints the entry's class (des_classe).
    report.bands.append(makeBand(
        BandKind::Detail, 5,
        {field({0, 0, 16, 5}, "nro_nfe"),
         textExpression({17, 0, 18, 5},
                        [](const ReportContext& c) {
                            return data::fromDbDateTime(c.row().value("dat_nfe")).toString("dd/MM/yyyy");
                        }),
         field({36, 0, 64, 5}, "nom_produtor"), field({101, 0, 20, 5}, "vlr_total", "0.00", kRight),
         field({122, 0, 26, 5}, "vlr_tx_florestal", "0.00", kRight), field({150, 0, 40, 5}, "des_classe")}));
    // The invoice sum's box starts 2 mm left of its column (99 instead of 101) but ends at the
    // same right edge, 121, so wider sums still align right under the values. The tax sum uses the
    // tax column's box, and the rule spans both columns from 101 to 148.
    report.bands.append(
        makeBand(BandKind::Summary, 7,
                 {rule(0.5, 101, 148), totalField({99, 2, 22, 5}, "vlr_total", "###,###,##0.00"),
                  totalField({122, 2, 26, 5}, "vlr_tx_florestal", "###,###,##0.00")}));
    return startedReport(std::move(report), QStringLiteral("Não existe entrada para esta selecão"));
}

} // namespace brasalis::reports
