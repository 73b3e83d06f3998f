/*
 * Builds the daily statement of invoiced charcoal from a grouped query over invoices and charcoal
 * entries. The query gives one row per invoice date and producer type. DailySplit wraps that row
 * source and folds consecutive rows of the same day into one line with a company amount and an
 * individual amount. The detail band prints those lines, two totals sum their columns, and the
 * summary adds the two totals into a grand total.
 */
#include "reports/rel_demonfe.h"

#include "common/funcoes.h"
#include "data/database.h"

namespace brasalis::reports {

namespace {

// Rows come ordered by invoice date first, and DailySplit relies on that. It only merges
// neighbouring rows, so a day whose rows were not next to each other would print twice.
const QString kSql =
    QStringLiteral("SELECT Nfe.Dat_nfe, SUM( Ent_carvao.Vlr_Carga ) Total, Ent_carvao.Tipo_pess_produtor\n"
                   "FROM  Nfe\n"
                   "   INNER JOIN Ent_carvao\n"
                   "   ON  (Nfe.Nro_entrada = Ent_carvao.NRO_ENTRADA)  \n"
                   "WHERE\n"
                   "   Nfe.Dat_nfe BETWEEN :pdata1 and :pdata2\n"
                   "   and ent_carvao.Fato = nfe.fato\n"
                   "   and ent_carvao.fato = 'EF' \n"
                   "GROUP BY Nfe.Dat_nfe, Ent_carvao.Tipo_pess_produtor\n"
                   "ORDER BY Nfe.Dat_nfe, Ent_carvao.Tipo_pess_produtor");

const QString kMask = QStringLiteral("###,###,##0.00");

// Row built in memory for DailySplit's output. value lowercases the requested name, so every key
// stored in values must be lowercase to be found.
class MapRow : public Row {
  public:
    QVariant value(const QString& column) const override { return values.value(column.toLower()); }
    QStringList columns() const override { return values.keys(); }
    QVariantMap values;
};

// One line per invoice day from the query's rows per day and producer type: "dia", "juridica"
// (type "J") and "fisica" (every other type).
class DailySplit : public RowSource {
  public:
    // Fetches the first source row at once, so m_more already tells whether a line is pending
    // before the first next call. An empty query leaves it false, and next then returns false
    // straight away.
    explicit DailySplit(std::unique_ptr<RowSource> rows) : m_rows(std::move(rows)) {
        m_more = m_rows->next();
    }

    bool next() override {
        if (!m_more) return false;
        const QDate day = dayOf(m_rows->current());
        double company = 0, individual = 0;
        // Consumes every following row of the same day and leaves the source on the first row of
        // the next day. Example: (day 1, F, 100), (day 1, J, 250), (day 2, F, 80) give day 1 with
        // 250 company and 100 individual, then day 2 with 0 and 80.
        while (m_more && dayOf(m_rows->current()) == day) {
            const Row& row = m_rows->current();
            (row.text("Tipo_pess_produtor") == "J" ? company : individual) += row.number("Total");
            m_more = m_rows->next();
        }
        // Replaces the whole map each time, so a line never keeps a value from the previous day.
        m_line.values = {{"dia", day}, {"juridica", company}, {"fisica", individual}};
        return true;
    }
    const Row& current() const override { return m_line; }

  private:
    // Compares only the date part. Two rows of one day whose stored Dat_nfe differ in time are
    // therefore merged into one line.
    static QDate dayOf(const Row& row) { return data::fromDbDateTime(row.value("Dat_nfe")).date(); }
    std::unique_ptr<RowSource> m_rows;
    bool m_more = false;
    MapRow m_line;
};

} // namespace

ReportRun buildRelDemonfe(const ReportInput& input) {
    const QVariantMap params{{"pdata1", input.period.start()}, {"pdata2", input.period.end()}};
    const QSqlDatabase db = input.db;

    ReportDefinition r;
    r.name = "TFRel_Demons_Rep";
    r.title = "Demonstrativo Vr. Nfs de Carvão Vegetal";
    r.printedAt = input.printedAt;
    r.params.insert("companyName", input.companyName);
    // Captures the database handle and the parameters by value, so the factory stays usable after
    // this function returns. Each call wraps a new queryRows call in a fresh DailySplit.
    r.rows = [db, params]() -> std::unique_ptr<RowSource> {
        return std::make_unique<DailySplit>(queryRows(db, kSql, params));
    };

    const Qt::Alignment centre = Qt::AlignCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // The four columns share the 190-wide band: 0–35, 35–87, 87–139 and 139–190. The header and
    // the summary reuse them, shifted down with moved.
    const QRectF day(0, 0, 35, 6), company(35, 0, 52, 6), individual(87, 0, 52, 6), sum(139, 0, 51, 6);
    const auto moved = [](QRectF rect, double y) { return rect.translated(0, y); };

    Band header = makeBand(BandKind::PageHeader, 26);
    header.items << label({30, 0, 130, 6}, "DEMONSTRATIVO VR. NFS. DE CARVÃO VEGETAL", centre)
                 << pageNumber({160, 0, 30, 6}, "PAG: ") << label({30, 7, 130, 6}, input.companyName, centre)
                 << rule(16, 0, 190) << label(moved(day, 17), "Dia", centre)
                 << label(moved(company, 17), "Carvão Pessoa Jurídica", centre)
                 << label(moved(individual, 17), "Carvão Pessoa Física", centre)
                 << label(moved(sum, 17), "Total Geral", centre) << rule(23.5, 0, 190);
    // The first item is the title label added above, so only the title is set bold.
    header.items.first().bold = true;
    r.bands << header;

    // Amounts are aligned the way the printed statements always were.
    const auto amount = [](std::function<double(const ReportContext&)> value) {
        return [value](const ReportContext& c) { return common::FormataAlinhado(kMask, value(c)); };
    };
    const auto column = [](const QString& name) {
        return [name](const ReportContext& c) { return c.row().number(name); };
    };
    const auto total = [](const QString& name) {
        return [name](const ReportContext& c) { return c.total(name); };
    };

    Band detail = makeBand(BandKind::Detail, 6);
    detail.items << textExpression(
                        day,
                        [](const ReportContext& c) {
                            return c.row().value("dia").toDate().toString("dd/MM/yyyy");
                        },
                        centre)
                 << textExpression(company, amount(column("juridica")), right)
                 << textExpression(individual, amount(column("fisica")), right)
                 << textExpression(sum, amount([](const ReportContext& c) {
                                       // A row's total is computed from its own two amounts and
                                       // does not come from a running total.
                                       return c.row().number("juridica") + c.row().number("fisica");
                                   }),
                                   right)
                 << rule(5.8, 0, 190);
    r.bands << detail;

    // Both totals run over every line of the report. The summary adds them for the grand total
    // instead of keeping a third total.
    r.totals << makeTotal("juridica", column("juridica")) << makeTotal("fisica", column("fisica"));
    Band summary = makeBand(BandKind::Summary, 8);
    summary.items << label(moved(day, 1), "TOTAL", centre)
                  << textExpression(moved(company, 1), amount(total("juridica")), right)
                  << textExpression(moved(individual, 1), amount(total("fisica")), right)
                  << textExpression(moved(sum, 1), amount([](const ReportContext& c) {
                                        return c.total("juridica") + c.total("fisica");
                                    }),
                                    right)
                  << rule(7.5, 0, 190);
    // Bolds every summary item, the rule included.
    for (Item& item : summary.items)
        item.bold = true;
    r.bands << summary;

    // r is moved into startedReport and must not be used afterwards.
    return startedReport(std::move(r), QStringLiteral("Não existe entrada para esta selecão"));
}

} // namespace brasalis::reports
