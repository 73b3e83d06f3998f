// What reaches paper and PDF: texts fitted into their cells (smaller, then cut at a character
// boundary, numbers never cut) and A4 pages in the report's orientation.
#include "reports/engine/export.h"
#include "reports/engine/report.h"
#include "reports/windows/printing.h"

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace brasalis::reports;

namespace {

// The base font every case is measured against: "smaller" means below its 8 pt, and
// fontFloorPoints derives the lowest size a text may shrink to from it.
const QFont kFont("Liberation Sans", 8);

TEST(EnginePrintTest, TextsAreFittedIntoTheirCells) {
    const QString name = "FAZENDA BOA ESPERANÇA DO RIO DAS VELHAS"; // 39 characters
    struct Case {
        QString text;
        double width;
        bool smaller, cut;
    };
    // Each case says whether the fitted font must end below the base size and whether the shown
    // text must differ from the original; widths are in millimetres, the unit textWidthMm reports.
    const Case cases[] = {
        {"1.145.584,70", 25, false, false}, // fits as it is
        {"1.145.584,70", 13, true, false},  // a little smaller
        {"1.145.584,70", 4, true, false},   // a number goes below the floor rather than lose a digit
        {"R$ 1.145.584,70", 5, true, false},
        {name, 70, false, false},
        {name, 45, true, false},
        {name, 20, true, true}, // at the floor, then cut
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " in " + std::to_string(c.width) + " mm");
        const QFont font = fittedFont(kFont, c.text, c.width);
        const QString shown = fittedText(font, c.text, c.width);
        EXPECT_EQ(font.pointSizeF() < kFont.pointSizeF(), c.smaller);
        EXPECT_EQ(shown != c.text, c.cut);
        // A cut only drops characters from the end, so whatever is shown must be a prefix of the
        // original text.
        EXPECT_TRUE(c.text.startsWith(shown));
        // However the text was fitted, the result has to fit, and this includes numbers shrunk
        // below the floor.
        EXPECT_LE(textWidthMm(font, shown), c.width);
        if (c.cut) {
            EXPECT_EQ(font.pointSizeF(), fontFloorPoints(kFont));
            EXPECT_FALSE(shown.isEmpty());
        } else if (!isNumberText(c.text)) {
            EXPECT_GE(font.pointSizeF(), fontFloorPoints(kFont));
        }
    }
    // Two worked values of the floor: a 6 pt base may go down to 5 pt, a 10 pt base to 6 pt.
    EXPECT_EQ(fontFloorPoints(QFont("Liberation Sans", 6)), 5);
    EXPECT_EQ(fontFloorPoints(QFont("Liberation Sans", 10)), 6);
}

TEST(EnginePrintTest, ACutNeverSplitsALetterFromItsAccent) {
    QString text;
    for (int i = 0; i < 30; ++i)
        text += QStringLiteral("E\u0301"); // É written as E and a combining acute accent
    // Stepping the width by 0.7 mm lands the cut at many points along the text; each letter is two
    // QChars, so an odd length would mean an accent parted from its letter.
    for (double width = 1; width < 30; width += 0.7) {
        const QString shown = fittedText(kFont, text, width);
        EXPECT_EQ(shown.size() % 2, 0) << width << " mm: " << shown.size();
    }
}

TEST(EnginePrintTest, LayoutDrawsAWideNumberSmallerAndKeepsItWhole) {
    ReportDefinition r;
    r.font = kFont;
    // Two rows through one 12 mm field: the first value is too wide at the report font and must
    // shrink, the second fits and keeps the font as it is.
    r.rows = [] { return memoryRows({"v"}, {{1145584.70}, {1.5}}); };
    Band detail;
    detail.items << field({0, 0, 12, 5}, "v", "#,##0.00", Qt::AlignRight);
    r.bands << detail;
    PageCollector pages;
    layOut(r, pages);
    ASSERT_EQ(pages.pages.size(), 1);
    const QList<PageItem>& items = pages.pages[0].items;
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].text, "1.145.584,70");
    EXPECT_LT(items[0].font.pointSizeF(), kFont.pointSizeF());
    // The shrunken number has to fit inside the rectangle of its own item, not just some nominal
    // width.
    EXPECT_LE(textWidthMm(items[0].font, items[0].text), items[0].rect.width());
    EXPECT_EQ(items[1].text, "1,50");
    EXPECT_EQ(items[1].font, kFont);
}

// A page header with a single label gives layOut something to place, so one page is collected for
// export and printing.
ReportDefinition onePage(QPageLayout::Orientation orientation) {
    ReportDefinition r;
    r.orientation = orientation;
    Band header;
    header.kind = BandKind::PageHeader;
    header.items << label({0, 0, 50, 5}, "Página");
    r.bands << header;
    return r;
}

TEST(EnginePrintTest, PdfAndPrinterPagesAreA4InTheReportsOrientation) {
    const struct {
        QPageLayout::Orientation orientation;
        // A4 is 595 by 842 points, and the landscape case swaps width and height.
        const char* mediaBox; // in points
    } cases[] = {{QPageLayout::Portrait, "/MediaBox [0 0 595.000000 842.000000]"},
                 {QPageLayout::Landscape, "/MediaBox [0 0 842.000000 595.000000]"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mediaBox);
        QTemporaryDir dir;
        PageCollector pages;
        layOut(onePage(c.orientation), pages);

        const QString pdf = dir.filePath("r.pdf");
        exportPages(pages.pages, ExportFormat::Pdf, pdf);
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Searching the raw bytes for the MediaBox entry checks the page size exportPages wrote
        // without parsing the PDF.
        EXPECT_TRUE(file.readAll().contains(c.mediaBox));

        // A printer left on Letter in the other orientation.
        QPrinter printer(QPrinter::HighResolution);
        // The printer writes a PDF file into the temporary directory, so no physical device is
        // needed.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("printed.pdf"));
        printer.setPageSize(QPageSize(QPageSize::Letter));
        printer.setPageOrientation(c.orientation == QPageLayout::Portrait ? QPageLayout::Landscape
                                                                          : QPageLayout::Portrait);
        printPages(pages.pages, printer);
        // printPages has to replace both the paper size and the opposite orientation set above;
        // the checks read the printer's layout after the call.
        EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
        EXPECT_EQ(printer.pageLayout().orientation(), c.orientation);
    }
}

} // namespace
