/*
 * Builds the social-security contributors listing. Each entry invoice of the period gets one
 * detail line with its withheld INSS and the producer's nature, and a summary prints three totals.
 * isIndividual decides both the nature text and the conditions of the totals. The period
 * parameters and the title text come from the rel_munic helpers.
 */
#include "reports/rel_inss.h"

#include "common/funcoes.h"
#include "reports/rel_munic.h"

namespace brasalis::reports {

namespace {

// The parameters are named :p1 and :p2 to match periodParams.
const QString kSql = QStringLiteral(
    "SELECT nom_produtor, nro_nfe, vlr_inss, cic_produtor, nfe.qtd_m3, nfe.vlr_m3, tipo_pess_produtor"
    " FROM nfe, ent_carvao"
    " WHERE dat_nfe BETWEEN :p1 AND :p2"
    " AND ent_carvao.nro_entrada = nfe.nro_entrada"
    " AND ent_carvao.fato = nfe.fato"
    " AND ent_carvao.fato = 'EF'"
    " ORDER BY nro_nfe");

// Only type "F" is an individual; every other value, empty included, counts as a company.
bool isIndividual(const ReportContext& c) {
    return c.row().text("tipo_pess_produtor") == "F";
}

// A complementary invoice has no volume: its value per m3 is the whole amount.
double base(const ReportContext& c) {
    const double volume = c.row().number("qtd_m3");
    const double price = c.row().number("vlr_m3");
    // Example: 12 m3 at 50 gives 600, while a line with volume 0 and vlr_m3 120 gives 120.
    return volume == 0 ? price : volume * price;
}

} // namespace

ReportRun buildRelInssReport(const ReportInput& input) {
    const QVariantMap params = periodParams(input.period);

    ReportDefinition report;
    report.name = "TFRel_inss_rep";
    report.title = "Relação dos Contribuintes da Seguridade Social";
    report.printedAt = input.printedAt;
    report.params.insert("companyName", input.companyName);
    const QSqlDatabase db = input.db;
    report.rows = [db, params] { return queryRows(db, kSql, params); };

    addCommonPageHeader(report,
                        "Relação de Contribuintes da Seguridade Social de " + periodText(input.period),
                        {{0, 20, "Nro NFE"},
                         {22, 90, "Fornecedor"},
                         {115, 25, "Valor ", Qt::AlignRight},
                         {145, 45, "Natureza"}});

    const auto inss = [](const ReportContext& c) { return c.row().number("vlr_inss"); };
    // individuals and companies split every row by isIndividual, so together they equal the INSS
    // of all lines. base adds only the individuals' rows. The empty third argument gives each
    // total no group, so it runs over the whole report.
    report.totals = {
        makeTotal("individuals", inss, {}, isIndividual),
        makeTotal("companies", inss, {}, [](const ReportContext& c) { return !isIndividual(c); }),
        makeTotal("base", base, {}, isIndividual)};

    constexpr auto kRight = Qt::AlignRight | Qt::AlignVCenter;
    report.bands.append(makeBand(BandKind::Detail, 5,
                                 {field({0, 0, 20, 5}, "nro_nfe"), field({22, 0, 90, 5}, "nom_produtor"),
                                  field({115, 0, 25, 5}, "vlr_inss", "0.00", kRight),
                                  textExpression({145, 0, 45, 5}, [](const ReportContext& c) {
                                      return isIndividual(c) ? QStringLiteral("Pessoa Fisica")
                                                             : QStringLiteral("Pessoa Jurídica");
                                  })}));

    Band summary = makeBand(BandKind::Summary, 27, {rule(0.5, 0, 190), label({0, 2, 40, 5}, "Totais")});
    const QList<std::pair<QString, QString>> lines = {
        {"Pessoa Fisica:", "individuals"}, {"Pessoa Jurídica:", "companies"}, {"Base Cálculo", "base"}};
    for (int i = 0; i < lines.size(); ++i) {
        // The summary lines sit at 8, 14 and 20 and are 5 high each, so the last one ends at 25,
        // inside the 27-high band.
        const double y = 8 + 6 * i;
        summary.items.append(label({22, y, 40, 5}, lines[i].first));
        summary.items.append(textExpression(
            {65, y, 35, 5},
            [total = lines[i].second](const ReportContext& c) {
                return common::FormataAlinhado("###,###,##0.00", c.total(total));
            },
            kRight));
    }
    report.bands.append(summary);
    return startedReport(std::move(report), QStringLiteral("Não existe entrada para esta selecão"));
}

} // namespace brasalis::reports
