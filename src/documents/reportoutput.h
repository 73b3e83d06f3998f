#pragma once
// Where a document window sends the pages of a report it prints: a modal preview the user prints
// from, or straight to the chosen printer. Tests put their own functions in place.
#include "reports/engine/report.h"
#include "shell/appcontext.h"

#include <QWidget>
#include <functional>

namespace brasalis::documents {

struct ReportOutput {
    // Shows the pages in a preview modal over parent and returns once it is closed.
    std::function<void(const QList<reports::Page>& pages, const QString& title, QWidget* parent)> preview;
    // Prints the pages where the user chooses (a queue, the run's printer preselected, or a PDF file);
    // throws platform::PrintCancelled when the user gives up, and
    // common::Error with the message to show when it cannot.
    std::function<void(const QList<reports::Page>& pages)> print;

    static ReportOutput standard(shell::AppContext& context);
};

// Lays the report out once, keeping its pages.
QList<reports::Page> layOutPages(const reports::ReportDefinition& report);

} // namespace brasalis::documents
