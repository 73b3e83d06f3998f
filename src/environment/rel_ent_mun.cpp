/*
 * Builds the two species-entry reports from one routine: the period's entries summed per class,
 * grouped either by state and municipality or by supplier. The choice sets the query, the group
 * key, the name columns and the summary's height. Both share the totals, detail values, group
 * footer and grand total. A group's name columns print only on its first line, decided by a
 * per-group line count.
 */
#include "environment/rel_ent_mun.h"

#include "environment/rel_desm.h"

namespace brasalis::environment {

using namespace reports;

namespace {

// Sums per state, municipality and class of 'EF' entries with invoice dates from :p1 to :p2,
// ordered so each municipality's classes come together.
const QString kByMunicipality = QStringLiteral(
    "SELECT ent_carvao.cod_uf_produtor, ent_carvao.nom_munic_produtor, SUM(nfe.qtd_m3) AS qtd_m3,"
    " SUM(nfe.vlr_total) AS vlr_total, ent_carvao.des_classe"
    " FROM ent_carvao, nfe"
    " WHERE nfe.dat_nfe BETWEEN :p1 AND :p2"
    " AND ent_carvao.Fato = nfe.fato"
    " AND ent_carvao.fato = 'EF'"
    " AND ent_carvao.nro_entrada = nfe.nro_entrada"
    " GROUP BY ent_carvao.cod_uf_produtor, ent_carvao.nom_munic_produtor, ent_carvao.des_classe"
    " ORDER BY ent_carvao.cod_uf_produtor, ent_carvao.nom_munic_produtor, ent_carvao.des_classe");
// The same sums per supplier CIC, name and class, ordered by name first so the rows of one name
// are adjacent for the name-keyed group.
const QString kBySupplier =
    QStringLiteral("SELECT ent_carvao.cic_produtor, ent_carvao.nom_produtor, SUM(nfe.qtd_m3) AS qtd_m3,"
                   " SUM(nfe.vlr_total) AS vlr_total, ent_carvao.des_classe"
                   " FROM ent_carvao, nfe"
                   " WHERE nfe.dat_nfe BETWEEN :p1 AND :p2"
                   " AND ent_carvao.Fato = nfe.fato"
                   " AND ent_carvao.fato = 'EF'"
                   " AND ent_carvao.nro_entrada = nfe.nro_entrada"
                   " GROUP BY ent_carvao.cic_produtor, ent_carvao.nom_produtor, ent_carvao.des_classe"
                   " ORDER BY ent_carvao.nom_produtor, ent_carvao.cic_produtor, ent_carvao.des_classe");

constexpr auto kRight = Qt::AlignRight | Qt::AlignVCenter;
// The name shared by the group and by the totals that reset with it.
const QString kGroup = QStringLiteral("grupo");

enum class Species { ByMunicipality, BySupplier };

// Neither query takes a state, so both kinds cover every state.
ReportRun buildSpecies(const ReportInput& input, Species kind) {
    const bool byMunicipality = kind == Species::ByMunicipality;
    ReportDefinition r;
    r.name = byMunicipality ? "TFRel_ent_mun_rep" : "TFRel_ent_for_rep";
    r.title = byMunicipality ? "Entradas de Essências por Município"
                             : "Relação das Entradas  de Essencias por Fornecedores";
    r.printedAt = input.printedAt;
    r.params.insert("companyName", input.companyName);
    const QVariantMap params{{"p1", input.period.start()}, {"p2", input.period.end()}};
    const QString sql = byMunicipality ? kByMunicipality : kBySupplier;
    const QSqlDatabase db = input.db;
    r.rows = [db, sql, params] { return queryRows(db, sql, params); };
    // The supplier key is the name alone, matching the query's leading sort column.
    r.groups << Group{
        kGroup,
        byMunicipality
            ? std::function<QVariant(const Row&)>([](const Row& row) {
                  // The unit separator keeps apart pairs that would otherwise join to the same
                  // text, such as "A" with "BC" and "AB" with "C".
                  return QVariant(row.text("cod_uf_produtor") + '\x1f' + row.text("nom_munic_produtor"));
              })
            : std::function<QVariant(const Row&)>([](const Row& row) { return row.value("nom_produtor"); }),
        false, false};

    const QString title = (byMunicipality ? "Entradas de Essências por Município no Período de "
                                          : "Entradas de Essências por Fornecedor no Período de ") +
                          supplyPeriodText(input.period);
    addCommonPageHeader(
        r, title,
        {{0, 90, byMunicipality ? "UF/Município" : "CGC                             -  Nome do Produtor"},
         {92, 38, "Classe"},
         {130, 25, "Volume(m3)", Qt::AlignRight},
         {157, 33, "Valor", Qt::AlignRight}});

    const auto qtd = [](const ReportContext& c) { return c.row().number("qtd_m3"); };
    const auto vlr = [](const ReportContext& c) { return c.row().number("vlr_total"); };
    // linhas adds one per row and, like grupoQtd and grupoVlr, is tied to the group; qtd and vlr
    // name no group and run over the whole report.
    r.totals << makeTotal(
                    "linhas", [](const ReportContext&) { return 1.0; }, kGroup)
             << makeTotal("grupoQtd", qtd, kGroup) << makeTotal("grupoVlr", vlr, kGroup)
             << makeTotal("qtd", qtd) << makeTotal("vlr", vlr);

    // The group's names on its first line only.
    const auto firstOfGroup = [](const ReportContext& c) { return c.totalCount("linhas") == 1; };
    Band detail = makeBand(BandKind::Detail, 5);
    if (byMunicipality) {
        Item place = textExpression({0, 0, 90, 5}, [](const ReportContext& c) {
            return c.row().text("cod_uf_produtor") + "/" + c.row().text("nom_munic_produtor");
        });
        // Only a group's first line has linhas at 1, so later lines of the same municipality leave
        // the column blank.
        place.printWhen = firstOfGroup;
        detail.items << place;
    } else {
        // The CIC and the name are separate fields here, both hidden after the group's first line.
        Item cic = field({0, 0, 28, 5}, "cic_produtor");
        Item name = field({30, 0, 60, 5}, "nom_produtor");
        cic.printWhen = firstOfGroup;
        name.printWhen = firstOfGroup;
        detail.items << cic << name;
    }
    detail.items << field({92, 0, 38, 5}, "des_classe") << field({130, 0, 25, 5}, "qtd_m3", "0.00", kRight)
                 << field({157, 0, 33, 5}, "vlr_total", "0.00", kRight);
    r.bands << detail;
    // Subtotals share the detail columns' right edges: the volume field spans 115 to 155 and the
    // value field 157 to 190.
    r.bands << makeBand(BandKind::GroupFooter, 6,
                        {rule(0.5, 130, 190), totalField({115, 1, 40, 5}, "grupoQtd", "###,###,##0.00"),
                         totalField({157, 1, 33, 5}, "grupoVlr", "###,##0.00")},
                        kGroup);

    // Only the municipality report changes this 8 mm height.
    Band summary = makeBand(BandKind::Summary, 8);
    if (byMunicipality) {
        // As tall as a page's body: it never fits under printed lines, so it always starts a new page.
        summary.height = bodyHeight(r);
    }
    summary.items << rule(0.5, 0, 190)
                  << label({0, 2, 100, 5}, "Total Geral .................................:")
                  << totalField({105, 2, 50, 5}, "qtd", "###,###,##0.00")
                  << totalField({157, 2, 33, 5}, "vlr", "###,###,##0.00");
    r.bands << summary;
    return startedReport(std::move(r), QStringLiteral("Não exite entradas para o período"));
}

} // namespace

ReportRun buildRelEntMun(const ReportInput& input) {
    return buildSpecies(input, Species::ByMunicipality);
}

ReportRun buildRelEntFor(const ReportInput& input) {
    return buildSpecies(input, Species::BySupplier);
}

} // namespace brasalis::environment
