#pragma once
// Where laid-out pages go: kept for the preview, written to PDF, to a printer, or as the printed
// texts in page order (plain text, HTML, comma-separated). Saved prepared reports load back.
#include "platform/clock.h"
#include "reports/engine/report.h"

#include <QPainter>
#include <QString>

namespace brasalis::reports {

enum class ExportFormat { Text, Html, Csv, Pdf };
// "txt", "html", "csv", "pdf"; nullopt otherwise.
std::optional<ExportFormat> exportFormatFromName(const QString& name);

// Keeps every page (the preview and the saved prepared report).
class PageCollector : public PageSink {
  public:
    void page(const Page& page) override { pages.append(page); }
    QList<Page> pages;
};

// Streams the report into a file ("-": standard output; see OutputFile for what is refused, replaced
// or written into); throws data::DataError (Portuguese message, with the system's reason) when the
// file cannot be written, or a PDF's font cannot be embedded, leaving no cut file under its name.
// Returns the page count. A PDF is dated by the clock.
int exportReport(const ReportDefinition& report, ExportFormat format, const QString& path,
                 const platform::Clock& clock = platform::systemClock());
// The same from pages already laid out (the preview's save).
void exportPages(const QList<Page>& pages, ExportFormat format, const QString& path,
                 const platform::Clock& clock = platform::systemClock());
// Paints a page at a scale of device pixels per millimetre (printer, PDF, preview).
void paintPageOn(QPainter& painter, const Page& page, double dotsPerMm);
// The printed texts of a page, line by line (items whose tops match), each line ordered by x; lines
// without any text are left out. The HTML and CSV exports write these, a cell each.
QList<QStringList> printedLines(const Page& page);
// The plain-text export's columns: millimetres per character, as on a condensed (17 cpi) printer,
// so a number that fits its printed cell fits its cell of characters too.
inline constexpr double kTextPitchMm = 25.4 / 17;
// The same lines as plain text: each text at the character column of its cell (left, right or
// centred in it as printed, counted from the page's leftmost item), empty cells left blank; a text
// wider than its cell moves right rather than cover the one before it.
QStringList textLines(const Page& page);
// Prepared reports saved from the preview and loaded back into it.
void savePrepared(const QList<Page>& pages, const QString& path);
QList<Page> loadPrepared(const QString& path);

} // namespace brasalis::reports
