#include "platform/currentprinter.h"

#include <QPrinter>

namespace brasalis::platform {

CurrentPrinter& CurrentPrinter::instance() {
    static CurrentPrinter current;
    return current;
}

void CurrentPrinter::choose(const QPrinter& printer) {
    m_name = printer.printerName();
    m_layout = printer.pageLayout();
}

void CurrentPrinter::apply(QPrinter& printer) const {
    if (m_name.isEmpty()) return;
    printer.setPrinterName(m_name);
    if (m_layout) printer.setPageLayout(*m_layout);
}

void CurrentPrinter::clear() {
    m_name.clear();
    m_layout.reset();
}

} // namespace brasalis::platform
