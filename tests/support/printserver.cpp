/*
 * Drives a private CUPS server from tests by running the lpstat, pdftotext and pdfinfo
 * command-line tools and polling the output folder where finished jobs land. A test clears the
 * queue first, then prints, then waits for the jobs and reads each back as bytes and, for PDFs, as
 * text and page count. Failures are reported as gtest failures rather than thrown. NoPrinters
 * temporarily points CUPS at an unreachable server and makes libcups reread the setting.
 */
#include "printserver.h"

#include "deadline.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace brasalis::test {

namespace {

QString outputFolder() {
    return qEnvironmentVariable("BRASALIS_TEST_PRINT_OUT");
}

struct Run {
    bool ok = false;
    QByteArray out;
    QString error;
};

// Allows a scaled 10 s to start and 30 s to finish. Success needs a normal exit with code 0, and
// stderr is read only to explain a failure.
Run run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted(scaledMs(10000)))
        return {false, {}, program + QStringLiteral(" did not start: ") + process.errorString()};
    if (!process.waitForFinished(scaledMs(30000))) {
        process.kill();
        // Waits for the killed process to end before the QProcess object goes out of scope.
        process.waitForFinished();
        return {false, {}, program + QStringLiteral(" did not finish")};
    }
    Run result;
    result.out = process.readAllStandardOutput();
    result.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!result.ok)
        result.error =
            program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

// Jobs land as job-<id>; a job still being written has another name.
QList<QFileInfo> landedJobs() {
    QList<QFileInfo> jobs;
    static const QRegularExpression name(QStringLiteral("^job-(\\d+)$"));
    for (const QFileInfo& info : QDir(outputFolder()).entryInfoList(QDir::Files))
        if (name.match(info.fileName()).hasMatch()) jobs.append(info);
    std::sort(jobs.begin(), jobs.end(), [](const QFileInfo& a, const QFileInfo& b) {
        // Sorts by numeric id: mid(4) drops "job-", so job-10 follows job-9 instead of sitting
        // between job-1 and job-2 as name order would put it.
        return a.fileName().mid(4).toInt() < b.fileName().mid(4).toInt();
    });
    return jobs;
}

// Sleeps a short while between polls of something an outside process does.
void pause() {
    QThread::msleep(50);
}

} // namespace

QString printServerMissing() {
    // Both variables are needed: the server address for lpstat and libcups, and the folder to read
    // jobs from.
    if (qEnvironmentVariableIsEmpty("CUPS_SERVER") || outputFolder().isEmpty())
        return QStringLiteral("no test print server: CUPS_SERVER and BRASALIS_TEST_PRINT_OUT are set by "
                              "scripts/test (scripts/cups start; eval \"$(scripts/cups env)\")");
    if (!QFileInfo(outputFolder()).isDir())
        return QStringLiteral("the test print server's output folder %1 is missing").arg(outputFolder());
    return {};
}

QString printQueue() {
    const QString queue = qEnvironmentVariable("BRASALIS_TEST_PRINT_QUEUE");
    return queue.isEmpty() ? QStringLiteral("BrasalisPDF") : queue;
}

bool clearPrintedJobs() {
    QDeadlineTimer deadline(scaledMs(20000));
    for (;;) {
        // lpstat -o lists the jobs still pending on the queue; empty output means it has finished
        // them all.
        const Run pending = run(QStringLiteral("lpstat"), {QStringLiteral("-o"), printQueue()});
        if (!pending.ok) {
            ADD_FAILURE() << pending.error.toStdString();
            return false;
        }
        if (pending.out.trimmed().isEmpty()) break;
        if (deadline.hasExpired()) {
            ADD_FAILURE() << "the test queue still holds jobs: " << pending.out.toStdString();
            return false;
        }
        pause();
    }
    // Files are removed only once the queue is idle, so no earlier job lands afterwards and is
    // read as the test's own.
    for (const QFileInfo& job : landedJobs())
        QFile::remove(job.filePath());
    return true;
}

std::optional<QList<PrintedJob>> waitForPrintedJobs(int count, int timeoutMs) {
    QDeadlineTimer deadline(scaledMs(timeoutMs));
    QList<QFileInfo> files = landedJobs();
    // Polls every 50 ms and stops as soon as at least count jobs are present, so extra jobs are
    // returned too rather than waited out.
    while (files.size() < count && !deadline.hasExpired()) {
        pause();
        files = landedJobs();
    }
    if (files.size() < count) {
        // The long listing of the queue goes into the failure message to show what was still
        // pending.
        const Run queue =
            run(QStringLiteral("lpstat"), {QStringLiteral("-l"), QStringLiteral("-o"), printQueue()});
        ADD_FAILURE() << count << " printed job(s) expected, " << files.size()
                      << " landed; the queue holds: " << queue.out.toStdString() << queue.error.toStdString();
        return std::nullopt;
    }
    QList<PrintedJob> jobs;
    for (const QFileInfo& info : files) {
        PrintedJob job;
        job.path = info.filePath();
        QFile file(job.path);
        // A file that cannot be opened keeps empty bytes and is then handled as a non-PDF job.
        if (file.open(QIODevice::ReadOnly)) job.bytes = file.readAll();
        if (job.bytes.startsWith("%PDF")) {
            job.text = pdfText(job.path);
            job.pages = pdfPageCount(job.path);
        }
        jobs.append(job);
    }
    return jobs;
}

std::optional<PrintedJob> waitForPrintedJob(int timeoutMs) {
    std::optional<QList<PrintedJob>> jobs = waitForPrintedJobs(1, timeoutMs);
    if (!jobs) return std::nullopt;
    // With more than one job this only records a failure; the last job by id is still returned.
    EXPECT_EQ(jobs->size(), 1) << "more than one job printed";
    return jobs->last();
}

namespace {

// libcups keeps the server it read from CUPS_SERVER; forgetting it makes the next call read it again.
void forgetCupsServer() {
    void* cups = dlopen("libcups.so.2", RTLD_LAZY);
    if (!cups) {
        ADD_FAILURE() << "libcups.so.2 not found: " << dlerror();
        return;
    }
    using SetServer = void (*)(const char*);
    if (auto setServer = reinterpret_cast<SetServer>(dlsym(cups, "cupsSetServer")))
        setServer(nullptr);
    else
        ADD_FAILURE() << "cupsSetServer not found in libcups";
}

} // namespace

NoPrinters::NoPrinters()
    : m_server(qgetenv("CUPS_SERVER")), m_hadServer(qEnvironmentVariableIsSet("CUPS_SERVER")) {
    // Points CUPS_SERVER at a socket path in the temporary folder, then has libcups forget its
    // cached server so the new value takes effect.
    qputenv("CUPS_SERVER",
            QDir::temp().filePath(QStringLiteral("brasalis-no-print-server.sock")).toLocal8Bit());
    forgetCupsServer();
}

NoPrinters::~NoPrinters() {
    // Restores an unset variable as unset, not as an empty value.
    if (m_hadServer)
        qputenv("CUPS_SERVER", m_server);
    else
        qunsetenv("CUPS_SERVER");
    forgetCupsServer();
}

QString pdfText(const QString& path) {
    // -layout keeps column positions, and "-" sends the text to standard output.
    const Run text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                                       QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!text.ok) ADD_FAILURE() << text.error.toStdString();
    return QString::fromUtf8(text.out);
}

int pdfPageCount(const QString& path) {
    const Run info = run(QStringLiteral("pdfinfo"), {path});
    if (!info.ok) {
        ADD_FAILURE() << info.error.toStdString();
        return 0;
    }
    // The multiline option lets ^ match at the start of any line of pdfinfo's output: "Pages:
    // 3" yields 3. Without a match the empty capture converts to 0.
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"),
                                          QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pages.match(QString::fromUtf8(info.out));
    if (!match.hasMatch()) ADD_FAILURE() << "pdfinfo names no page count for " << path.toStdString();
    return match.captured(1).toInt();
}

} // namespace brasalis::test
