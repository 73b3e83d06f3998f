#pragma once
// Laid-out pages written straight to a PDF file. Qt's PDF engine positions and shows every glyph with
// an operator of its own and compresses the lot; a report page is a few hundred short cells in two or
// three fonts, so here each cell is one text operator placed from the font's own advances, and the
// fonts are embedded once, with their widths, at the end (TrueType faces only: another kind is refused
// rather than written as a PDF without text). Pages are written as they come, so memory stays flat in
// the number of pages. The preview and printers keep painting through QPainter; both
// place a cell's text the same way (aligned in its rectangle, without kerning or ligatures).
#include "platform/clock.h"
#include "reports/engine/report.h"

#include <QIODevice>
#include <memory>

namespace brasalis::reports {

class PdfPageWriter {
  public:
    // Writes into device, which stays open and is not flushed; the caller checks its errors. The
    // creation date is the clock's now.
    PdfPageWriter(QIODevice& device, const platform::Clock& clock,
                  const QString& creator = QStringLiteral("Brasalis"));
    ~PdfPageWriter();
    PdfPageWriter(const PdfPageWriter&) = delete;
    PdfPageWriter& operator=(const PdfPageWriter&) = delete;

    // Throws data::DataError when a font of the page cannot be embedded.
    void page(const Page& page);
    // Writes the fonts, the page tree and the cross-reference table.
    void finish();

  private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace brasalis::reports
