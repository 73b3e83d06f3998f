/*
 * Builds the standard ReportOutput from the application context and lays reports out into pages.
 * The preview function opens a modal preview window over the given parent and returns once it
 * closes. The print function asks the user for a target and prints there. Both functions capture
 * references to the context's dialogs, current printer and clock, so the context must outlive the
 * returned output.
 */
#include "documents/reportoutput.h"

#include "forms/window.h"
#include "platform/printchooser.h"
#include "reports/engine/export.h"
#include "reports/windows/previewwindow.h"
#include "reports/windows/printing.h"
#include "shell/windowregistry.h"

#include <QApplication>
#include <QPointer>
#include <QPrinter>

namespace brasalis::documents {

ReportOutput ReportOutput::standard(shell::AppContext& context) {
    platform::Dialogs& dialogs = context.services.dialogs;
    platform::CurrentPrinter& current = context.services.currentPrinter;
    const platform::Clock& clock = context.services.clock;
    ReportOutput output;
    output.preview = [&dialogs, &current, &clock](const QList<reports::Page>& pages, const QString& title,
                                                  QWidget* parent) {
        QPointer<reports::PreviewWindow> preview =
            new reports::PreviewWindow(pages, title, dialogs, current, clock, parent);
        preview->setAttribute(Qt::WA_DeleteOnClose);
        preview->setWindowModality(Qt::ApplicationModal);
        forms::centreOnScreen(*preview);
        shell::execModal(*preview);
        // The window deletes itself on close, which nulls the QPointer, so this delete only acts
        // when the window still exists after the modal loop returns.
        delete preview.data();
    };
    output.print = [&dialogs, &current](const QList<reports::Page>& pages) {
        platform::QtPrintChooser chooser(dialogs, current);
        const std::optional<platform::PrintTarget> target =
            chooser.choose(false, QApplication::activeWindow());
        if (!target) throw platform::PrintCancelled();
        QPrinter printer(QPrinter::HighResolution);
        // The run's printer settings go on first. A PDF target then switches the output to that
        // file, while a queue replaces the printer name only when it differs.
        current.apply(printer);
        if (target->kind == platform::PrintTarget::Kind::PdfFile) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(target->name);
        } else if (printer.printerName() != target->name) {
            printer.setPrinterName(target->name);
        }
        reports::printPages(pages, printer);
    };
    return output;
}

QList<reports::Page> layOutPages(const reports::ReportDefinition& report) {
    reports::PageCollector pages;
    reports::layOut(report, pages);
    return pages.pages;
}

} // namespace brasalis::documents
