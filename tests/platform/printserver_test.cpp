// The test print server itself: what Qt and lp send to its queue comes back whole, so the printing
// tests can trust what they read.
#include "support/printserver.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <gtest/gtest.h>

using namespace brasalis::test;

// Prints two pages with non-ASCII text through Qt's native path to the test queue, and expects the
// server to return a PDF job with both pages and the text intact.
TEST(TestPrintServer, QtJobComesBackAsPdfWithItsTextAndPages) {
    BRASALIS_SKIP_WITHOUT_PRINT_SERVER();
    ASSERT_TRUE(QPrinterInfo::availablePrinterNames().contains(printQueue()));
    ASSERT_TRUE(clearPrintedJobs());
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(printQueue());
        // NativeFormat shows the job goes to the queue rather than to a PDF file written by Qt.
        ASSERT_EQ(printer.outputFormat(), QPrinter::NativeFormat);
        QPainter painter;
        ASSERT_TRUE(painter.begin(&printer));
        painter.drawText(QPointF(100, 200), QStringLiteral("PRIMEIRA FOLHA São João"));
        printer.newPage();
        painter.drawText(QPointF(100, 200), QStringLiteral("SEGUNDA FOLHA"));
        ASSERT_TRUE(painter.end());
    }
    const std::optional<PrintedJob> job = waitForPrintedJob();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->pages, 2);
    EXPECT_TRUE(job->text.contains(QStringLiteral("PRIMEIRA FOLHA São João"))) << job->text.toStdString();
    EXPECT_TRUE(job->text.contains(QStringLiteral("SEGUNDA FOLHA"))) << job->text.toStdString();
}

TEST(TestPrintServer, RawJobComesBackByteForByte) {
    BRASALIS_SKIP_WITHOUT_PRINT_SERVER();
    ASSERT_TRUE(clearPrintedJobs());
    // The length is passed explicitly so every byte of the array is kept; the job must come back
    // identical.
    const QByteArray form("\x1b@NOTA\r\n\xc7\x0c", 10);
    QProcess lp;
    // With -o raw, lp passes the bytes on unchanged; they are written on stdin and the channel
    // closed so that lp can finish.
    lp.start(QStringLiteral("lp"),
             {QStringLiteral("-d"), printQueue(), QStringLiteral("-o"), QStringLiteral("raw")});
    ASSERT_TRUE(lp.waitForStarted());
    lp.write(form);
    lp.closeWriteChannel();
    ASSERT_TRUE(lp.waitForFinished());
    ASSERT_EQ(lp.exitCode(), 0) << lp.readAllStandardError().toStdString();
    const std::optional<PrintedJob> job = waitForPrintedJob();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->bytes, form);
    // A raw job is not a PDF, so no pages are counted.
    EXPECT_EQ(job->pages, 0);
}
