#include "reports/windows/printing.h"

#include "data/database.h"
#include "reports/engine/export.h"

#include <QPainter>

namespace brasalis::reports {

void printPages(const QList<Page>& pages, QPrinter& printer) {
    if (pages.isEmpty()) return;
    printer.setFullPage(true);
    // The paper named outright: a printer set to Letter would otherwise lose the bottom of every page.
    printer.setPageLayout(printLayout(pages.first().sizeMm));
    QPainter painter;
    if (!painter.begin(&printer)) throw data::DataError("Não foi possível iniciar a impressão");
    const double dotsPerMm = printer.resolution() / 25.4;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0 && !printer.newPage()) throw data::DataError("Falha na impressão");
        paintPageOn(painter, pages[i], dotsPerMm);
    }
    painter.end();
}

} // namespace brasalis::reports
