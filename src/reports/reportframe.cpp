/*
 * Provides the common page header and the started-report wrapper. startedReport reads the first
 * row of a report's row factory once, to choose between the "no data" message and a report. It
 * then replaces the factory: the first layout pass gets the already-advanced source, and later
 * passes call the original factory again. runReport fills in the company name and print time when
 * a builder left them unset.
 */
#include "reports/reportframe.h"

#include "common/conversion.h"
#include "data/database.h"
#include "data/tdm.h"

namespace brasalis::reports {

void addCommonPageHeader(ReportDefinition& report, const QString& title, const QList<Heading>& headings) {
    const QSizeF page = pageSizeMm(report);
    const double width = page.width() - report.marginsMm.left() - report.marginsMm.right();
    QFont large = report.font;
    large.setPointSizeF(report.font.pointSizeF() + 2);
    large.setBold(true);

    Band band;
    band.kind = BandKind::PageHeader;
    Item company = label(QRectF(0, 0, width - 40, 6), report.params.value("companyName").toString());
    // The text is read from the param at print time; the label's own text holds only the value at
    // build time.
    company.text = [](const ReportContext& c) { return c.param("companyName").toString(); };
    company.font = large;
    band.items << company;
    band.items << label(QRectF(width - 40, 0, 28, 6), "PAG:", Qt::AlignRight | Qt::AlignVCenter);
    // For a 190 mm printable width, the company spans 0–150 mm, "PAG:" 150–178 mm and the page
    // number 178–190 mm.
    band.items << pageNumber(QRectF(width - 12, 0, 12, 6));
    Item titleItem = label(QRectF(0, 6, width - 45, 5), title);
    titleItem.bold = true;
    band.items << titleItem;
    band.items << printDateTime(QRectF(width - 45, 6, 45, 5));
    band.items << rule(12.5, 0, width);
    for (const Heading& h : headings) {
        Item item = label(QRectF(h.x, 13, h.width, 5), h.text, h.alignment | Qt::AlignVCenter);
        item.bold = true;
        band.items << item;
    }
    band.items << rule(18.5, 0, width);
    band.height = 20;
    // Prepended, so the header is the first band whatever bands were added before this call.
    report.bands.prepend(band);
}

namespace {

// Rows whose first row was read already: the first next() only hands it over.
class StartedRows : public RowSource {
  public:
    explicit StartedRows(std::unique_ptr<RowSource> rows) : m_rows(std::move(rows)) {}
    bool next() override {
        if (!m_started) return m_rows->next();
        m_started = false;
        return true;
    }
    const Row& current() const override { return m_rows->current(); }

  private:
    std::unique_ptr<RowSource> m_rows;
    bool m_started = true;
};

} // namespace

ReportRun startedReport(ReportDefinition report, const QString& noDataMessage) {
    std::unique_ptr<RowSource> rows = report.rows();
    if (!rows->next()) return {std::nullopt, noDataMessage};
    // Later passes (a report that counts its pages lays out twice) read the rows again.
    auto started =
        std::make_shared<std::unique_ptr<RowSource>>(std::make_unique<StartedRows>(std::move(rows)));
    report.rows = [started, again = std::move(report.rows)]() -> std::unique_ptr<RowSource> {
        if (*started) return std::move(*started);
        return again();
    };
    return {std::move(report), {}};
}

ReportRun runReport(const ReportEntry& entry, const ReportInput& input) {
    ReportRun run = entry.build(input);
    if (run.report && !run.report->params.contains("companyName"))
        run.report->params.insert("companyName", input.companyName);
    if (run.report && !run.report->printedAt.isValid()) run.report->printedAt = input.printedAt;
    return run;
}

} // namespace brasalis::reports
