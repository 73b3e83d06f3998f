/*
 * Lays out the IEF acquisition form, with buildIefForm turning any IefForm into the shared
 * landscape page and buildRelIef filling one for the by-invoice or by-guide form. The IefForm
 * supplies the query, its parameters, the lines per page and the class lists. It may also supply a
 * status callback, which adds a "Situação" column and shifts the widths. Its counted callback is
 * passed to addClassTotals. Three report-wide totals and the class totals are printed in a page
 * footer, and the detail line height is derived last, from the finished definition.
 */
#include "environment/rel_ief.h"

#include "data/database.h"
#include "data/tdm.h"

namespace brasalis::environment {

using namespace reports;

namespace {

const QString kNoData = QStringLiteral("Não existe entrada para esta selecão");

// The WHERE clause ends without ORDER BY, so buildRelIef can add the class condition before one of
// the two orderings.
const QString kSelect =
    QStringLiteral("SELECT ent_carvao.des_classe, ent_carvao.cod_aut_desmate, ent_carvao.Nom_munic_produtor,"
                   " ent_carvao.nro_nf_avulsa, ent_carvao.qtd_m3_avulsa, ent_carvao.dat_nf_avulsa,"
                   " nfe.nro_nfe, nfe.dat_nfe, nfe.qtd_m3, nfe.nro_guia, nfe.nro_selo"
                   " FROM ent_carvao, nfe"
                   " WHERE nfe.qtd_m3 > 0"
                   " AND nfe.dat_nfe BETWEEN :datai AND :dataf"
                   " AND ent_carvao.cod_uf_produtor = :uf"
                   " AND ent_carvao.nro_entrada = nfe.nro_entrada"
                   " AND ent_carvao.Fato = nfe.fato"
                   " AND ent_carvao.fato = 'EF'");
// An exact match on the trimmed option, unlike the Annex II forms, which match classes by their
// initial with LIKE.
const QString kOneClass = QStringLiteral(" AND ent_carvao.des_classe = :classe");
// Ties broken the same way on every database.
const QString kByGuide = QStringLiteral(" ORDER BY nfe.nro_guia, nfe.nro_nfe");
const QString kByInvoice = QStringLiteral(" ORDER BY nfe.nro_nfe, nfe.nro_guia");

constexpr auto kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr auto kCentre = Qt::AlignHCenter | Qt::AlignVCenter;

} // namespace

// Reads nothing from input.options. Every difference between the forms comes from form, and from
// input it uses only the database, the company parameters and the print time.
ReportRun buildIefForm(const ReportInput& input, IefForm form) {
    const QVariantMap company = companyParameters(input.db);

    ReportDefinition r;
    r.name = form.name;
    r.title = form.title;
    r.orientation = QPageLayout::Landscape;
    r.font = QFont("Liberation Sans", 7);
    r.printedAt = input.printedAt;
    r.usesPageCount = true;
    const QSqlDatabase db = input.db;
    // The init-captures copy the SQL and parameters out of form, so the row query does not depend
    // on form after this function returns.
    r.rows = [db, sql = form.sql, params = form.params] { return queryRows(db, sql, params); };

    // An unset std::function converts to false, so the forms that leave status empty get no status
    // column.
    const bool withStatus = bool(form.status);
    // Guide, [status], seal, authorization, municipality, species, guide volume, producer's invoice and
    // date, entry invoice and date, volume received.
    QList<double> widths{16, 14, 32, 42, 30, 18, 18, 17, 16, 17, 18};
    // With a status column, 26 is inserted after the guide, and authorization, municipality and
    // species shrink to 28, 36 and 26. The total goes from 238 to 250, within the 277 page width.
    if (withStatus) {
        widths.insert(1, 26);
        widths[3] = 28;
        widths[4] = 36;
        widths[5] = 26;
    }
    QList<QRectF> cols = columnsAt(0, 1.5, widths, 4);
    // Maps the logical column numbers onto cols, skipping the status slot at index 1. With a
    // status column, col(1) (the seal) is cols[2] and col(10) is cols[11]; col(0) is always
    // cols[0].
    const auto col = [&cols, withStatus](int i) { return cols[withStatus && i > 0 ? i + 1 : i]; };
    const QRectF guide = col(0), seal = col(1), authorization = col(2), municipality = col(3),
                 species = col(4), guideVolume = col(5), producerNf = col(6), producerDate = col(7),
                 entryNf = col(8), entryDate = col(9), received = col(10);
    const auto at = [](QRectF rect, double y) { return rect.translated(0, y); };
    const auto span = [](QRectF a, QRectF b, double y) { return QRectF(a.x(), y, b.right() - a.x(), 4); };
    const double width = 277;

    QFont titleFont("Liberation Sans", 11);
    titleFont.setBold(true);
    Band header = makeBand(BandKind::PageHeader, 42);
    Item title =
        label({0, 9, width, 6}, "Relatório de Aquisição de Produtos e Subprodutos Florestais", kCentre);
    title.font = titleFont;
    header.items << label({0, 0, 120, 4}, "Sistema Nacional do Meio Ambiemte")
                 << textExpression(
                        {width - 60, 0, 60, 4},
                        [](const ReportContext& c) {
                            // usesPageCount is set above so this "Nº Folha n / count" can print
                            // the total number of pages.
                            return QString("Nº Folha %1 / %2").arg(c.pageNumber()).arg(c.pageCount());
                        },
                        kRight)
                 << label({0, 4.5, 120, 4}, "IEF - Instituto Estadual de Florestas") << title
                 << label({0, 17, 165, 4}, "Usina: " + parameter(company, "NOM_EMPRESA"))
                 << label({170, 17, 107, 4}, "REGISTRO DE IEF Nº : " + parameter(company, "Ins_ief"))
                 << label({0, 21.5, 165, 4}, "Endereço: " + parameter(company, "END_EMPRESA_RUA"))
                 << label({170, 21.5, 107, 4},
                          "MUNICIPIO/UF : " + parameter(company, "END_EMPRESA_nom_MUNIC") + "/" +
                              parameter(company, "END_EMPRESA_UF"))
                 << label({0, 26, 200, 4}, "Consumidora de CARVAO VEGETAL - Cod. 06 - Unidade de medida: MDC")
                 << rule(31, 0, width);
    QList<Item> headings{label(at(guide, 32), "GCA"),
                         label(at(guide, 36), "Numero"),
                         label(at(seal, 36), "Selo"),
                         label(at(authorization, 32), "Aut.Desmate"),
                         label(at(authorization, 36), "Número"),
                         label(at(municipality, 36), "Município"),
                         label(at(species, 36), "Essencia"),
                         label(at(guideVolume, 32), "Vol/M³", kRight),
                         label(at(guideVolume, 36), "GCA", kRight),
                         label(span(producerNf, producerDate, 32), "N.F.  Produtor", kCentre),
                         label(at(producerNf, 36), "Numero"),
                         label(at(producerDate, 36), "Data"),
                         label(span(entryNf, entryDate, 32), "N. F. Entrada", kCentre),
                         label(at(entryNf, 36), "Numero"),
                         label(at(entryDate, 36), "Data"),
                         label(at(received, 32), "Vol/M³", kRight),
                         label(at(received, 36), "Receb.", kRight)};
    // The status heading goes to cols[1] directly, the slot col() skips.
    if (withStatus) headings << label(at(cols[1], 36), "Situação");
    for (const Item& item : headings)
        header.items << bold(item);
    header.items << rule(41, 0, width);
    r.bands << header;

    const auto m3 = [](const ReportContext& c) { return c.row().number("qtd_m3"); };
    const auto guideM3 = [](const ReportContext& c) { return c.row().number("qtd_m3_avulsa"); };
    // None of the three totals names a group, so they run from the first row. diferenca is
    // received minus guide volume, so 20.00 received against 21.00 on the guide adds -1.00.
    r.totals << makeTotal("avulsa", guideM3) << makeTotal("recebido", m3)
             << makeTotal("diferenca", [](const ReportContext& c) {
                    return c.row().number("qtd_m3") - c.row().number("qtd_m3_avulsa");
                });
    // form.counted is passed as given and is empty for the forms that do not set it. The class
    // totals use the received volume m3, not the guide volume.
    addClassTotals(r, form.classes, "des_classe", m3, form.counted);

    // Running totals from the first line up to this page, on every page.
    Band footer = makeBand(BandKind::PageFooter, 31);
    footer.items << rule(0.5, 0, width) << bold(label({guideVolume.x() - 26, 1, 24, 4}, "TOTAIS ->", kRight))
                 << totalField(at(guideVolume, 1), "avulsa", "###,##0.00")
                 << totalField(at(received, 1), "recebido", "###,##0.00")
                 << bold(label({received.x() - 26, 5.5, 24, 4}, "Diferença ->", kRight))
                 << totalField(at(received, 5.5), "diferenca", "###,##0.00")
                 << bold(label({0, 1, 40, 4}, "RESUMO")) << label({0, 5.5, 16, 4}, "Nativa :")
                 << classTotalField({16, 5.5, 24, 4}, "nativa") << label({0, 10, 16, 4}, "Plantada:")
                 << classTotalField({16, 10, 24, 4}, "plantada") << label({0, 14.5, 16, 4}, "Manejada:")
                 << classTotalField({16, 14.5, 24, 4}, "manejada")
                 << label({60, 12, 160, 4},
                          "Declaro que assumo inteira responsabilidade pelas informações prestadas.")
                 << label({60, 22, 30, 4}, "Local/Data:") << rule(26, 80, 160)
                 << label({170, 22, 30, 4}, "Responsável:") << rule(26, 192, width);
    r.bands << footer;

    // lineHeightFor takes the finished r, so it runs after the header and footer are added.
    const double line = lineHeightFor(r, form.linesPerPage);
    const auto cell = [line](QRectF rect) { return QRectF(rect.x(), 0, rect.width(), line); };
    // Wraps a date column in a text expression so its value goes through dateText rather than
    // being printed as a raw field.
    const auto date = [cell](QRectF rect, const QString& column) {
        return textExpression(cell(rect),
                              [column](const ReportContext& c) { return dateText(c.row().value(column)); });
    };
    Band detail = makeBand(BandKind::Detail, line);
    detail.items << field(cell(guide), "nro_guia") << field(cell(seal), "nro_selo")
                 << field(cell(authorization), "cod_aut_desmate")
                 << field(cell(municipality), "Nom_munic_produtor") << field(cell(species), "des_classe")
                 << field(cell(guideVolume), "qtd_m3_avulsa", "0.00", kRight)
                 << field(cell(producerNf), "nro_nf_avulsa") << date(producerDate, "dat_nf_avulsa")
                 << field(cell(entryNf), "nro_nfe") << date(entryDate, "dat_nfe")
                 << field(cell(received), "qtd_m3", "0.00", kRight);
    // The status text comes from form.status for each row and goes into the column col() skips.
    if (withStatus) detail.items << textExpression(cell(cols[1]), form.status);
    r.bands << detail;

    return startedReport(std::move(r), kNoData);
}

ReportRun buildRelIef(const ReportInput& input) {
    // Lowercased and trimmed, so " GUIA " and "Guia" both select the guide order.
    const QString order = input.options.value("ordem").toString().trimmed().toLower();
    // Anything other than empty, "nfe" or "guia" stops the report with a DataError before any
    // query runs.
    if (!order.isEmpty() && order != "nfe" && order != "guia")
        throw data::DataError(QString("Ordem inválida: '%1' (use nfe ou guia)").arg(order));
    const QString classe = input.options.value("classe").toString().trimmed();

    IefForm form;
    form.name = "TFRel_ief_rep";
    form.title = "IEF";
    form.sql = kSelect;
    form.params = {
        {"datai", input.period.start()}, {"dataf", input.period.end()}, {"uf", chosenState(input)}};
    // The class condition is added only for a non-empty option, before the ORDER BY is appended.
    if (!classe.isEmpty()) {
        form.sql += kOneClass;
        form.params.insert("classe", classe);
    }
    // Every accepted value except "guia" (empty or "nfe") gives the invoice order.
    form.sql += order == "guia" ? kByGuide : kByInvoice;
    form.linesPerPage = 20;
    // The third list is MANEJO and the last member is false. The two lot forms leave the third
    // list empty and set it to true.
    form.classes = {{"NATIVO"}, {"PLANTADO", "EUCALIPTO", "EUCALIPTOS"}, {"MANEJO"}, false};
    return buildIefForm(input, std::move(form));
}

} // namespace brasalis::environment
