#pragma once
// Where a print job goes: a print queue of the system, a PDF file, or, for the raw forms, a device or
// file path typed by the user. Every job asks before it prints, so a yard without a printer still gets
// its documents on file.
#include "platform/currentprinter.h"
#include "platform/dialogs.h"
#include "platform/textprinter.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace brasalis::platform {

inline const QString kPrintToPdf = CurrentPrinter::pdfFileEntry();
// Said before the PDF file is offered to a job with nowhere else to go.
inline const QString kNoPrinterOfferPdf = QStringLiteral(
    "Nenhuma impressora disponível para imprimir. Deseja gravar o documento em um arquivo PDF?");
// Shown above the choices of a raw form when the system has no print queue.
inline const QString kNoPrinterRawNote =
    QStringLiteral("Nenhuma impressora disponível. Imprima para um arquivo PDF ou digite o caminho do "
                   "dispositivo ou arquivo.");

struct PrintTarget {
    enum class Kind { Queue, PdfFile, Path };
    Kind kind = Kind::Queue;
    QString name; // the queue's name, or the file's or device's path
    bool operator==(const PrintTarget&) const = default;
};

// The print queues the system knows (CUPS), its default first.
QStringList systemPrintQueues();

class PrintChooser {
  public:
    virtual ~PrintChooser() = default;
    // Where the job goes; nullopt when the user gave up. rawForm: a device or file path may be typed.
    virtual std::optional<PrintTarget> choose(bool rawForm, QWidget* parent) = 0;
};

// A dialog listing the queues and "Imprimir para arquivo (PDF)" (the run's choice preselected, else
// the system's default), whose file is asked through the dialogs seam. Without any queue, a
// text job asks at once whether to write the PDF file instead.
class QtPrintChooser : public PrintChooser {
  public:
    using QueueList = std::function<QStringList()>;
    QtPrintChooser(Dialogs& dialogs, const CurrentPrinter& current, QueueList queues = systemPrintQueues);
    std::optional<PrintTarget> choose(bool rawForm, QWidget* parent) override;

  private:
    std::optional<PrintTarget> askPdfFile(QWidget* parent);

    Dialogs& m_dialogs;
    const CurrentPrinter& m_current;
    QueueList m_queues;
};

// Thrown by a job whose destination the user did not give; the action stops without a message.
class PrintCancelled : public std::exception {
  public:
    const char* what() const noexcept override { return "print cancelled"; }
};

// Prints each text job where the chooser says: a queue through Qt, a PDF file through PdfTextPrinter.
// Throws PrintCancelled when the user gives up.
class ChoosingTextPrinter : public TextPrinter {
  public:
    ChoosingTextPrinter(PrintChooser& chooser, const CurrentPrinter& current);
    void print(const QStringList& lines, const QString& font = QStringLiteral("Courier New"),
               int pointSize = 10) override;
    void printSections(const QList<TextSection>& sections,
                       const QString& font = QStringLiteral("Courier New")) override;

  private:
    PrintChooser& m_chooser;
    const CurrentPrinter& m_current;
};

} // namespace brasalis::platform
