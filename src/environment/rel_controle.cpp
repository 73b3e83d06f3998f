/*
 * Builds the Goiás consumption-control form as a landscape report. One query joins charcoal
 * entries with their invoices. The page header repeats the state's and company's heading fields
 * and the column titles, and each detail line prints one invoice row. The page footer carries the
 * running volume totals and the signature block. The detail line height is derived last, from the
 * page space left between header and footer, so that thirty lines fill a page.
 */
#include "environment/rel_controle.h"

#include "data/tdm.h"

namespace brasalis::environment {

using namespace reports;

namespace {

// Base query: charcoal entries of fact 'EF' joined to their invoices on entry number and fact,
// limited to invoice dates from :p1 to :p2; the state filter and closing clause are appended after
// it.
const QString kSelect = QStringLiteral(
    "SELECT ent_carvao.Nom_munic_produtor, ent_carvao.Cod_uf_produtor, ent_carvao.des_classe,"
    " ent_carvao.nro_nf_avulsa, ent_carvao.dat_nf_avulsa, ent_carvao.cod_aut_desmate,"
    " ent_carvao.qtd_m3_avulsa, nfe.nro_nfe, nfe.dat_nfe, ent_carvao.qtd_m3, nfe.nro_guia, nfe.nro_selo"
    " FROM ent_carvao, nfe"
    " WHERE ent_carvao.nro_entrada = nfe.nro_entrada"
    " AND ent_carvao.Fato = nfe.fato"
    " AND ent_carvao.fato = 'EF'"
    " AND nfe.dat_nfe BETWEEN :p1 AND :p2");
// Appended only when a state was given, together with the p3 parameter; without it the query has
// no :p3 and covers every state.
const QString kOneState = QStringLiteral(" AND ent_carvao.Cod_uf_produtor = :p3");
// Must come last since it ends with ORDER BY; rows with no positive invoice volume are dropped and
// the rest come by guide, then invoice number.
const QString kRest = QStringLiteral(" AND nfe.qtd_m3 > 0 ORDER BY nfe.nro_guia, nfe.nro_nfe");

constexpr auto kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr auto kCentre = Qt::AlignHCenter | Qt::AlignVCenter;

} // namespace

ReportRun buildRelControle(const ReportInput& input) {
    // Read before the rows are set up: the heading fields are built from it, and nothing may run
    // on the connection once rows start.
    const QVariantMap company = companyParameters(input.db);
    // The raw option, not chosenState(): an empty value here means every state.
    const QString uf = input.options.value("uf").toString().trimmed();

    ReportDefinition r;
    r.name = "TFRel_controle_rep";
    r.title = "Controle de Consumo e Uilização de Produtos e Subprodutos Florestais";
    r.orientation = QPageLayout::Landscape;
    r.font.setPointSizeF(6.5);
    r.printedAt = input.printedAt;
    // The heading prints "Folhas Nº n DE total", which needs the total page count.
    r.usesPageCount = true;
    QVariantMap params{{"p1", input.period.start()}, {"p2", input.period.end()}};
    QString sql = kSelect;
    if (!uf.isEmpty()) {
        sql += kOneState;
        params.insert("p3", uf);
    }
    sql += kRest;
    const QSqlDatabase db = input.db;
    // The lambda holds its own copies of the connection, text and parameters, so the query can run
    // when the report asks for rows, after this function has returned.
    r.rows = [db, sql, params] { return queryRows(db, sql, params); };

    // Guide, seal, seal type, authorization, municipality, species, volume; producer's invoice number,
    // date and series; entry invoice number and date; volume received.
    const QList<QRectF> cols = columnsAt(0, 2, {18, 20, 10, 26, 34, 28, 16, 16, 16, 10, 16, 16, 18}, 3.5);
    // The column rects sit at y 0; at() moves one down to a heading row. With gap 2 the thirteen
    // columns start at x 0, 20, 42, 54, 82, 118, 148, 166, 184, 202, 214, 232 and 250, the last
    // ending at 268.
    const auto at = [](QRectF rect, double y) { return rect.translated(0, y); };
    // A title over several columns, from the first one's left edge to the last one's right edge:
    // span(cols[7], cols[9], y) runs from x 166 to 212, width 46.
    const auto span = [](QRectF a, QRectF b, double y) { return QRectF(a.x(), y, b.right() - a.x(), 3.5); };
    const double width = 277;

    QFont titleFont("Liberation Sans", 9);
    titleFont.setBold(true);
    // 59 mm tall: the heading fields end with a rule at 46.5, the two-row column titles sit at
    // 47.5 and 51, and a rule closes them at 55.
    Band header = makeBand(BandKind::PageHeader, 59);
    Item title =
        label({0, 0, width, 5},
              "RELATÓRIO DE CONTROLE DO CONSUMO E UTILIZAÇÃO DE PRODUTOS E SUBPRODUTOS FLORESTAIS", kCentre);
    title.font = titleFont;
    header.items
        << title << bold(label({0, 5.5, 180, 3.5}, "GOVERNO DE GOIÁS"))
        << textExpression(
               {200, 5.5, 77, 3.5},
               [](const ReportContext& c) {
                   return QString("01 - Folhas  Nº %1  DE %2").arg(c.pageNumber()).arg(c.pageCount());
               },
               kRight)
        << label({0, 9.5, 180, 3.5}, "SECRETARIA DE ESTADO DE MEIO AMBIENTE E DOS RECURSOS HIDRICOS")
        << label({0, 13.5, 180, 3.5}, "Lei nº 12.296/95 e Decreto nº 4.493/95")
        << bold(label({0, 17.5, 180, 3.5}, "FUNDAÇÃO ESTADUAL DO MEIO AMBIENTE DE GOIÁS"))
        << label({0, 21.5, 200, 3.5}, input.settings.enderecoFemago.trimmed()) << rule(25.5, 0, width)
        << label({0, 26.5, 180, 3.5}, "02 - NOME/RAZÃO SOCIAL: " + parameter(company, "NOM_EMPRESA"))
        << label({185, 26.5, 92, 3.5}, "CATEGORIA: SIDERURGIA")
        << label({0, 30.5, 90, 3.5}, "03 - CPF/CNPJ: " + parameter(company, "CIC_EMPRESA"))
        << label({92, 30.5, 106, 3.5}, "04 - ENDEREÇO: " + parameter(company, "END_EMPRESA_RUA"))
        << label({200, 30.5, 77, 3.5},
                 "05 - SETOR/BAIRRO/DISTRITO: " + parameter(company, "END_EMPRESA_BAIRRO"))
        << label({0, 34.5, 90, 3.5}, "06 - MUNICÍPIO: " + parameter(company, "END_EMPRESA_nom_MUNIC"))
        << label({92, 34.5, 38, 3.5}, "07 - UF: " + parameter(company, "END_EMPRESA_UF"))
        << label({132, 34.5, 50, 3.5}, "08 - CEP: " + parameter(company, "END_CEP"))
        << label({185, 34.5, 92, 3.5},
                 "09 - Nº REG. FEMAGO: " + input.options.value("registro-femago").toString().trimmed())
        << label({0, 38.5, 110, 3.5}, "10 - PRODUTOS/SUBPRODUTO AUTORIZADO: CARVÃO VEGETAL")
        << label({112, 38.5, 70, 3.5}, "11 - VOLUME AUTORIZADO:")
        << label({185, 38.5, 92, 3.5}, "12 - UNIDADE MEDIDA: MDC")
        << label({0, 42.5, 90, 3.5}, "13 - CODIGO PRODUTO/SUBPRODUTO:")
        << label({92, 42.5, 68, 3.5}, "14 - DATA EMISSÃO GFs:")
        << label({162, 42.5, 58, 3.5}, "15 - PRAZO UTILIZAÇÃO:          DIAS")
        << label({222, 42.5, 55, 3.5}, "16 - DATA DEVOLUÇÃO:") << rule(46.5, 0, width);
    const QList<Item> headings{
        label(at(cols[0], 47.5), "17 - NÚMERO DA"),
        label(at(cols[0], 51), "GUIA"),
        label(at(cols[1], 47.5), "18 - NÚMERO DO"),
        label(at(cols[1], 51), "SELO FLORESTAL"),
        label(at(cols[2], 47.5), "19 - TIPO"),
        label(at(cols[2], 51), "DO SF"),
        label(at(cols[3], 47.5), "20 - Nº/ANO"),
        label(at(cols[4], 47.5), "21 - MUNICÍPIO"),
        label(at(cols[4], 51), "EXPLORAÇÃO"),
        label(at(cols[5], 47.5), "22 - ESSENCIA"),
        label(at(cols[5], 51), "FLORESTAL"),
        label(at(cols[6], 47.5), "23 - VOLUME", kRight),
        label(span(cols[7], cols[9], 47.5), "24 - NOTA FISLCA PRODUTOS/FORNECEDOR", kCentre),
        label(at(cols[7], 51), "Nº"),
        label(at(cols[8], 51), "DATA"),
        label(at(cols[9], 51), "SÉRIE"),
        label(span(cols[10], cols[11], 47.5), "25 - NOTA FISCAL ENTRADA", kCentre),
        label(at(cols[10], 51), "Nº"),
        label(at(cols[11], 51), "DATA"),
        label(at(cols[12], 47.5), "26 - VOLUME ", kRight),
        label(at(cols[12], 51), "RECEBIDO", kRight)};
    for (const Item& item : headings)
        header.items << bold(item);
    header.items << rule(55, 0, width);
    r.bands << header;

    // No group is named, so these totals run over the whole report, and each page's footer prints
    // them as they stand after that page's lines.
    r.totals << makeTotal("avulsa", [](const ReportContext& c) { return c.row().number("qtd_m3_avulsa"); })
             << makeTotal("recebido", [](const ReportContext& c) { return c.row().number("qtd_m3"); })
             << makeTotal("diferenca", [](const ReportContext& c) {
                    // Received minus transported per row: a row of 10.00 transported and 9.50
                    // received adds -0.50.
                    return c.row().number("qtd_m3") - c.row().number("qtd_m3_avulsa");
                });

    // 28 mm: totals at 1, the difference at 5.5, the declaration at 11, the signature fields at 17
    // and their underlines at 25.
    Band footer = makeBand(BandKind::PageFooter, 28);
    footer.items << rule(0.5, 0, width) << bold(label({0, 1, 60, 3.5}, "OBSERVAÇÕES:"))
                 << totalField(at(cols[6], 1), "avulsa", "0.00")
                 << bold(label(span(cols[7], cols[11], 1),
                               "<<<<<<<<<<<<<<<<<<<<   TOTAIS   >>>>>>>>>>>>>>>>>>>>", kCentre))
                 << totalField(at(cols[12], 1), "recebido", "0.00")
                 << bold(label(span(cols[7], cols[11], 5.5),
                               "27 - DIFERENÇA ENTRE TOTAL TRANSPORTADO E RECEBIDO", kRight))
                 << totalField(at(cols[12], 5.5), "diferenca", "0.00")
                 << bold(
                        label({0, 11, width, 3.5},
                              "DECLARO QUE ASSUMO INTEIRA RESPONSABILIDADE PELAS INFORMAÇÕES ACIMA PRESTADAS",
                              kCentre))
                 << label({0, 17, 60, 3.5}, "28 - LOCAL:")
                 << label({65, 17, 85, 3.5}, "29 - NOME/RAZAO SOCIAL:")
                 << label({155, 17, 75, 3.5}, "30 - ASSINATURA:") << label({235, 17, 42, 3.5}, "31 - DATA:")
                 << rule(25, 0, 60) << rule(25, 65, 150) << rule(25, 155, 230) << rule(25, 235, width);
    // The footer has to be in r.bands before lineHeightFor, since bodyHeight subtracts only bands
    // already declared; added later, the lines would be too tall for thirty to fit above it.
    r.bands << footer;

    // Thirty lines a page.
    const double line = lineHeightFor(r, 30);
    const auto cell = [line](QRectF rect) { return QRectF(rect.x(), 0, rect.width(), line); };
    // Dates go through dateText, so a null date prints as an empty cell.
    const auto date = [cell](QRectF rect, const QString& column) {
        return textExpression(cell(rect),
                              [column](const ReportContext& c) { return dateText(c.row().value(column)); });
    };
    // The seal type and the producer invoice's series are printed as the fixed texts "3" and "1"
    // on every line.
    r.bands << makeBand(BandKind::Detail, line,
                        {field(cell(cols[0]), "nro_guia"), field(cell(cols[1]), "nro_selo"),
                         label(cell(cols[2]), "3"), field(cell(cols[3]), "cod_aut_desmate"),
                         field(cell(cols[4]), "Nom_munic_produtor"), field(cell(cols[5]), "des_classe"),
                         field(cell(cols[6]), "qtd_m3_avulsa", "0.00", kRight),
                         field(cell(cols[7]), "nro_nf_avulsa"), date(cols[8], "dat_nf_avulsa"),
                         label(cell(cols[9]), "1"), field(cell(cols[10]), "nro_nfe"),
                         date(cols[11], "dat_nfe"), field(cell(cols[12]), "qtd_m3", "0.00", kRight)});
    return startedReport(std::move(r), QStringLiteral("Não existe entrada para esta selecão"));
}

} // namespace brasalis::environment
