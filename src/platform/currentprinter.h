#pragma once
#include <QPageLayout>
#include <QString>
#include <QStringList>
#include <optional>

class QPrinter;
class QWidget;

namespace brasalis::platform {

class Dialogs;

// The printer chosen with "&Selecionar impressora" for the rest of the run; nothing is stored.
// The choice is a print queue or "Imprimir para arquivo (PDF)", after which every job asks for its
// file. Without a choice, jobs go to the system's default printer, else to the first one the system
// knows, and with no printer at all to a PDF file.
class CurrentPrinter {
  public:
    // The run's choice, shared by every print job and report.
    static CurrentPrinter& instance();

    // The entry for printing to a PDF file, as the printer dialogs name it.
    static QString pdfFileEntry() { return QStringLiteral("Imprimir para arquivo (PDF)"); }
    // The print queues the system knows (CUPS), the default first, then the PDF file entry.
    static QStringList choices();

    bool hasChoice() const { return m_pdfFile || !m_name.isEmpty(); }
    // The queue chosen; empty without a choice and when the PDF file was chosen.
    QString printerName() const { return m_name; }
    bool toPdfFile() const { return m_pdfFile; }

    // The queue a job goes to now: the chosen one, else the system's default, else the first the
    // system knows; empty for the PDF file and when there is no printer at all.
    QString jobPrinterName() const;

    void choosePrinter(const QString& name);
    // The jobs then ask for their files, offered in the folder of offeredFile (a file typed in the
    // printer dialog), else in the user's own folder.
    void choosePdfFile(const QString& offeredFile = {});
    // Keeps what a printer dialog set up: its printer and page layout, or the PDF file.
    void choose(const QPrinter& printer);
    void clear();

    // Directs a job to the chosen printer (left to the system default without a choice or with the
    // PDF file chosen).
    void apply(QPrinter& printer) const;
    // Directs a new job's printer to jobPrinterName(), or to a PDF file whose name it asks for (the
    // PDF file chosen, or no printer at all); false when the user gives no file.
    bool setUpJob(QPrinter& printer, Dialogs& dialogs, const QString& jobName) const;

    // Asks for the PDF file a job is written to, offering the job's name in the folder of offeredFile,
    // else in the user's own folder; ".pdf" is added to a name typed without it. Empty when the user
    // cancels.
    static QString askPdfFile(Dialogs& dialogs, const QString& jobName, const QString& offeredFile = {});
    // The PDF file a printer dialog offers for a job when the PDF file is the run's choice: the job's
    // name in the folder of the file named when it was chosen, else in the documents folder.
    QString pdfFileFor(const QString& jobName) const;
    // Before a printer dialog runs: its button accepts the choice (it does not print), and with a
    // pdfFile it opens on the PDF file entry with that file (Qt's own always opens on a queue).
    static void prepareDialog(QWidget& printDialog, const QString& pdfFile);

  private:
    QString m_name;
    bool m_pdfFile = false;
    QString m_offeredFile;
    std::optional<QPageLayout> m_layout;
};

} // namespace brasalis::platform
