/*
 * Paints fixed-pitch text lines onto any paged device, and wraps that in two printers, one for a
 * system queue and one for a PDF file. Both printers turn a plain print into a single section and
 * hand the sections to paintTextSections. That function sets each section's font in turn and lays
 * every line below the one before it, starting a new page when the next line would not fit. A
 * painter that fails to begin or end becomes a PrintError, whose message names the printer or the
 * file.
 */
#include "platform/textprinter.h"

#include "platform/currentprinter.h"
#include "platform/printfont.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace brasalis::platform {

bool paintTextLines(QPagedPaintDevice& device, const QStringList& lines, const QString& font, int pointSize) {
    return paintTextSections(device, {TextSection{lines, pointSize}}, font);
}

bool paintTextSections(QPagedPaintDevice& device, const QList<TextSection>& sections, const QString& font) {
    QPainter painter;
    if (!painter.begin(&device)) return false;
    const int pageHeight = device.height();
    int y = 0;
    for (const TextSection& section : sections) {
        QFont f(printFontFamily(font), section.pointSize);
        f.setStyleHint(QFont::TypeWriter);
        f.setFixedPitch(true);
        painter.setFont(f);
        const QFontMetrics metrics = painter.fontMetrics();
        const int lineHeight = metrics.lineSpacing();
        for (const QString& line : section.lines) {
            // The y > 0 test means the first line of a page is always drawn, so a line taller than
            // the page cannot produce endless empty pages. Example: with page height 1000, line
            // height 120 and y 960, 1080 > 1000 starts a new page.
            if (y > 0 && y + lineHeight > pageHeight) {
                device.newPage();
                y = 0;
            }
            // drawText places text by its baseline, so adding the ascent puts the line's top at y.
            painter.drawText(0, y + metrics.ascent(), line);
            y += lineHeight;
        }
    }
    return painter.end();
}

QtTextPrinter::QtTextPrinter(const CurrentPrinter& current, QString queue)
    : m_current(current), m_queue(std::move(queue)) {}

void QtTextPrinter::print(const QStringList& lines, const QString& font, int pointSize) {
    printSections({TextSection{lines, pointSize}}, font);
}

void QtTextPrinter::printSections(const QList<TextSection>& sections, const QString& font) {
    QPrinter printer(QPrinter::HighResolution);
    // The run's chosen printer is applied first, so a queue given to the constructor then replaces
    // it.
    m_current.apply(printer);
    // Another queue than the run's own takes its own default page layout.
    if (!m_queue.isEmpty() && printer.printerName() != m_queue) printer.setPrinterName(m_queue);
    printer.setDocName(QStringLiteral("Brasalis"));
    if (!paintTextSections(printer, sections, font)) {
        const QString name = printer.printerName();
        throw PrintError(name.isEmpty()
                             ? QStringLiteral("Nenhuma impressora disponível para imprimir.")
                             : QStringLiteral("Não foi possível imprimir na impressora %1.").arg(name));
    }
}

PdfTextPrinter::PdfTextPrinter(QString path) : m_path(std::move(path)) {}

void PdfTextPrinter::print(const QStringList& lines, const QString& font, int pointSize) {
    printSections({TextSection{lines, pointSize}}, font);
}

void PdfTextPrinter::printSections(const QList<TextSection>& sections, const QString& font) {
    QPdfWriter writer(m_path);
    writer.setResolution(600);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(5, 5, 5, 5),
                                     QPageLayout::Millimeter));
    writer.setTitle(QStringLiteral("Brasalis"));
    writer.setCreator(QStringLiteral("Brasalis"));
    if (!paintTextSections(writer, sections, font))
        throw PrintError(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(m_path));
}

} // namespace brasalis::platform
