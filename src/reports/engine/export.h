#pragma once
// Where laid-out pages go: kept for the preview, written to PDF, to a printer, or as the printed
// texts in page order (plain text, HTML, comma-separated). Saved prepared reports load back.
#include "reports/engine/report.h"

#include <QPainter>
#include <QPrinter>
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

// Streams the report into a file; throws data::DataError (Portuguese message) when the file cannot
// be written. Returns the page count.
int exportReport(const ReportDefinition& report, ExportFormat format, const QString& path);
// The same from pages already laid out (the preview's save).
void exportPages(const QList<Page>& pages, ExportFormat format, const QString& path);
// Prints pages on a printer (the chosen one, or the preview's setup).
void printPages(const QList<Page>& pages, QPrinter& printer);
// Paints a page at a scale of device pixels per millimetre (printer, PDF, preview).
void paintPageOn(QPainter& painter, const Page& page, double dotsPerMm);
// The printed texts of a page, line by line (items whose tops match), each line ordered by x; lines
// without any text are left out. The text, HTML and CSV exports write these.
QList<QStringList> printedLines(const Page& page);
// Prepared reports saved from the preview and loaded back into it.
void savePrepared(const QList<Page>& pages, const QString& path);
QList<Page> loadPrepared(const QString& path);

} // namespace brasalis::reports
