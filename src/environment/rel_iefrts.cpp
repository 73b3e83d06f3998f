/*
 * Builds the RTS report. buildRelIefRts checks the order option, binds the period and state to a
 * grouped query of EF charcoal entries joined to their invoices, and lays out a landscape page
 * header, one detail line per group and a summary. The query runs only when the engine asks for
 * rows, using the captured database, SQL and parameters. The grand total and the class totals both
 * sum each row's qtd_M3, and the summary prints them by the names they are registered under.
 */
#include "environment/rel_iefrts.h"

#include "data/database.h"

namespace brasalis::environment {

using namespace reports;

namespace {

// Sums the invoice volumes per entry class, authorization and producer place. Only entries with a
// positive volume whose fact is EF count, and an entry with no matching invoice drops out of the
// inner join.
const QString kSql =
    QStringLiteral("SELECT ent_carvao.des_classe, ent_carvao.cod_aut_desmate, ent_carvao.cod_uf_produtor,"
                   " ent_carvao.Nom_munic_produtor, ent_carvao.end_produtor, ent_carvao.end_produtor_bairro,"
                   " SUM(nfe.qtd_M3) AS qtd_M3"
                   " FROM ent_carvao, nfe"
                   " WHERE ent_carvao.qtd_M3 > 0"
                   " AND ent_carvao.dat_entrada BETWEEN :datai AND :dataf"
                   " AND ent_carvao.cod_uf_produtor = :uf"
                   " AND ent_carvao.nro_entrada = nfe.nro_entrada"
                   " AND ent_carvao.Fato = nfe.fato"
                   " AND ent_carvao.fato = 'EF'"
                   " GROUP BY ent_carvao.des_classe, ent_carvao.cod_aut_desmate, ent_carvao.cod_uf_produtor,"
                   " ent_carvao.Nom_munic_produtor, ent_carvao.end_produtor, ent_carvao.end_produtor_bairro");
// Ties broken the same way on every database.
const QString kByAuthorization = QStringLiteral(
    " ORDER BY ent_carvao.cod_aut_desmate, ent_carvao.des_classe, ent_carvao.Nom_munic_produtor,"
    " ent_carvao.end_produtor, ent_carvao.end_produtor_bairro");
// Chosen when the order option starts with "ess". After the class, the same tie-breaking columns
// follow as in the authorization order.
const QString kByClass = QStringLiteral(
    " ORDER BY ent_carvao.des_classe, ent_carvao.cod_aut_desmate, ent_carvao.Nom_munic_produtor,"
    " ent_carvao.end_produtor, ent_carvao.end_produtor_bairro");

constexpr auto kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr auto kCentre = Qt::AlignHCenter | Qt::AlignVCenter;

} // namespace

ReportRun buildRelIefRts(const ReportInput& input) {
    const QString order = input.options.value("ordem").toString().trimmed().toLower();
    // The option is trimmed and lowered first, so "AD" or " Essencia " pass. Empty means the
    // authorization order, and anything else stops the report with the typed value in the message.
    if (!order.isEmpty() && order != "ad" && order != "essencia" && order != "essência")
        throw data::DataError(QString("Ordem inválida: '%1' (use ad ou essencia)").arg(order));
    const QVariantMap company = companyParameters(input.db);

    ReportDefinition r;
    r.name = "TFRel_iefrts_rep";
    r.title = "IEF - RTS";
    r.orientation = QPageLayout::Landscape;
    r.font = QFont("Liberation Sans", 7);
    r.printedAt = input.printedAt;
    r.usesPageCount = true;
    // The dates are whole days: an entry on the last day counts whatever its time.
    const QVariantMap params{
        {"datai", input.period.start()}, {"dataf", input.period.end()}, {"uf", chosenState(input)}};
    // Both accepted spellings of the class order start with "ess", so either picks kByClass; empty
    // and "ad" fall to the authorization order.
    const QString sql = kSql + (order.startsWith("ess") ? kByClass : kByAuthorization);
    const QSqlDatabase db = input.db;
    // The lambda keeps copies of the connection, statement and parameters, so the query can run
    // after this function has returned.
    r.rows = [db, sql, params] { return queryRows(db, sql, params); };

    // Project number, name, P.C., municipality, state, property; area planted and remaining;
    // consumption; latitude, longitude; licence number and expiry; species; P.T.V.
    const QList<QRectF> cols =
        columnsAt(0, 1, {14, 22, 12, 30, 7, 32, 13, 13, 18, 12, 12, 26, 14, 26, 12}, 4);
    // at moves a column rectangle down to a heading row. span joins two columns into one cell 4
    // high at y, reaching from the left edge of the first to the right edge of the second, for the
    // grouped headings.
    const auto at = [](QRectF rect, double y) { return rect.translated(0, y); };
    const auto span = [](QRectF a, QRectF b, double y) { return QRectF(a.x(), y, b.right() - a.x(), 4); };
    const double width = 277;

    QFont titleFont("Liberation Sans", 11);
    titleFont.setBold(true);
    Band header = makeBand(BandKind::PageHeader, 43);
    Item institute = label({0, 0, width, 6}, "Instituto Estadual de Florestas - IEF ", kCentre);
    institute.font = titleFont;
    Item title = label({0, 6, width, 6}, "Relatório Trimestral de Suprimento - RTS", kCentre);
    title.font = titleFont;
    const QString period =
        input.period.from.toString("dd/MM/yyyy") + " a " + input.period.to.toString("dd/MM/yyyy");
    header.items << textExpression(
                        {width - 50, 0, 50, 4},
                        [](const ReportContext& c) {
                            // Prints the page number over the page count, as in "Nº Folha: 2 / 5".
                            return QString("Nº Folha: %1 / %2").arg(c.pageNumber()).arg(c.pageCount());
                        },
                        kRight)
                 << institute << title << label({0, 14, 100, 4}, "Período: " + period)
                 << textExpression({110, 14, 40, 4},
                                   [](const ReportContext& c) {
                                       // Characters 7 to 10 of a dd/MM/yyyy text are the year, so
                                       // this shows the year of printing, not of the period.
                                       return "Ano: " + c.printedAt().toString("dd/MM/yyyy").mid(6, 4);
                                   })
                 << label({0, 18.5, 150, 4}, "Empresa: " + parameter(company, "NOM_EMPRESA"))
                 << label({160, 18.5, 117, 4}, "CNPJ: " + parameter(company, "CIC_EMPRESA"))
                 << label({0, 23, 150, 4}, "REGISTRO DE IEF Nº : " + parameter(company, "Ins_ief"))
                 << label({160, 23, 117, 4}, "Categoria: Consumidor de Carvão") << rule(28, 0, width);
    const QList<Item> headings{
        label(span(cols[0], cols[5], 29), "Dados do Projeto", kCentre),
        label(at(cols[0], 37), "Numero"),
        label(at(cols[1], 37), "Nome"),
        label(at(cols[2], 37), "No.P.C"),
        label(at(cols[3], 37), "Município"),
        label(at(cols[4], 37), "UF"),
        label(at(cols[5], 37), "Imóvel"),
        label(span(cols[6], cols[7], 29), "Área (ha)", kCentre),
        label(at(cols[6], 33), "Ef."),
        label(at(cols[6], 37), "Plantio"),
        label(at(cols[7], 33), "Rema-"),
        label(at(cols[7], 37), "necensc"),
        label(at(cols[8], 29), "Vol(mde)", kRight),
        label(at(cols[8], 33), "Cons", kRight),
        label(at(cols[8], 37), "Consumo", kRight),
        label(span(cols[9], cols[10], 29), "Georefe-", kCentre),
        label(span(cols[9], cols[10], 33), "rência", kCentre),
        label(at(cols[9], 37), "Lat.", kCentre),
        label(at(cols[10], 37), "Longe", kCentre),
        label(span(cols[11], cols[12], 29), "Licença", kCentre),
        label(at(cols[11], 37), "Número"),
        label(at(cols[12], 37), "Venc."),
        label(at(cols[13], 29), "Essência"),
        label(at(cols[13], 37), "N.P.PM"),
        label(at(cols[14], 29), "Projeto"),
        label(at(cols[14], 37), "P.T.V"),
    };
    for (const Item& item : headings)
        header.items << bold(item);
    header.items << rule(42, 0, width);
    r.bands << header;

    // One accessor is shared by the grand total and the class totals, so both add the same qtd_M3
    // figure per line.
    const auto m3 = [](const ReportContext& c) { return c.row().number("qtd_M3"); };
    r.totals << makeTotal("total", m3);
    // Class names are grouped, so a row whose class is EUCALIPTO, for instance, adds into the same
    // group as PLANTADO.
    addClassTotals(r, {{"NATIVO"}, {"PLANTADO", "PLANTADA", "EUCALIPTO", "EUCALIPTOS"}, {"MANEJO"}, false},
                   "des_classe", m3);

    // Sixteen lines a page, with room for the summary under the last page's lines, so the count of
    // pages is the count of rows over sixteen.
    r.linesPerPage = 16;
    const double summaryHeight = 34;
    // The body height less the summary is shared among sixteen and a half lines, so the sixteen
    // lines leave half a line of height spare.
    const double line = (bodyHeight(r) - summaryHeight) / 16.5;
    const auto cell = [line](QRectF rect) { return QRectF(rect.x(), 0, rect.width(), line); };
    Band detail = makeBand(BandKind::Detail, line);
    // Only municipality, state, property, volume, authorization and class are filled; the other
    // columns keep their headings over blank cells.
    detail.items << field(cell(cols[3]), "Nom_munic_produtor") << field(cell(cols[4]), "cod_uf_produtor")
                 << field(cell(cols[5]), "end_produtor")
                 << field(cell(cols[8]), "qtd_M3", "#####0.00", kRight)
                 << field(cell(cols[11]), "cod_aut_desmate") << field(cell(cols[13]), "des_classe");
    r.bands << detail;

    Band summary = makeBand(BandKind::Summary, summaryHeight);
    summary.items << rule(1, 0, width) << bold(label({cols[5].x(), 2, 30, 4}, "TOTAL:"))
                  << totalField({cols[8].x() - 12, 2, cols[8].width() + 12, 4}, "total", "###,##0.00")
                  << bold(label({0, 8, 60, 4}, "Totais por Essência->")) << label({0, 13, 16, 4}, "Nativa :")
                  << classTotalField({16, 13, 24, 4}, "nativa") << label({0, 17.5, 16, 4}, "Plantada:")
                  << classTotalField({16, 17.5, 24, 4}, "plantada") << label({0, 22, 16, 4}, "Manejada:")
                  << classTotalField({16, 22, 24, 4}, "manejada")
                  << label({150, 26, 110, 4}, "____________________________________________________________",
                           kCentre);
    r.bands << summary;

    // Passes the message used when the selection returns no entry.
    return startedReport(std::move(r), QStringLiteral("Não existe entrada para esta selecão"));
}

} // namespace brasalis::environment
