#pragma once
// The private CUPS server that scripts/test starts (scripts/cups): one raw queue whose every job lands
// whole as a file in a folder the tests read back. Without the server (a bare ctest run) the tests
// that need it skip.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace brasalis::test {

// Why the print server cannot be used, or empty when it can.
QString printServerMissing();

// Skips the current test when scripts/test did not start the print server.
#define BRASALIS_SKIP_WITHOUT_PRINT_SERVER()                                                                 \
    do {                                                                                                     \
        const QString missing_ = ::brasalis::test::printServerMissing();                                     \
        if (!missing_.isEmpty()) GTEST_SKIP() << missing_.toStdString();                                     \
    } while (false)

// The test server's queue, "BrasalisPDF".
QString printQueue();

// One job as the queue received it.
struct PrintedJob {
    QString path;     // its file in the output folder
    QByteArray bytes; // what the program sent: a PDF from Qt, the form's own bytes from a raw job
    QString text;     // a PDF's text as laid out on its pages (pdftotext -layout); empty otherwise
    int pages = 0;    // a PDF's number of pages (pdfinfo); 0 otherwise
};

// Waits until the queue has finished every job sent so far, then removes their files, so the next job
// read is the test's own. Returns false (with a test failure) when the queue does not empty in time.
bool clearPrintedJobs();

// Waits up to the deadline for `count` jobs to land after the last clearPrintedJobs() and returns them
// in the order the queue took them; nullopt (with a test failure naming what landed) when they do not.
std::optional<QList<PrintedJob>> waitForPrintedJobs(int count, int timeoutMs = 20000);
// The one job printed since the last clear.
std::optional<PrintedJob> waitForPrintedJob(int timeoutMs = 20000);

// For its life CUPS knows no printer at all (its server out of reach), as on a machine without
// printers. Made on the thread that prints (the program's main thread), before it prints.
class NoPrinters {
  public:
    NoPrinters();
    ~NoPrinters();
    NoPrinters(const NoPrinters&) = delete;
    NoPrinters& operator=(const NoPrinters&) = delete;

  private:
    QByteArray m_server;
    bool m_hadServer = false;
};

// A PDF's text and page count, as read back from a printed job; for PDF files written by other roads too.
QString pdfText(const QString& path);
int pdfPageCount(const QString& path);

} // namespace brasalis::test
