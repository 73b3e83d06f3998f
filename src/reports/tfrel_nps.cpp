/*
 * Builds the report of service invoices by entry invoice. For a period, it lists every entry
 * invoice of fact 'EF' with its paired rpa payment (the freight) and two withholdings worked out
 * from that freight, and totals four columns. The query runs once to check for data and again,
 * through the report's row source, when the report is laid out. The selection window opens with no
 * dates and closes when its preview closes.
 */
#include "reports/tfrel_nps.h"

#include "data/database.h"
#include "reports/tfrel_munic.h"

namespace brasalis::reports {

namespace {

// Inner joins: an entry with no invoice or no rpa row for the same entry number and fact drops out
// of the report.
const QString kSql = QStringLiteral("SELECT nom_produtor, nro_nfe, nfe.vlr_total, nom_rpa, vlr_rpa, dat_rpa"
                                    " FROM nfe, ent_carvao, rpa"
                                    " WHERE dat_nfe BETWEEN :p1 AND :p2"
                                    " AND ent_carvao.nro_entrada = nfe.nro_entrada"
                                    " AND ent_carvao.fato = nfe.fato"
                                    " AND ent_carvao.nro_entrada = rpa.nro_entrada"
                                    " AND ent_carvao.fato = rpa.fato"
                                    " AND ent_carvao.fato = 'EF'"
                                    " ORDER BY nro_nfe");

// The rpa value of the current row, shared by the freight column, its total and both withholdings.
double freight(const ReportContext& c) {
    return c.row().number("vlr_rpa");
}

} // namespace

// Example: a freight of 1000.00 gives 1000 × 0.15 × 0.1171 = 17.565.
double selfEmployedSocialSecurity(double freight) {
    return freight * 0.15 * 0.1171;
}
// Example: a freight of 1000.00 gives 1000 × 0.15 × 0.025 = 3.75.
double sestSenat(double freight) {
    return freight * 0.15 * 0.025;
}

ReportRun buildRelNpsReport(const ReportInput& input) {
    const QVariantMap params = periodParams(input.period);
    // An empty period gives no report, only this message, so nothing is laid out.
    if (!hasRows(input.db, kSql, params)) return {std::nullopt, "Não existe entrada para esta selecão"};

    ReportDefinition report;
    report.name = "TFrel_nps_rep";
    report.title = "Relação de Notas Fiscais de Serviços por NFE";
    report.printedAt = input.printedAt;
    report.params.insert("companyName", input.companyName);
    const QSqlDatabase db = input.db;
    // The database and parameters are captured by value, so the rows can be fetched after this
    // function has returned.
    report.rows = [db, params] { return queryRows(db, kSql, params); };

    addCommonPageHeader(
        report, "Relação Notas Fiscais de Prestacao de Serviço por NFE  de " + periodText(input.period),
        {{0, 16, "Nro NFE"},
         {17, 22, "Vr. NFE", Qt::AlignRight},
         {42, 18, "Data NPS"},
         {62, 56, "Transportador"},
         {119, 22, "Vr. NPS", Qt::AlignRight},
         {142, 22, "Seg.Soc. Aut.", Qt::AlignRight},
         {166, 24, "SEST/SENAT", Qt::AlignRight}});

    // The same lambdas feed the detail columns and the totals, so a row and the period total
    // compute each withholding the same way.
    const auto inssAut = [](const ReportContext& c) { return selfEmployedSocialSecurity(freight(c)); };
    const auto sest = [](const ReportContext& c) { return sestSenat(freight(c)); };
    report.totals = {
        makeTotal("vlr_total", [](const ReportContext& c) { return c.row().number("vlr_total"); }),
        makeTotal("vlr_rpa", freight), makeTotal("vr_inss_aut", inssAut), makeTotal("sest_senat", sest)};

    constexpr auto kRight = Qt::AlignRight | Qt::AlignVCenter;
    // Each detail item takes the x and width of its header column, so values sit under their
    // headings.
    report.bands.append(makeBand(
        BandKind::Detail, 5,
        {field({0, 0, 16, 5}, "nro_nfe"), field({17, 0, 22, 5}, "vlr_total", "0.00", kRight),
         textExpression({42, 0, 18, 5},
                        [](const ReportContext& c) {
                            // The date is the rpa's, not the invoice's.
                            return data::fromDbDateTime(c.row().value("dat_rpa")).toString("dd/MM/yyyy");
                        }),
         field({62, 0, 56, 5}, "nom_rpa"), field({119, 0, 22, 5}, "vlr_rpa", "0.00", kRight),
         expression(
             {142, 0, 22, 5}, [inssAut](const ReportContext& c) { return std::optional(inssAut(c)); },
             "0.00"),
         expression(
             {166, 0, 24, 5}, [sest](const ReportContext& c) { return std::optional(sest(c)); },
             "###,###,##0.00")}));

    Band summary = makeBand(BandKind::Summary, 7, {rule(0.5, 17, 190)});
    // The names must match those given to makeTotal; each total sits at its column's x and width.
    for (const auto& [name, x, width] :
         {std::tuple{"vlr_total", 17, 22}, std::tuple{"vlr_rpa", 119, 22}, std::tuple{"vr_inss_aut", 142, 22},
          std::tuple{"sest_senat", 166, 24}})
        summary.items.append(totalField({double(x), 2, double(width), 5}, name, "###,###,##0.00"));
    report.bands.append(summary);
    return {std::move(report), {}};
}

TFRel_nps::TFRel_nps(shell::AppContext& context, QWidget* parent)
    : SelectionWindow(context, "TFRel_nps", "Relação de Notas Fiscais de Serviços por NFE", parent) {
    // Null dates replace the ones the base constructor sets to today.
    setPeriod({}, {});
    // The selection window closes when the preview it opened is destroyed.
    setCloseAfterPreview(true);
}

} // namespace brasalis::reports
