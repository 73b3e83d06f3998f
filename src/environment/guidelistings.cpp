/*
 * Builds two listings. The guides-in-transit report is paginated by this code into fixed-width
 * text lines, each page starting with its own heading, and the report engine then prints one line
 * per row, grouped by page. The lots report selects rows of gca for the chosen period, narrowed by
 * optional state and starting-number bounds, and lays them out in banded columns under a page
 * header. Both take the database, company name and print time from the ReportInput.
 */
#include "environment/guidelistings.h"

#include "common/conversion.h"
#include "common/displaymask.h"
#include "common/record.h"
#include "data/database.h"
#include "platform/printfont.h"

#include <QSqlQuery>

namespace brasalis::environment {

namespace {

// A blank name counts as no driver, as an empty one does.
const QString kTransitSql = QStringLiteral("select Nom_motorista\n"
                                           "        , Nro_guia\n"
                                           "        , dat_ent_motorista\n"
                                           "        , dat_devolucao_ief\n"
                                           "from guia\n"
                                           "where  trim(Nom_motorista) <> ''\n"
                                           "and    nro_guia not in (select nro_guia\n"
                                           "                          from NFE\n"
                                           "                         where nfe.nro_guia = guia.nro_guia)\n"
                                           "order by Nom_motorista, Nro_guia");

QString dateText(const QDateTime& when) {
    // An invalid or null date prints as empty text, leaving its column blank.
    return when.isValid() ? when.toString("dd/MM/yyyy") : QString();
}

// Always seven lines: page number, company and print time, rule, title, rule, column captions,
// rule.
QStringList transitHeading(int page, const QString& companyName, const QDateTime& now) {
    using common::lineText;
    using common::raw;
    using common::sp;
    // Eighty-five underscores, the width of the guide line's four columns.
    const QString rule(85, '_');
    return {lineText({sp(70), raw("Pagina: "), raw(common::formatDisplayMask("####", page))}),
            lineText({common::text(companyName, 68), raw(now.toString("dd/MM/yyyy HH:mm:ss"))}),
            rule,
            QStringLiteral("Relação das Guias em Transito"),
            rule,
            lineText({raw("Nome do Motorista"), sp(30), raw("Nro Guia"), sp(6), raw("Retirada"), sp(6),
                      raw("Devolução   ")}),
            rule};
}

// A guide in transit as its line shows it.
struct TransitGuide {
    // A single space rather than empty, so the padded column still prints as blanks.
    QString driver; // blank under the driver's first guide
    double guide = 0;
    QString taken, returned;
};

const common::RecordLayout<TransitGuide>& transitLine() {
    using common::Prim;
    using G = TransitGuide;
    // Built once on first use; the columns follow each other with no gap: 1+45=46, 46+16=62,
    // 62+15=77, ending after position 86.
    static const common::RecordLayout<G> fields{
        {1, 1, 45, Prim::Padded, 0, 0, [](const G& g) { return QVariant(g.driver); }, "Nom_motorista"},
        {2, 46, 16, Prim::Masked, 0, 0, [](const G& g) { return QVariant(g.guide); }, "Nro_guia",
         "##########      "},
        // The columns are dates: a time stored with one would run into the next column.
        {3, 62, 15, Prim::Padded, 0, 0, [](const G& g) { return QVariant(g.taken); }, "dat_ent_motorista"},
        {4, 77, 10, Prim::Literal, 0, 0, [](const G& g) { return QVariant(g.returned); },
         "dat_devolucao_ief"},
    };
    return fields;
}

} // namespace

QStringList transitListing(const QSqlDatabase& db, const QString& companyName, const QDateTime& now) {
    QSqlQuery q = data::exec(db, kTransitSql, {}, true);
    QStringList lines;
    int page = 0;
    // Starting at the page length makes the first row open page 1 with a heading.
    int onPage = kTransitPageLines; // a heading opens the first page
    QString previousDriver;
    while (q.next()) {
        // A heading is written when the next line would pass the page length, so every page except
        // the last holds exactly kTransitPageLines lines, heading included.
        if (onPage + 1 > kTransitPageLines) {
            const QStringList heading = transitHeading(++page, companyName, now);
            lines << heading;
            onPage = heading.size();
        }
        // Rows come ordered by driver, so all of a driver's guides are consecutive and only the
        // first shows the name.
        const QString driver = q.value(0).toString();
        lines << common::writeRecord(
            transitLine(), TransitGuide{driver != previousDriver ? driver : QStringLiteral(" "),
                                        q.value(1).toDouble(), dateText(data::fromDbDateTime(q.value(2))),
                                        dateText(data::fromDbDateTime(q.value(3)))});
        ++onPage;
        // previousDriver carries across page breaks, so a driver continued on a new page prints
        // with a blank name.
        previousDriver = driver;
    }
    return lines;
}

reports::ReportRun buildRelTransito(const reports::ReportInput& input) {
    using namespace reports;
    const QStringList lines = transitListing(input.db, input.companyName, input.printedAt);
    // No lines means the query found no guide in transit; no definition is returned, only the
    // message.
    if (lines.isEmpty()) return {std::nullopt, kNoGuidesInTransit};

    QList<QVariantList> rows;
    for (int i = 0; i < lines.size(); ++i)
        rows << QVariantList{i / kTransitPageLines, lines[i]};
    ReportDefinition r;
    r.name = "TFRel_transito";
    r.title = "Relação das Guias em Transito";
    r.printedAt = input.printedAt;
    r.font = QFont(platform::printFontFamily("Courier New"), 10);
    r.marginsMm = {12, 10, 8, 10};
    // The rows are captured by value, so the definition does not depend on this function's locals.
    r.rows = [rows] { return memoryRows({"page", "line"}, rows); };
    // The listing's own pages: each heading starts a printed page.
    r.groups << Group{"page", [](const Row& row) { return row.value("page"); }, true, false};
    Band detail = makeBand(BandKind::Detail, 4.3);
    detail.items << field(QRectF(0, 0, 190, 4.3), "line");
    r.bands << detail;
    return {std::move(r), {}};
}

reports::ReportRun buildRelLote(const reports::ReportInput& input) {
    using namespace reports;
    // Options are trimmed, and a blank option adds no condition to the query.
    const QString uf = input.options.value("uf").toString().trimmed();
    const QString from = input.options.value("de").toString().trimmed();
    const QString to = input.options.value("ate").toString().trimmed();
    QString sql = "select * from gca where entrega between :p1 and :p2\n";
    // The delivery date must fall within the report period, bounds included.
    QVariantMap params{{"p1", input.period.start()}, {"p2", input.period.end()}};
    if (!uf.isEmpty()) {
        sql += "and estado = :p3\n";
        params.insert("p3", uf);
    }
    if (!from.isEmpty()) {
        sql += "and num_ini >= :p4\n";
        // The number bounds are converted to integers before being bound.
        params.insert("p4", common::toInteger(from));
    }
    if (!to.isEmpty()) {
        sql += "and num_ini <= :p5\n";
        params.insert("p5", common::toInteger(to));
    }
    sql += "order by entrega, lote";
    const QSqlDatabase db = input.db;

    ReportDefinition r;
    r.name = "TFRel_lote_rep";
    r.title = "Rel. de lotes de remessas de guias";
    r.printedAt = input.printedAt;
    r.params.insert("companyName", input.companyName);
    // The query runs only when the engine asks for rows, using copies of the connection, SQL text
    // and parameters.
    r.rows = [db, sql, params] { return queryRows(db, sql, params); };

    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    // The same rectangles serve the captions, moved down 15 mm, and the detail fields, so each
    // caption sits over its column.
    const QRectF lot(0, 0, 20, 5), state(26, 0, 15, 5), first(45, 0, 28, 5), last(77, 0, 28, 5),
        delivered(112, 0, 30, 5), due(148, 0, 30, 5);
    const auto moved = [](QRectF rect, double y) { return rect.translated(0, y); };

    QFont large = r.font;
    // The company name prints two points larger than the report font, in bold.
    large.setPointSizeF(r.font.pointSizeF() + 2);
    large.setBold(true);
    // The 26 mm header holds the company line, the title line, a rule at 13.5 mm, the captions at
    // 15 mm and a rule at 21 mm.
    Band header = makeBand(BandKind::PageHeader, 26);
    Item company = textExpression({0, 0, 140, 6},
                                  [](const ReportContext& c) { return c.param("companyName").toString(); });
    company.font = large;
    Item title = label({0, 7, 120, 5}, "Rel. de Lotes de Guias");
    title.bold = true;
    header.items << company << label({150, 0, 22, 6}, "Nº Folha", right) << pageNumber({172, 0, 18, 6})
                 << title << printDateTime({140, 7, 50, 5}) << rule(13.5, 0, 190);
    for (const auto& [rect, text, alignment] :
         {std::tuple{lot, "Nº Lote", right}, std::tuple{state, "Estado", left},
          std::tuple{first, "Nº Inicial", right}, std::tuple{last, "Nº Final", right},
          std::tuple{delivered, "Data  Retirada", left}, std::tuple{due, "Data Vencto", left}}) {
        Item heading = label(moved(rect, 15), text, alignment);
        heading.bold = true;
        header.items << heading;
    }
    header.items << rule(21, 0, 190);
    r.bands << header;

    // Gives each date column its own formatter; a value that is not a valid date prints as empty
    // text.
    const auto date = [](const QString& column) {
        return [column](const ReportContext& c) {
            const QDateTime when = data::fromDbDateTime(c.row().value(column));
            return when.isValid() ? when.toString("dd/MM/yyyy") : QString();
        };
    };
    Band detail = makeBand(BandKind::Detail, 5);
    detail.items << field(lot, "Lote", {}, right) << field(state, "Estado")
                 << field(first, "Num_ini", {}, right) << field(last, "Num_fim", {}, right)
                 << textExpression(delivered, date("Entrega")) << textExpression(due, date("Vencto"));
    r.bands << detail;
    return startedReport(std::move(r), QStringLiteral("Não existe entrada para esta selecão"));
}

} // namespace brasalis::environment
