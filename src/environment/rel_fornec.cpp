/*
 * Builds the landscape supplier report from one SQL query that already sums the entry volume per
 * class, authorization and producer. The query is put together from three fragments, with the
 * state condition inserted only when a state is chosen. Rows arrive ordered by state, which
 * matches the key of the single "uf" group, whose header band prints the state name. The row
 * query, the group, the bands and one volume total go into a ReportDefinition that startedReport
 * runs.
 */
#include "environment/rel_fornec.h"

#include "data/tdm.h"

namespace brasalis::environment {

using namespace reports;

namespace {

// The query is split so the optional state condition can sit inside the WHERE clause. kRest begins
// with AND, so the text joins up whether or not kOneState is in between. The volume shown is
// SUM(ent_carvao.qtd_m3); nfe.qtd_m3 is only used to drop invoices with no volume.
const QString kSelect = QStringLiteral(
    "SELECT SUM(ent_carvao.qtd_m3) AS qtd_m3, ent_carvao.des_classe, ent_carvao.cod_aut_desmate,"
    " ent_carvao.CIC_PRODUTOR, ent_carvao.Nom_produtor, ent_carvao.End_produtor,"
    " ent_carvao.Nom_munic_produtor, ent_carvao.Cod_uf_produtor, uf.nom_uf"
    " FROM ent_carvao, nfe, uf"
    " WHERE nfe.dat_nfe BETWEEN :p1 AND :p2");
// Added only when the "uf" option is non-empty, so when every state is chosen, :p3 is in neither
// the SQL nor the parameters.
const QString kOneState = QStringLiteral(" AND ent_carvao.cod_uf_produtor = :p3");
// GROUP BY lists every column that is not aggregated. ORDER BY starts with Cod_uf_produtor so each
// state's rows stay together for the state group. ESCAPE '\\' lets the class pattern escape LIKE
// wildcards with a backslash.
const QString kRest = QStringLiteral(
    " AND ent_carvao.nro_entrada = nfe.nro_entrada"
    " AND ent_carvao.Cod_uf_produtor = uf.cod_uf"
    " AND UPPER(ent_carvao.des_classe) LIKE :p4 ESCAPE '\\'"
    " AND nfe.qtd_m3 > 0"
    " AND ent_carvao.Fato = nfe.fato"
    " AND ent_carvao.fato = 'EF'"
    " GROUP BY ent_carvao.des_classe, ent_carvao.cod_aut_desmate, ent_carvao.CIC_PRODUTOR,"
    " ent_carvao.Nom_produtor, ent_carvao.End_produtor, ent_carvao.Nom_munic_produtor,"
    " ent_carvao.Cod_uf_produtor, uf.nom_uf"
    " ORDER BY ent_carvao.Cod_uf_produtor, ent_carvao.Nom_produtor, ent_carvao.Nom_munic_produtor,"
    " ent_carvao.cod_aut_desmate, ent_carvao.des_classe, ent_carvao.CIC_PRODUTOR, ent_carvao.End_produtor");

constexpr auto kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr auto kCentre = Qt::AlignHCenter | Qt::AlignVCenter;
// One name ties the state Group and its GroupHeader band together.
const QString kState = QStringLiteral("uf");

} // namespace

ReportRun buildRelFornec(const ReportInput& input) {
    const QVariantMap company = companyParameters(input.db);
    // Trimmed, so an option made only of spaces also selects every state.
    const QString uf = input.options.value("uf").toString().trimmed();

    ReportDefinition r;
    r.name = "TFRel_fornec_rep";
    r.title = "Fornecedores de Carvão Vegetal";
    r.orientation = QPageLayout::Landscape;
    r.font.setPointSizeF(7.5);
    r.printedAt = input.printedAt;
    // Only p1, p2 and p4 are always bound; p3 is added below together with kOneState.
    QVariantMap params{{"p1", input.period.start()},
                       {"p2", input.period.end()},
                       {"p4", classInitialPattern(input.options.value("classe").toString())}};
    QString sql = kSelect;
    if (!uf.isEmpty()) {
        sql += kOneState;
        params.insert("p3", uf);
    }
    sql += kRest;
    const QSqlDatabase db = input.db;
    // The lambda keeps its own copies of db, sql and params, so the query runs when the engine
    // asks for rows, not while the definition is built.
    r.rows = [db, sql, params] { return queryRows(db, sql, params); };
    r.groups << Group{kState, [](const Row& row) { return row.value("Cod_uf_produtor"); }, true, true};

    // Supplier, taxpayer number, address, municipality, authorization, species, volume received.
    const QList<QRectF> cols = columnsAt(0, 2, {62, 26, 62, 40, 30, 30, 15}, 4.5);
    // Moves a column's rectangle down to a heading row, for example y 31 for the first line of a
    // two-line heading and y 35 for the second.
    const auto at = [](QRectF rect, double y) { return rect.translated(0, y); };
    const double width = 277;

    QFont big("Liberation Sans", 12);
    big.setBold(true);
    Band header = makeBand(BandKind::PageHeader, 45);
    Item title = label({0, 0, width, 7}, "FORNECEDORES DE CARVÃO VEGETAL", kCentre);
    title.font = big;
    header.items << title << pageNumber({width - 30, 0, 30, 5}, "PAG: ")
                 << label({0, 9, 180, 4.5}, "Empresa/Pessoa Física: " + parameter(company, "NOM_EMPRESA"))
                 << label({185, 9, 92, 4.5}, "Registro no IBAMA  No.: " + parameter(company, "Ins_ibama"))
                 << label({0, 14, 180, 4.5}, "Endereço: " + parameter(company, "END_EMPRESA_RUA"))
                 << label({185, 14, 92, 4.5}, "UF: " + parameter(company, "END_EMPRESA_UF"))
                 << label({0, 19, 180, 4.5}, "Categoria: Siderúrgica")
                 << label({185, 19, 92, 4.5}, "CGC/CPF: " + parameter(company, "CIC_EMPRESA"))
                 << label({0, 24, 180, 4.5}, "Período: " + input.period.from.toString("dd/MM/yyyy") + " a " +
                                                 input.period.to.toString("dd/MM/yyyy"))
                 << rule(30, 0, width);
    // Single-line headings sit on the lower row at 35, so they line up with the second line of the
    // two-line headings, which start at 31.
    const QList<Item> headings{label(at(cols[0], 35), "Fornecedor"),
                               label(at(cols[1], 35), "CPF / CNPJ"),
                               label(at(cols[2], 35), "Endereço"),
                               label(at(cols[3], 35), "Município"),
                               label(at(cols[4], 31), "Nº"),
                               label(at(cols[4], 35), "Autorização"),
                               label(at(cols[5], 31), "Nome da"),
                               label(at(cols[5], 35), "Espécie"),
                               label(at(cols[6], 31), "Volume ", kRight),
                               label(at(cols[6], 35), "Recebido", kRight)};
    for (const Item& item : headings)
        header.items << bold(item);
    header.items << rule(40.5, 0, width);
    r.bands << header;

    // The band is keyed to kState, so it prints the state's name from nom_uf where the state group
    // begins.
    Band stateHeader = makeBand(BandKind::GroupHeader, 7, {}, kState);
    stateHeader.items << bold(field({0, 1, 150, 5}, "nom_uf"));
    r.bands << stateHeader;

    // The "qtd" total adds each row's summed qtd_m3 and is given no group argument; the Summary
    // band below prints it.
    r.totals << makeTotal("qtd", [](const ReportContext& c) { return c.row().number("qtd_m3"); });
    // Each cell keeps its column's x and width and sits at the top of a detail band as high as the
    // cell, 4.5.
    const auto cell = [](QRectF rect) { return QRectF(rect.x(), 0, rect.width(), 4.5); };
    r.bands << makeBand(BandKind::Detail, 4.5,
                        {field(cell(cols[0]), "Nom_produtor"), field(cell(cols[1]), "CIC_PRODUTOR"),
                         field(cell(cols[2]), "End_produtor"), field(cell(cols[3]), "Nom_munic_produtor"),
                         field(cell(cols[4]), "cod_aut_desmate"), field(cell(cols[5]), "des_classe"),
                         field(cell(cols[6]), "qtd_m3", "0.00", kRight)});
    // The total field starts 15 units left of the volume column and is 15 units wider, so its
    // right edge matches the column while leaving room for a larger sum.
    r.bands << makeBand(BandKind::Summary, 8,
                        {rule(0.5, 0, width),
                         bold(label({cols[4].x(), 2, 60, 5}, " Total   Volume Recebido:")),
                         totalField({cols[6].x() - 15, 2, cols[6].width() + 15, 5}, "qtd", "0.00")});
    // The message is what startedReport receives for the case where the query returns no row.
    return startedReport(std::move(r), QStringLiteral("Não existe entrada para esta selecão"));
}

} // namespace brasalis::environment
