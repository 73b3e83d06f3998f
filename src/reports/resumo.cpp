/*
 * Builds the entry summary from three queries: one aggregate row of totals for the period, one of
 * average humidity and density, and the per-class rows that the detail band prints. The first two
 * run at build time and fill fixed summary labels. A zero entry count ends the build with
 * kResumoNoData before the averages query runs. The per-class query runs only when the layout
 * calls the row factory.
 */
#include "reports/resumo.h"

#include "common/conversion.h"

namespace brasalis::reports {

// One aggregate row over the period's 'EF' entries joined to their invoices. Only the count, value
// and volume are printed.
const QString kResumoTotalsSql =
    QStringLiteral("select count(nfe.Nro_entrada)                                  Qtd_entradas\n"
                   "         ,sum(nfe.vlr_total)                                      Vlr_total\n"
                   "         ,sum(nfe.Qtd_m3)                                             Qtd_m3\n"
                   "         ,sum(vlr_bonus* nfe.vlr_m3)                              Tot_bonus\n"
                   "         ,sum(vlr_ree_tx_florestal)                            Tot_ree_flo\n"
                   "         ,sum(vlr_ree_icms)                                     Tot_icms\n"
                   "         ,sum(vlr_cota)                                            Tot_cota\n"
                   "         ,sum(nfe.vlr_m3)                                         vlr_m3                 "
                   "                    \n"
                   "   from ent_carvao, nfe\n"
                   "where dat_nfe between :p1 and :p2\n"
                   "and nfe.nro_entrada = ent_carvao.nro_entrada\n"
                   "and ent_carvao.fato = nfe.fato \n"
                   "and ent_carvao.fato = 'EF' ");

// Averages over joined rows whose invoice volume is non-zero, with no fact condition. The summary
// prints these rather than averages of the class rows.
const QString kResumoAveragesSql =
    QStringLiteral("select  avg(per_umidade)                                     Med_umidade\n"
                   "         ,avg(Qtd_kg_m3)          Med_dens\n"
                   " from ent_carvao, nfe\n"
                   "where dat_nfe between :p1 and :p2\n"
                   "and nfe.nro_entrada = ent_carvao.nro_entrada and nfe.qtd_m3 <> 0");

// One row per class, with the same join and conditions as the totals plus averages per class.
const QString kResumoClassesSql =
    QStringLiteral("select count(nfe.Nro_entrada)                                 Qtd_entradas\n"
                   "         ,sum( nfe.Vlr_total)                                  vlr_total                 "
                   "               \n"
                   "         ,sum(nfe.Qtd_m3)                                   Qtd_m3\n"
                   "         ,avg(per_umidade)                                 Med_umidade\n"
                   "         ,avg(Qtd_kg_m3)                                   Med_dens\n"
                   "         ,des_classe\n"
                   "   from ent_carvao, nfe\n"
                   "where dat_nfe between :p1 and :p2\n"
                   "and nfe.nro_entrada = ent_carvao.nro_entrada\n"
                   "and ent_carvao.fato = nfe.fato \n"
                   "and ent_carvao.fato = 'EF' \n"
                   "group by des_classe");

namespace {

// Columns of the portrait page (x, width in mm).
struct Column {
    double x, width;
};
// The columns are contiguous, each starting where the previous one ends (0+42=42, 42+16=58, …
// 162+28=190), so the band spans 190 mm.
constexpr Column kClass{0, 42}, kCount{42, 16}, kVolume{58, 22}, kShare{80, 18}, kPaid{98, 26},
    kPerM3{124, 20}, kHumidity{144, 18}, kDensity{162, 28};
constexpr double kLine = 4.5;

QRectF cell(Column c, double y = 0) {
    return QRectF(c.x, y, c.width, kLine);
}

constexpr auto kRight = Qt::AlignRight | Qt::AlignVCenter;

} // namespace

ReportRun buildResumo(const ReportInput& input) {
    // The build-time queries and the per-class rows all use these bounds, from midnight of the
    // first day to 23:59:59 of the last.
    const QVariantMap period{{"p1", input.period.start()}, {"p2", input.period.end()}};
    const QVariantMap totals = queryFirstRow(input.db, kResumoTotalsSql, period);
    if (mapValue(totals, "Qtd_entradas").toLongLong() == 0) return {std::nullopt, kResumoNoData};
    const QVariantMap averages = queryFirstRow(input.db, kResumoAveragesSql, period);

    ReportDefinition report;
    report.name = "TFResumo_rep";
    report.title = "Resumo das Entradas de Carvão";
    report.orientation = QPageLayout::Portrait;
    report.printedAt = input.printedAt;
    report.params.insert("companyName", input.companyName);
    addCommonPageHeader(report,
                        "Resumo das Entradas de Carvão do Período de " +
                            common::formatDate(input.period.from) + " a " +
                            common::formatDate(input.period.to),
                        {{kClass.x, kClass.width, "Classificação"},
                         {kCount.x, kCount.width, "Entradas", Qt::AlignRight},
                         {kVolume.x, kVolume.width, "Volume(m3)", Qt::AlignRight},
                         {kPaid.x, kPaid.width, "Valor Pago", Qt::AlignRight},
                         {kPerM3.x, kPerM3.width, "Valor/m3", Qt::AlignRight},
                         {kHumidity.x, kHumidity.width, "Umidade", Qt::AlignRight},
                         {kDensity.x, kDensity.width, "Densidade", Qt::AlignRight}});

    // The period's total volume is the base of each class's share: 250 m3 of 1000 gives 25.00 %.
    const double totalVolume = mapValue(totals, "Qtd_m3").toDouble();
    Band detail;
    detail.kind = BandKind::Detail;
    detail.height = kLine;
    detail.items << field(cell(kClass), "des_classe")
                 << field(cell(kCount), "Qtd_entradas", "###,###", kRight)
                 << field(cell(kVolume), "Qtd_m3", "##,##0.00", kRight)
                 << expression(
                        cell(kShare),
                        [totalVolume](const ReportContext& c) {
                            return divide(c.row().number("Qtd_m3") * 100, totalVolume);
                        },
                        "#0.00 %")
                 << field(cell(kPaid), "vlr_total", "##,###,##0.00", kRight)
                 << expression(
                        cell(kPerM3),
                        [](const ReportContext& c) {
                            // Value per m3 of the class: 80000.00 over 1000 m3 gives 80.00.
                            return divide(c.row().number("vlr_total"), c.row().number("Qtd_m3"));
                        },
                        "###,##0.00")
                 << field(cell(kHumidity), "Med_umidade", "#0.00 %", kRight)
                 << field(cell(kDensity), "Med_dens", "##0.00 Kg/m3", kRight);
    report.bands << detail;

    // A null value, such as an SQL average over no rows, prints as empty text rather than 0.00.
    auto fixed = [](Column c, const QVariant& value, const QString& mask) {
        return label(cell(c, 1), value.isNull() ? QString() : formatNumber(value.toDouble(), mask), kRight);
    };
    Band summary;
    summary.kind = BandKind::Summary;
    summary.height = kLine + 2;
    // The rule spans all columns, 0 to 190 mm, and the figures sit 1 mm below the band top. The
    // share column shows a fixed 100.00 %, and value per m3 is total value over total volume.
    summary.items << rule(0.5, 0, kDensity.x + kDensity.width)
                  << fixed(kCount, mapValue(totals, "Qtd_entradas"), "###,###")
                  << fixed(kVolume, mapValue(totals, "Qtd_m3"), "##,##0.00")
                  << label(cell(kShare, 1), "100.00 %", kRight)
                  << fixed(kPaid, mapValue(totals, "Vlr_total"), "##,###,##0.00")
                  << label(cell(kPerM3, 1),
                           formatNumber(divide(mapValue(totals, "Vlr_total").toDouble(), totalVolume),
                                        "###,##0.00"),
                           kRight)
                  << fixed(kHumidity, mapValue(averages, "Med_umidade"), "#0.00 %")
                  << fixed(kDensity, mapValue(averages, "Med_dens"), "##0.00 Kg/m3");
    report.bands << summary;

    const QSqlDatabase db = input.db;
    // The per-class query runs on each call of the factory, at layout, not here. This report is
    // not passed through startedReport.
    report.rows = [db, period] { return queryRows(db, kResumoClassesSql, period); };
    return {std::move(report), {}};
}

} // namespace brasalis::reports
