/*
 * Builds the landscape dispatch listing of a period's exit invoices. The company line in the page
 * header comes from one parameter query, run while the definition is built. The invoice query runs
 * only when the row factory is called. Date and number cells go through the local dateText and
 * wholeNumber helpers. Every position comes from one table of columns, so headings and cells line
 * up.
 */
#include "reports/rel_expedicao.h"

#include "data/database.h"

namespace brasalis::reports {

namespace {

// An exit invoice without a packing list is listed too; the rows come by date and number so that the
// listing reads the same on every database.
const QString kSql = QStringLiteral(
    "SELECT nfe.Nro_nfe, nfe.Dat_nfe, nfe.Qtd_m3, nfe.Vlr_m3, nfe.Nro_guia, nfe.Vlr_total,"
    " romaneio.Qtd_peso_receb, ent_carvao.Vlr_frete, romaneio.obs, ent_carvao.NRO_NF_AVULSA,"
    " ent_carvao.Dat_nf_avulsa, ent_carvao.QTD_M3_AVULSA, ent_carvao.NRO_PLACA, ent_carvao.UF_PLACA,"
    " ent_carvao.NOM_MOTORISTA, romaneio.Fato AS Fato_romaneio, romaneio.Nro_romaneio,"
    " romaneio.Proprietario_Trans, romaneio.Transportador_Trans, ent_carvao.Empreiteiro_Trans,"
    " romaneio.Dat_Trans, romaneio.Nro_selo, romaneio.Nro_projeto, ent_carvao.Cod_uf_produtor,"
    " ent_carvao.Nom_munic_produtor, ent_carvao.Nro_Carvoaria"
    " FROM nfe"
    " JOIN ent_carvao ON ent_carvao.NRO_ENTRADA = nfe.Nro_entrada AND ent_carvao.Fato = nfe.Fato"
    " LEFT JOIN romaneio ON romaneio.Fato = nfe.Fato AND romaneio.Nro_entrada = nfe.Nro_entrada"
    " WHERE nfe.Fato = 'SC' AND nfe.Dat_nfe BETWEEN :data_ini AND :data_fim"
    " ORDER BY nfe.Dat_nfe, nfe.Nro_nfe, nfe.id");

// Read once per build with queryFirstRow; only its first row feeds the page header.
const QString kCompanySql =
    QStringLiteral("SELECT NOM_EMPRESA, END_EMPRESA_RUA, END_EMPRESA_BAIRRO, END_EMPRESA_UF FROM parametro");

// Every date cell goes through fromDbDateTime and is printed as day/month/year.
QString dateText(const QVariant& value) {
    return data::fromDbDateTime(value).toString(QStringLiteral("dd/MM/yyyy"));
}

// A null or empty value gives an empty cell. Any other value is printed with no decimals, so
// 1234.6 shows as 1235 and 17.0 shows as 17.
QString wholeNumber(const QVariant& value) {
    return value.isNull() || value.toString().isEmpty() ? QString()
                                                        : QString::number(value.toDouble(), 'f', 0);
}

} // namespace

ReportRun buildRelExpedicao(const ReportInput& input) {
    const QVariantMap params{{"data_ini", input.period.start()}, {"data_fim", input.period.end()}};
    const QSqlDatabase db = input.db;
    const QVariantMap company = queryFirstRow(db, kCompanySql);
    // Each part is trimmed, so trailing spaces stored in a column don't widen the joined line NAME
    // - STREET - DISTRICT / UF.
    const auto part = [&company](const char* column) {
        return mapValue(company, column).toString().trimmed();
    };
    const QString companyLine = part("NOM_EMPRESA") + " - " + part("END_EMPRESA_RUA") + " - " +
                                part("END_EMPRESA_BAIRRO") + " / " + part("END_EMPRESA_UF");

    ReportDefinition r;
    r.name = "TFRel_Expedicao_rep";
    r.title = "Expedição de Carvão Vegetal";
    r.orientation = QPageLayout::Landscape;
    r.font = QFont("Liberation Sans Narrow", 7);
    r.printedAt = input.printedAt;
    r.params.insert("companyName", input.companyName);
    // The factory keeps copies of the handle and the parameters, so the invoice query runs when
    // the factory is called, not here.
    r.rows = [db, params] { return queryRows(db, kSql, params); };

    struct Column {
        double x, width;
    };
    // Columns sit one unit apart from 0 to 277. The last one, ownVolume, ends at 259 + 18 = 277,
    // the full width, so widening any column means shifting every column after it.
    constexpr Column date{0, 17}, guide{18, 15}, invoice{34, 13}, list{48, 13}, project{62, 16}, kiln{79, 15},
        contractor{95, 45}, destination{141, 32}, plate{174, 16}, driver{191, 34}, ownNumber{226, 14},
        ownDate{241, 17}, ownVolume{259, 18};
    constexpr double width = 277;
    const auto at = [](Column c, double y = 0) { return QRectF(c.x, y, c.width, 5); };
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;

    QFont large = r.font;
    // The title prints three points larger than the base font, 10 instead of 7.
    large.setPointSizeF(r.font.pointSizeF() + 3);
    Band header = makeBand(BandKind::PageHeader, 29);
    Item title = label(QRectF(0, 0, 200, 6), QStringLiteral("EXPEDIÇÃO DE CARVÃO VEGETAL"));
    title.font = large;
    title.bold = true;
    header.items << title << label(QRectF(width - 40, 0, 28, 6), "PAG:", right)
                 << pageNumber(QRectF(width - 12, 0, 12, 6)) << label(QRectF(0, 6, 220, 5), companyLine)
                 << printDateTime(QRectF(width - 50, 6, 50, 5))
                 << label(QRectF(0, 11, 120, 5), "Período: " + input.period.from.toString("dd/MM/yyyy") +
                                                     " a " + input.period.to.toString("dd/MM/yyyy"))
                 << rule(16.5, 0, width);
    // This bold heading spans the last three columns, from 226 to 277, above their own headings on
    // the next line.
    Item own = label(QRectF(ownNumber.x, 17, width - ownNumber.x, 5), QStringLiteral("NF    Entrada"),
                     Qt::AlignHCenter | Qt::AlignVCenter);
    own.bold = true;
    header.items << own;
    const QList<QPair<Column, QString>> headings{
        {date, "Data"},        {guide, "GCAGC"},      {invoice, "NF Prod."},       {list, "Romaneio"},
        {project, "Projeto"},  {kiln, "Carvoaria"},   {contractor, "Empreiteiro"}, {destination, "Destino"},
        {plate, "Placa"},      {driver, "Motorista"}, {ownNumber, "Num."},         {ownDate, "Data"},
        {ownVolume, "Vol. M3"}};
    for (const auto& [column, text] : headings) {
        // Columns are matched by x, so only ownVolume's heading is right aligned, above its
        // right-aligned figures.
        Item h =
            label(at(column, 22), text, column.x == ownVolume.x ? right : Qt::AlignLeft | Qt::AlignVCenter);
        h.bold = true;
        header.items << h;
    }
    header.items << rule(27.5, 0, width);
    r.bands << header;

    Band detail = makeBand(BandKind::Detail, 5);
    // Both factories copy the column name into a QString capture, so each returned expression owns
    // its name.
    const auto dated = [](const char* column) {
        return [column = QString(column)](const ReportContext& c) { return dateText(c.row().value(column)); };
    };
    const auto whole = [](const char* column) {
        return
            [column = QString(column)](const ReportContext& c) { return wholeNumber(c.row().value(column)); };
    };
    detail.items << textExpression(at(date), dated("Dat_nfe")) << textExpression(at(guide), whole("Nro_guia"))
                 << textExpression(at(invoice), whole("Nro_nfe"))
                 << textExpression(at(list), whole("Nro_romaneio")) << field(at(project), "Nro_projeto")
                 << field(at(kiln), "Nro_Carvoaria") << field(at(contractor), "Empreiteiro_Trans")
                 << textExpression(at(destination),
                                   [](const ReportContext& c) {
                                       // The municipality is trimmed before the slash, so trailing
                                       // spaces stored in the column don't separate it from the
                                       // state code; the plate cell below is joined the same way.
                                       return c.row().text("Nom_munic_produtor").trimmed() + "/" +
                                              c.row().text("Cod_uf_produtor");
                                   })
                 << textExpression(at(plate),
                                   [](const ReportContext& c) {
                                       return c.row().text("NRO_PLACA").trimmed() + "/" +
                                              c.row().text("UF_PLACA");
                                   })
                 << field(at(driver), "NOM_MOTORISTA") << field(at(ownNumber), "NRO_NF_AVULSA")
                 << textExpression(at(ownDate), dated("Dat_nf_avulsa"))
                 << field(at(ownVolume), "QTD_M3_AVULSA", "0.00", right);
    r.bands << detail;
    // The page footer only draws a rule across the full width.
    r.bands << makeBand(BandKind::PageFooter, 3, {rule(1, 0, width)});

    return startedReport(std::move(r), QStringLiteral("Não existe saída para esta selecão"));
}

} // namespace brasalis::reports
