/*
 * Keeps the run's printer choice in one shared instance: a queue name with an optional page
 * layout, or PDF-file mode with the file named when it was chosen. The choosing methods keep these
 * fields consistent: the name is empty in PDF mode, and the layout is dropped on every change
 * except a dialog's queue choice. A job calls setUpJob, which resolves jobPrinterName and either
 * points the QPrinter at that queue or asks, through the Dialogs seam, for a PDF file named after
 * the job. prepareDialog and pdfFileFor let a printer dialog reopen on the PDF entry with that
 * file.
 */
#include "platform/currentprinter.h"

#include "platform/dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>

namespace brasalis::platform {

CurrentPrinter& CurrentPrinter::instance() {
    // Built on first call and kept until exit; every caller shares the same choice.
    static CurrentPrinter current;
    return current;
}

QStringList CurrentPrinter::choices() {
    QStringList names = QPrinterInfo::availablePrinterNames();
    const QString preferred = QPrinterInfo::defaultPrinterName();
    // removeAll returns how many it removed, so the default moves only when listed: ["A","B","C"]
    // with default "B" gives ["B","A","C", PDF entry]; an empty default moves nothing.
    if (names.removeAll(preferred) > 0) names.prepend(preferred);
    names.append(pdfFileEntry());
    return names;
}

QString CurrentPrinter::jobPrinterName() const {
    // The empty result sends setUpJob to the PDF file question.
    if (m_pdfFile) return {};
    // A queue chosen and gone since is still tried: the job then says it cannot print there.
    if (!m_name.isEmpty()) return m_name;
    // Without a chosen queue the job falls to the system default, then to the first known queue.
    const QString preferred = QPrinterInfo::defaultPrinterName();
    if (!preferred.isEmpty()) return preferred;
    const QStringList known = QPrinterInfo::availablePrinterNames();
    return known.isEmpty() ? QString() : known.first();
}

void CurrentPrinter::choosePrinter(const QString& name) {
    m_name = name;
    m_pdfFile = false;
    m_offeredFile.clear();
    // A page layout belongs to the queue it was set up for, so any new choice drops it.
    m_layout.reset();
}

void CurrentPrinter::choosePdfFile(const QString& offeredFile) {
    m_name.clear();
    m_pdfFile = true;
    m_offeredFile = offeredFile;
    m_layout.reset();
}

void CurrentPrinter::choose(const QPrinter& printer) {
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        choosePdfFile(printer.outputFileName());
        return;
    }
    choosePrinter(printer.printerName());
    // choosePrinter has just reset the layout, so it must be set after that call.
    m_layout = printer.pageLayout();
}

void CurrentPrinter::clear() {
    m_name.clear();
    m_pdfFile = false;
    m_offeredFile.clear();
    m_layout.reset();
}

void CurrentPrinter::apply(QPrinter& printer) const {
    // Without a chosen queue, including PDF mode, the printer is left as Qt made it.
    if (m_name.isEmpty()) return;
    printer.setPrinterName(m_name);
    if (m_layout) printer.setPageLayout(*m_layout);
}

bool CurrentPrinter::setUpJob(QPrinter& printer, Dialogs& dialogs, const QString& jobName) const {
    printer.setDocName(jobName);
    const QString name = jobPrinterName();
    if (!name.isEmpty()) {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(name);
        // The kept layout applies only when the job goes to the chosen queue, not to a fallback
        // default.
        if (m_layout && name == m_name) printer.setPageLayout(*m_layout);
        return true;
    }
    // Reached both in PDF mode and when no queue exists; in the latter m_offeredFile is empty, so
    // only the job name is offered.
    const QString file = askPdfFile(dialogs, jobName, m_offeredFile);
    if (file.isEmpty()) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    return true;
}

namespace {

// A job's title as a file name (it may hold what a file name cannot), in the folder of offeredFile.
QString jobFile(const QString& jobName, const QString& offeredFile) {
    QString name = jobName.trimmed();
    // Each run of disallowed characters becomes one "-": "Relatório: Jan/Fev" gives "Relatório-
    // Jan-Fev".
    name.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]+")), QStringLiteral("-"));
    if (name.isEmpty()) name = QStringLiteral("impressao");
    name += QStringLiteral(".pdf");
    const QFileInfo chosen(offeredFile);
    // A bare name comes back when no file was offered or its folder no longer exists; the caller
    // decides where it goes.
    return !offeredFile.isEmpty() && chosen.dir().exists() ? chosen.dir().filePath(name) : name;
}

} // namespace

QString CurrentPrinter::pdfFileFor(const QString& jobName) const {
    const QString file = jobFile(jobName, m_offeredFile);
    // A bare name is placed in the user's documents folder.
    if (QFileInfo(file).isAbsolute()) return file;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(file);
}

void CurrentPrinter::prepareDialog(QWidget& printDialog, const QString& pdfFile) {
    if (auto* buttons = printDialog.findChild<QDialogButtonBox*>())
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) ok->setText(QStringLiteral("OK"));
    if (pdfFile.isEmpty()) return;
    const QString file = pdfFile;
    // The dialog adds its PDF entry when it is shown: chosen once its loop runs.
    QMetaObject::invokeMethod(
        &printDialog,
        [&printDialog, file] {
            auto* printers = printDialog.findChild<QComboBox*>(QStringLiteral("printers"));
            // Without the "printers" box or the PDF entry nothing is changed, and the dialog opens
            // as Qt sets it.
            const int entry = printers ? printers->findText(pdfFileEntry()) : -1;
            if (entry < 0) return;
            printers->setCurrentIndex(entry);
            if (auto* field = printDialog.findChild<QLineEdit*>(QStringLiteral("filename"));
                field && !file.isEmpty())
                field->setText(file);
        },
        Qt::QueuedConnection);
}

QString CurrentPrinter::askPdfFile(Dialogs& dialogs, const QString& jobName, const QString& offeredFile) {
    const QString offered = jobFile(jobName, offeredFile);
    QString file = dialogs.saveFileName(pdfFileEntry(), QStringLiteral("PDF (*.pdf)"), offered);
    if (file.isEmpty()) return {};
    // The suffix test ignores case: "rel.PDF" is kept, "rel" becomes "rel.pdf", "rel.txt" becomes
    // "rel.txt.pdf".
    if (QFileInfo(file).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
        file += QStringLiteral(".pdf");
    return file;
}

} // namespace brasalis::platform
