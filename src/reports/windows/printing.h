#pragma once
// Printing laid-out pages on a printer, apart from the engine so that it needs no print support.
#include "reports/engine/report.h"

#include <QList>
#include <QPrinter>

namespace brasalis::reports {

// Prints pages on a printer (the chosen one, or the preview's setup).
void printPages(const QList<Page>& pages, QPrinter& printer);

} // namespace brasalis::reports
