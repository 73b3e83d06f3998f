// Every registered report exported to PDF on the demo company: the file passes qpdf's check, the text a
// reader extracts from it is the text export's, page by page, and it is dated by the program's clock.
#include "data/database.h"
#include "data/demo.h"
#include "environment/windows/registration.h"
#include "reports/engine/export.h"
#include "reports/windows/registration.h"
#include "reports/reportframe.h"
#include "support/fakes.h"
#include "support/testdb.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace brasalis;
using namespace brasalis::test;
using namespace brasalis::reports;

namespace {

struct ProgramRun {
    int exitCode = -1;
    QString output;
};

// Runs a program of the system's PDF tools to its end.
ProgramRun runProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(30000)) return {-1, program + " não iniciou (scripts/setup instala)"};
    process.waitForFinished(120000);
    const bool finished =
        process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit;
    return {finished ? process.exitCode() : -1, QString::fromUtf8(process.readAll())};
}

QString readText(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

// The words of each page (pages parted by form feeds), sorted: the cells' order and the blanks between
// them differ between a reader's extraction and the text export, their texts do not.
QList<QStringList> wordsByPage(const QString& text) {
    QStringList pages = text.split(QChar('\f'));
    while (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    QList<QStringList> result;
    for (const QString& page : pages) {
        QStringList words = page.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
        words.sort();
        result << words;
    }
    return result;
}

class ReportPdf : public ::testing::TestWithParam<std::string> {
  protected:
    TestDatabase t{GetParam()};
    QTemporaryDir out;

    void SetUp() override {
        registerReports(); // other tests of this program may have registered only their own
        environment::registerEnvironment();
        data::fillDemoCompany(t.db(), 0);
    }

    ReportRun run(const QString& className) {
        ReportInput input;
        input.db = t.db();
        input.companyName = companyName(t.db());
        input.period = {data::kDemoStart.addDays(-30), data::kDemoStart.addDays(60)}; // the lots come first
        input.printedAt = QDateTime(QDate(2026, 12, 1), QTime(8, 0));
        return runReport(*ReportRegistry::find(className), input);
    }
};

TEST_P(ReportPdf, EveryReportWritesACheckedPdfHoldingItsTexts) {
    const FixedClock clock(QDateTime(QDate(2026, 12, 1), QTime(8, 0, 5)));
    const QStringList classes = ReportRegistry::classNames();
    ASSERT_FALSE(classes.isEmpty());
    for (const QString& className : classes) {
        SCOPED_TRACE(className.toStdString());
        const QString pdf = out.filePath(className + ".pdf"), text = out.filePath(className + ".txt"),
                      extracted = out.filePath(className + ".extraido.txt");
        const ReportRun pdfRun = run(className);
        ASSERT_TRUE(pdfRun.report.has_value()) << pdfRun.noDataMessage.toStdString();
        const int pages = exportReport(*pdfRun.report, ExportFormat::Pdf, pdf, clock);
        const ReportRun textRun = run(className);
        ASSERT_TRUE(textRun.report.has_value());
        exportReport(*textRun.report, ExportFormat::Text, text, clock);

        const ProgramRun check = runProgram("qpdf", {"--check", pdf});
        EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
        const ProgramRun extract = runProgram("pdftotext", {"-enc", "UTF-8", pdf, extracted});
        ASSERT_EQ(extract.exitCode, 0) << extract.output.toStdString();
        const QList<QStringList> expected = wordsByPage(readText(text));
        const QList<QStringList> found = wordsByPage(readText(extracted));
        EXPECT_EQ(found.size(), pages);
        ASSERT_EQ(found.size(), expected.size());
        for (qsizetype p = 0; p < found.size(); ++p)
            EXPECT_EQ(found[p], expected[p]) << "page " << p + 1;

        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains("/CreationDate(D:20261201080005)"));
    }
}

BRASALIS_INSTANTIATE_BACKENDS(ReportPdf);

} // namespace
