/*
 * Builds the quota-holder entry report in two variants, which differ in the commission column and
 * in the holder footer's layout. The SQL joins one select with a holder filter chosen by the
 * cotista option. Rows are grouped by the holder's short name. Each group prints a header with the
 * holder and column titles, one line per invoice, and a footer of subtotals, and a page-tall
 * summary closes with the report totals. quotaHolderShortNames reads the holders' short names
 * directly from the cotista table.
 */
#include "reports/rel_cotista.h"

#include "data/database.h"
#include "data/tdm.h"

#include <QSqlQuery>

namespace brasalis::reports {

namespace {

const QString kNoData = QStringLiteral("Não exite entradas para o período");

// per_comissao is divided by 100 in SQL, so a stored 5 arrives as 0.05 and multiplies the paid
// value directly.
const QString kSelect =
    QStringLiteral("select nro_nfe, nom_cotista_red, nfe.nro_entrada, nro_placa, dat_entrada \n"
                   ", nro_nf_avulsa,  nfe.qtd_m3,  qtd_kg_m3, nfe.vlr_total, dat_nfe\n"
                   ", per_comissao / 100 per_comissao , ent_carvao.num_cota from nfe, ent_carvao, cotista \n"
                   "where  dat_nfe between :p1 and :p2 \n"
                   "and ent_carvao.Fato = nfe.fato\n"
                   "and ent_carvao.fato = 'EF'\n"
                   " and nfe.nro_entrada = ent_carvao.nro_entrada \n");
// A chosen holder is matched by the name stored on the entry, all holders by quota number.
const QString kByName =
    QStringLiteral("and ent_carvao.nom_cotista = cotista.nom_cotista_red and ent_carvao.nom_cotista = :p3\n");
const QString kByNumber = QStringLiteral("and ent_carvao.num_cota = cotista.num_cota\n");
// Sorting by short name keeps each holder's invoices together, in date order, which matches the
// group key used below.
const QString kOrder = QStringLiteral("order by cotista.nom_cotista_red, dat_NFE");

const QString kGroup = QStringLiteral("cotista");
const QString kVolume = QStringLiteral("Volume(m3)");
const QString kPaid = QStringLiteral("Valor pago");

// Columns (x, width) in mm.
struct Column {
    double x, width;
};
// The columns run left to right without gaps, and the commission column ends at 158 + 32 = 190,
// where the rules stop.
constexpr Column kDate{0, 20}, kNfe{20, 18}, kPlate{38, 18}, kProducerNf{56, 20}, kVolumeCol{76, 24},
    kDensity{100, 30}, kPaidCol{130, 28}, kCommission{158, 32};

QRectF at(Column c, double height = 5) {
    return {c.x, 0, c.width, height};
}
QRectF at(Column c, double y, double height) {
    return {c.x, y, c.width, height};
}

// Dates are converted through data::fromDbDateTime and printed as day/month/year.
Item dateField(QRectF rect, const QString& column) {
    return textExpression(rect, [column](const ReportContext& c) {
        return data::fromDbDateTime(c.row().value(column)).toString("dd/MM/yyyy");
    });
}

} // namespace

// An empty cotista option selects all holders, joined by quota number; otherwise :p3 binds the
// chosen short name. The period's start and end bind :p1 and :p2.
ReportRun buildQuotaHolderReport(const ReportInput& input, QuotaCommission commission) {
    const QString holder = input.options.value("cotista").toString();
    QVariantMap params{{"p1", input.period.start()}, {"p2", input.period.end()}};
    QString sql = kSelect;
    if (holder.isEmpty()) {
        sql += kByNumber;
    } else {
        sql += kByName;
        params.insert("p3", holder);
    }
    sql += kOrder;

    const QSqlDatabase db = input.db;

    // The percentage variant uses the layout name TFRel_cotista_rep, and the other variant uses
    // TFRel_cotista_rep2.
    const bool percentage = commission == QuotaCommission::Percentage;
    ReportDefinition r;
    r.name = percentage ? "TFRel_cotista_rep" : "TFRel_cotista_rep2";
    r.title = "Entradas de Carvão por Cotista";
    r.printedAt = input.printedAt;
    r.params.insert("companyName", input.companyName);
    r.rows = [db, sql, params] { return queryRows(db, sql, params); };
    addCommonPageHeader(r,
                        "Entradas de Carvão por Cotista no Período de " +
                            input.period.from.toString("dd/MM/yyyy") + " a " +
                            input.period.to.toString("dd/MM/yyyy"),
                        {});

    r.groups = {{kGroup, [](const Row& row) { return row.value("nom_cotista_red"); }, false}};

    // Percentage variant: 1000.00 paid at 0.05 gives 50.00. In the other variant the commission
    // column shows the volume, so 12.5 m3 gives 12.5.
    const std::function<double(const ReportContext&)> commissionOf =
        percentage ? std::function<double(const ReportContext&)>([](const ReportContext& c) {
            return c.row().number("vlr_total") * c.row().number("per_comissao");
        })
                   : [](const ReportContext& c) { return c.row().number("qtd_m3") * 1; };
    const auto column = [](const QString& name) {
        return [name](const ReportContext& c) { return c.row().number(name); };
    };
    // Each measure is summed twice: with suffix _g per holder group and with _r over the whole
    // report. The footer and the summary read these names.
    for (const auto& [suffix, scope] : {std::pair{QStringLiteral("_g"), TotalScope::Group},
                                        std::pair{QStringLiteral("_r"), TotalScope::Report}}) {
        const QString group = scope == TotalScope::Group ? kGroup : QString();
        r.totals << makeTotal("qtd_m3" + suffix, column("qtd_m3"), group)
                 << makeTotal("qtd_kg_m3" + suffix, column("qtd_kg_m3"), group)
                 << makeTotal("vlr_total" + suffix, column("vlr_total"), group)
                 << makeTotal("comissao" + suffix, commissionOf, group);
    }

    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // The 12 mm header holds the holder line at y 0, the column titles at y 6 and a rule at 11.5.
    Band header = makeBand(BandKind::GroupHeader, 12, {}, kGroup);
    header.items << textExpression(
                        {0, 0, 120, 5},
                        [](const ReportContext& c) { return "Cotista: " + c.row().text("nom_cotista_red"); })
                 << label(at(kDate, 6, 5), "Data") << label(at(kNfe, 6, 5), "Nro NFE")
                 << label(at(kPlate, 6, 5), "Placa") << label(at(kProducerNf, 6, 5), "NFPr")
                 << label(at(kVolumeCol, 6, 5), kVolume, right)
                 << label(at(kDensity, 6, 5), "Densidade", right) << label(at(kPaidCol, 6, 5), kPaid, right)
                 << label(at(kCommission, 6, 5), "Comissão", right) << rule(11.5, 0, 190);
    r.bands << header;

    Band detail = makeBand(BandKind::Detail, 5);
    detail.items << dateField(at(kDate), "dat_nfe") << field(at(kNfe), "nro_nfe")
                 << field(at(kPlate), "nro_placa") << field(at(kProducerNf), "nro_nf_avulsa")
                 << field(at(kVolumeCol), "qtd_m3", "###,##0.00", right)
                 << field(at(kDensity), "qtd_kg_m3", "###,##0.00 Kg/m3", right)
                 << field(at(kPaidCol), "vlr_total", "###,##0.00", right)
                 << expression(
                        at(kCommission), [commissionOf](const ReportContext& c) { return commissionOf(c); },
                        "###,###,##0.00");
    r.bands << detail;

    // The sums of one scope: volume, average density over the lines, value paid, commission.
    const auto sums = [](const QString& suffix, double y) {
        return QList<Item>{totalField(at(kVolumeCol, y, 5), "qtd_m3" + suffix, "0.00"),
                           expression(
                               at(kDensity, y, 5),
                               [suffix](const ReportContext& c) {
                                   return divide(c.total("qtd_kg_m3" + suffix),
                                                 c.totalCount("qtd_kg_m3" + suffix));
                               },
                               "0.00 Kg/m3"),
                           totalField(at(kPaidCol, y, 5), "vlr_total" + suffix, "0.00"),
                           totalField(at(kCommission, y, 5), "comissao" + suffix, "0.00")};
    };

    // The percentage footer is 8 mm tall with its sums at y 1. The other footer is 13 mm tall,
    // with volume and paid titles at y 1 and the sums below at y 6.
    Band footer = makeBand(BandKind::GroupFooter, percentage ? 8.0 : 13.0, {}, kGroup);
    const double sumsY = percentage ? 1 : 6;
    if (!percentage)
        footer.items << label(at(kVolumeCol, 1, 5), kVolume, right)
                     << label(at(kPaidCol, 1, 5), kPaid, right);
    footer.items << rule(0.5, kVolumeCol.x, 190) << label({0, sumsY, 60, 5}, "Total geral ..............")
                 << sums("_g", sumsY);
    r.bands << footer;

    // As tall as a page's body: it never fits under printed lines, so it always starts a new page.
    double pageHeader = 0;
    // The heights of all page header bands added so far are summed. This sum, together with the
    // top and bottom margins, is subtracted from the page height given by pageSizeMm.
    for (const Band& b : r.bands)
        if (b.kind == BandKind::PageHeader) pageHeader += b.height;
    Band summary = makeBand(BandKind::Summary,
                            pageSizeMm(r).height() - r.marginsMm.top() - r.marginsMm.bottom() - pageHeader);
    // The summary holds only the rule and the report-wide sums at y 1, with no label.
    summary.items << rule(0.5, kVolumeCol.x, 190) << sums("_r", 1);
    r.bands << summary;

    // kNoData is passed to startedReport as the message to show when the period has no rows.
    return startedReport(std::move(r), kNoData);
}

// Entry point for TFRel_cotista, which uses the percentage commission.
ReportRun buildRelCotista(const ReportInput& input) {
    return buildQuotaHolderReport(input, QuotaCommission::Percentage);
}

// Returns the short names from the first column, in the cotista table's id order, one per row.
QStringList quotaHolderShortNames(const QSqlDatabase& db) {
    QSqlQuery q = data::exec(db, "SELECT Nom_cotista_red FROM cotista ORDER BY id");
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

} // namespace brasalis::reports
