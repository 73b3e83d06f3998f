/*
 * Builds the freight service report. One query joins each 'EF' entry of the period to its invoice
 * and its freight payment (rpa) row, so an entry with no rpa row is absent and an entry with
 * several appears once per row. Detail rows and the four report totals share the freight accessor
 * and the two contribution functions, so each column and its sum use one formula.
 */
#include "reports/rel_nps.h"

#include "data/database.h"
#include "reports/rel_munic.h"

namespace brasalis::reports {

namespace {

const QString kSql = QStringLiteral("SELECT nom_produtor, nro_nfe, nfe.vlr_total, nom_rpa, vlr_rpa, dat_rpa"
                                    " FROM nfe, ent_carvao, rpa"
                                    " WHERE dat_nfe BETWEEN :p1 AND :p2"
                                    " AND ent_carvao.nro_entrada = nfe.nro_entrada"
                                    " AND ent_carvao.fato = nfe.fato"
                                    " AND ent_carvao.nro_entrada = rpa.nro_entrada"
                                    " AND ent_carvao.fato = rpa.fato"
                                    " AND ent_carvao.fato = 'EF'"
                                    " ORDER BY nro_nfe");

// The freight total and both contributions read the payment value through this one accessor.
double freight(const ReportContext& c) {
    return c.row().number("vlr_rpa");
}

} // namespace

// For a freight of 1000.00, the base is 150.00 and the result is 17.565.
double selfEmployedSocialSecurity(double freight) {
    return freight * 0.15 * 0.1171;
}
// For a freight of 1000.00: 150.00 × 0.025 = 3.75.
double sestSenat(double freight) {
    return freight * 0.15 * 0.025;
}

ReportRun buildRelNpsReport(const ReportInput& input) {
    const QVariantMap params = periodParams(input.period);

    ReportDefinition report;
    report.name = "TFrel_nps_rep";
    report.title = "Relação de Notas Fiscais de Serviços por NFE";
    report.printedAt = input.printedAt;
    report.params.insert("companyName", input.companyName);
    const QSqlDatabase db = input.db;
    report.rows = [db, params] { return queryRows(db, kSql, params); };

    // Column positions (x, width in mm).
    const QRectF nfe(0, 0, 14, 5), total(15, 0, 20, 5), date(37, 0, 17, 5), transporter(55, 0, 64, 5),
        value(120, 0, 20, 5), inss(141, 0, 22, 5), sestCol(164, 0, 26, 5);
    constexpr auto kRight = Qt::AlignRight;
    addCommonPageHeader(
        report, "Relação Notas Fiscais de Prestacao de Serviço por NFE  de " + periodText(input.period),
        {{nfe.x(), nfe.width(), "Nro NFE"},
         {total.x(), total.width(), "Vr. NFE", kRight},
         {date.x(), date.width(), "Data NPS"},
         {transporter.x(), transporter.width(), "Transportador"},
         {value.x(), value.width(), "Vr. NPS", kRight},
         {inss.x(), inss.width(), "Seg.Soc. Aut.", kRight},
         {sestCol.x(), sestCol.width(), "SEST/SENAT", kRight}});

    const auto inssAut = [](const ReportContext& c) { return selfEmployedSocialSecurity(freight(c)); };
    const auto sest = [](const ReportContext& c) { return sestSenat(freight(c)); };
    // Four report-wide totals with no group: invoice value, freight and the two contributions,
    // each summed from the per-row values.
    report.totals = {
        makeTotal("vlr_total", [](const ReportContext& c) { return c.row().number("vlr_total"); }),
        makeTotal("vlr_rpa", freight), makeTotal("vr_inss_aut", inssAut), makeTotal("sest_senat", sest)};

    report.bands.append(makeBand(
        BandKind::Detail, 5,
        {field(nfe, "nro_nfe"), field(total, "vlr_total", "0.00", kRight | Qt::AlignVCenter),
         textExpression(date,
                        [](const ReportContext& c) {
                            // The date column shows the payment date, not the invoice date.
                            return data::fromDbDateTime(c.row().value("dat_rpa")).toString("dd/MM/yyyy");
                        }),
         field(transporter, "nom_rpa"), field(value, "vlr_rpa", "0.00", kRight | Qt::AlignVCenter),
         expression(
             inss, [inssAut](const ReportContext& c) { return std::optional(inssAut(c)); }, "0.00"),
         expression(
             sestCol, [sest](const ReportContext& c) { return std::optional(sest(c)); }, "###,###,##0.00")}));

    // The sum of the invoices gets room to its left, where the invoice number stands.
    Band summary = makeBand(BandKind::Summary, 7, {rule(0.5, 0, 190)});
    // The invoice total's rectangle is widened to the left page edge: total.adjusted(-15, 0, 0, 0)
    // gives x 0 and width 35. The right edge stays at 35, so the sum aligns under the invoice
    // values.
    const QList<std::pair<QString, QRectF>> sums = {{"vlr_total", total.adjusted(-total.x(), 0, 0, 0)},
                                                    {"vlr_rpa", value},
                                                    {"vr_inss_aut", inss},
                                                    {"sest_senat", sestCol}};
    // Each sum is placed 2 mm below the band top, under the rule drawn at 0.5 mm.
    for (const auto& [name, rect] : sums)
        summary.items.append(totalField(rect.translated(0, 2), name, "###,###,##0.00"));
    report.bands.append(summary);
    return startedReport(std::move(report), QStringLiteral("Não existe entrada para esta selecão"));
}

} // namespace brasalis::reports
