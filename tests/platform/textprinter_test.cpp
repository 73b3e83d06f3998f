/*
 * Tests printing lines of text. printFontFamily keeps an installed family and gives "Liberation
 * Mono" when "Courier New" is missing. PdfTextPrinter writes a PDF that goes on to a new page when
 * one is full, and prints sections of two sizes as one job. Both printers report failures as a
 * PrintError carrying a Portuguese message. Page counts are read from the PDF bytes themselves.
 */
#include "platform/printfont.h"
#include "platform/textprinter.h"
#include "support/printserver.h"

#include <QFile>
#include <QFontDatabase>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace brasalis::platform;

namespace {

// Returns an empty array when the file can't be opened, so the startsWith and page checks fail
// instead of throwing.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int pdfPages(const QByteArray& pdf) {
    // The lookahead skips "/Type /Pages", the page tree, so only page objects are counted. For
    // example, a one-page file has one of each and counts 1.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    return int(QString::fromLatin1(pdf).count(page));
}

QStringList numberedLines(int count) {
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(QStringLiteral("LINHA %1").arg(i, 4));
    return lines;
}

} // namespace

TEST(PrintFont, CourierNewIsReplacedOnlyWhenMissing) {
    const QString courier = printFontFamily(QStringLiteral("Courier New"));
    if (QFontDatabase::hasFamily(QStringLiteral("Courier New")))
        EXPECT_EQ(courier, QStringLiteral("Courier New"));
    else
        EXPECT_EQ(courier, QStringLiteral("Liberation Mono"));
    EXPECT_TRUE(QFontDatabase::hasFamily(courier));
    EXPECT_EQ(printFontFamily(QStringLiteral("Liberation Sans")), QStringLiteral("Liberation Sans"));
}

TEST(PdfTextPrinter, WritesTheLinesInTheStandInFont) {
    QTemporaryDir dir;
    PdfTextPrinter printer(dir.filePath(QStringLiteral("job.pdf")));
    printer.print({QStringLiteral("NOTA FISCAL"), QString(), QStringLiteral("   VALOR 1.234,56")});
    const QByteArray pdf = readAll(printer.path());
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_EQ(pdfPages(pdf), 1);
    // Spaces are removed because the test expects the family to appear in the PDF without them,
    // e.g. "LiberationMono".
    const QByteArray family =
        printFontFamily(QStringLiteral("Courier New")).remove(QLatin1Char(' ')).toLatin1();
    EXPECT_TRUE(pdf.contains(family)) << family.constData();
}

TEST(PdfTextPrinter, ContinuesOnANewPageWhenOneIsFull) {
    QTemporaryDir dir;
    PdfTextPrinter shortJob(dir.filePath(QStringLiteral("short.pdf")));
    shortJob.print(numberedLines(40), QStringLiteral("Courier New"), 10);
    PdfTextPrinter longJob(dir.filePath(QStringLiteral("long.pdf")));
    longJob.print(numberedLines(200), QStringLiteral("Courier New"), 10);
    EXPECT_EQ(pdfPages(readAll(shortJob.path())), 1);
    EXPECT_GT(pdfPages(readAll(longJob.path())), 1);
}

// A form whose notes are smaller: one job, one page, both sizes drawn.
TEST(PdfTextPrinter, SectionsOfTwoSizesAreOneJob) {
    QTemporaryDir dir;
    PdfTextPrinter printer(dir.filePath(QStringLiteral("form.pdf")));
    // 36 lines at 11 and 4 at 9 fit on one page; 100 lines of each do not.
    printer.printSections({TextSection{numberedLines(36), 11}, TextSection{numberedLines(4), 9}});
    EXPECT_EQ(pdfPages(readAll(printer.path())), 1);
    // The file is removed so that the count read next can only come from the second job.
    QFile::remove(printer.path());
    printer.printSections({TextSection{numberedLines(100), 11}, TextSection{numberedLines(100), 9}});
    EXPECT_GT(pdfPages(readAll(printer.path())), 1) << "a full page goes on to the next";
}

TEST(PdfTextPrinter, UnwritableFileIsReportedInPortuguese) {
    PdfTextPrinter printer(QStringLiteral("/nonexistent-folder/job.pdf"));
    try {
        printer.print({QStringLiteral("X")});
        FAIL() << "no error";
    } catch (const PrintError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Não foi possível gravar o arquivo /nonexistent-folder/job.pdf."));
    }
}

TEST(QtTextPrinter, NoPrinterIsReportedInPortuguese) {
    // With NoPrinters in scope, no printer is expected to be listed; if one still is, the test is
    // skipped.
    brasalis::test::NoPrinters noPrinters;
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "CUPS still lists printers";
    QtTextPrinter printer;
    try {
        printer.print({QStringLiteral("X")});
        FAIL() << "no error";
    } catch (const PrintError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Nenhuma impressora disponível para imprimir."));
    }
}
