#include "documents/reportoutput.h"

#include "forms/window.h"
#include "reports/engine/export.h"
#include "reports/engine/previewwindow.h"
#include "shell/windowregistry.h"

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
        delete preview.data();
    };
    output.print = [&current, &dialogs](const QList<reports::Page>& pages) {
        QPrinter printer(QPrinter::HighResolution);
        if (!current.setUpJob(printer, dialogs, QStringLiteral("Brasalis"))) return;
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
