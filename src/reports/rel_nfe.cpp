/*
 * Builds the listing of a period's issued invoices. Each invoice gets one detail line with its
 * ticket, numbers, date, volume, unit price and value. The summary shows the summed volume, the
 * mean unit price and the summed value. The query selects every column of NFE, so each field name
 * used in the bands must exist in that table.
 */
#include "reports/rel_nfe.h"

#include "data/database.h"

namespace brasalis::reports {

namespace {

const QString kSql = QStringLiteral("select *\n"
                                    "   from NFE\n"
                                    "where Dat_nfe between :p1 and :p2\n"
                                    "and fato =  'EF' \n"
                                    "order by nro_nfe");

// The workstation's Brazilian currency format.
const QString kCurrency = QStringLiteral("'R$ '#,##0.00;'-R$ '#,##0.00");

} // namespace

ReportRun buildRelNfe(const ReportInput& input) {
    // The parameter names :p1 and :p2 match the query text.
    const QVariantMap params{{"p1", input.period.start()}, {"p2", input.period.end()}};
    const QSqlDatabase db = input.db;

    ReportDefinition r;
    r.name = "TFRel_nfe_rep";
    r.title = "Relação das Notas Fiscais Emitidas";
    r.printedAt = input.printedAt;
    r.params.insert("companyName", input.companyName);
    r.rows = [db, params] { return queryRows(db, kSql, params); };

    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    struct Column {
        double x, width;
    };
    // Columns run left to right with small gaps. total ends at 160 + 30 = 190, the right edge the
    // summary rule also reaches.
    constexpr Column ticket{0, 20}, nfe{23, 18}, date{43, 20}, seal{65, 18}, guide{85, 20}, volume{106, 22},
        perM3{130, 28}, total{160, 30};
    const auto at = [](Column c) { return QRectF(c.x, 0, c.width, 5); };

    addCommonPageHeader(r,
                        "Notas Fiscais no Período " + input.period.from.toString("dd/MM/yyyy") + " a " +
                            input.period.to.toString("dd/MM/yyyy"),
                        {{ticket.x, ticket.width, "Nro Ticket", Qt::AlignRight},
                         {nfe.x, nfe.width, "Nro NFE"},
                         {date.x, date.width, "Dt Emissão"},
                         {seal.x, seal.width, "Nro Selo"},
                         {guide.x, guide.width, "Nro Guia"},
                         {volume.x, volume.width, "Volume(m3)", Qt::AlignRight},
                         {perM3.x, perM3.width, "Valor/m3", Qt::AlignRight},
                         {total.x, total.width, "Valor da nota", Qt::AlignRight}});

    const auto number = [](const QString& name) {
        return [name](const ReportContext& c) { return c.row().number(name); };
    };
    // Three totals over every row; vlr_m3 serves only the mean unit price in the summary.
    r.totals << makeTotal("qtd_m3", number("Qtd_m3")) << makeTotal("vlr_m3", number("Vlr_m3"))
             << makeTotal("vlr_total", number("Vlr_total"));

    Band detail = makeBand(BandKind::Detail, 5);
    // The ticket column shows Nro_entrada right aligned with the ######## mask.
    detail.items << field(at(ticket), "Nro_entrada", "########", right) << field(at(nfe), "Nro_nfe")
                 << textExpression(
                        at(date),
                        [](const ReportContext& c) {
                            // Dat_nfe goes through fromDbDateTime before being printed as
                            // day/month/year.
                            return data::fromDbDateTime(c.row().value("Dat_nfe")).toString("dd/MM/yyyy");
                        })
                 << field(at(seal), "Nro_selo") << field(at(guide), "Nro_guia")
                 << field(at(volume), "Qtd_m3", "0.00", right) << field(at(perM3), "Vlr_m3", kCurrency, right)
                 << field(at(total), "Vlr_total", "0.00", right);
    r.bands << detail;

    Band summary = makeBand(BandKind::Summary, 7);
    summary.items << rule(0.5, volume.x, 190)
                  << totalField(QRectF(volume.x, 1, volume.width, 5), "qtd_m3", "###,##0.00")
                  << expression(
                         QRectF(perM3.x, 1, perM3.width, 5),
                         [](const ReportContext& c) {
                             // Divides the vlr_m3 total by c.totalCount for the same total, using
                             // divide. If that count is the number of rows summed, three notes at
                             // 50, 60 and 70 give 180 / 3 = 60. That is a plain mean of unit
                             // prices, not weighted by volume.
                             return divide(c.total("vlr_m3"), c.totalCount("vlr_m3"));
                         },
                         "###,###,##0.00")
                  << totalField(QRectF(total.x, 1, total.width, 5), "vlr_total", "###,###,##0.00");
    r.bands << summary;

    return startedReport(std::move(r), QStringLiteral("Não exite NFE para o período"));
}

} // namespace brasalis::reports
