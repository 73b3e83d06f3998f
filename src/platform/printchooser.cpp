/*
 * Decides where each print job goes and sends text jobs there. QtPrintChooser reads the queue list
 * on every call: with no queue and a job that is not a raw form it only asks whether to write a
 * PDF. Otherwise it shows a modal dialog listing the queues plus the PDF entry, preselects
 * CurrentPrinter's choice, and turns the accepted text into a PrintTarget of kind Queue, PdfFile
 * (after asking for the file) or Path. ChoosingTextPrinter calls choose for every job, prints
 * through PdfTextPrinter or QtTextPrinter, and throws PrintCancelled when no target comes back.
 */
#include "platform/printchooser.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace brasalis::platform {

// Orders the queues as CurrentPrinter::choices does, but without the PDF entry.
QStringList systemPrintQueues() {
    QStringList names = QPrinterInfo::availablePrinterNames();
    const QString preferred = QPrinterInfo::defaultPrinterName();
    if (names.removeAll(preferred) > 0) names.prepend(preferred);
    return names;
}

QtPrintChooser::QtPrintChooser(Dialogs& dialogs, const CurrentPrinter& current, QueueList queues)
    : m_dialogs(dialogs), m_current(current), m_queues(std::move(queues)) {}

std::optional<PrintTarget> QtPrintChooser::askPdfFile(QWidget* parent) {
    // The file is offered under the name of the window that prints.
    const QString title = parent ? parent->window()->windowTitle().trimmed() : QString();
    const QString path =
        CurrentPrinter::askPdfFile(m_dialogs, title.isEmpty() ? QStringLiteral("documento") : title);
    if (path.isEmpty()) return std::nullopt;
    return PrintTarget{PrintTarget::Kind::PdfFile, path};
}

std::optional<PrintTarget> QtPrintChooser::choose(bool rawForm, QWidget* parent) {
    if (!parent) parent = QApplication::activeWindow();
    // The list is read on each call, so queues added between jobs appear.
    const QStringList queues = m_queues();
    // A raw form skips the question and still opens the dialog, since a device or file path can be
    // typed there.
    if (queues.isEmpty() && !rawForm) {
        if (!m_dialogs.question(kNoPrinterOfferPdf)) return std::nullopt;
        return askPdfFile(parent);
    }

    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("PrintDestinationDialog"));
    dialog.setWindowTitle(QStringLiteral("Imprimir"));
    auto* layout = new QVBoxLayout(&dialog);
    if (queues.isEmpty()) {
        auto* note = new QLabel(kNoPrinterRawNote, &dialog);
        note->setObjectName(QStringLiteral("SemImpressora"));
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    layout->addWidget(new QLabel(rawForm
                                     ? QStringLiteral("Impressora (ou caminho do dispositivo ou arquivo):")
                                     : QStringLiteral("Impressora:"),
                                 &dialog));
    auto* box = new QComboBox(&dialog);
    box->setObjectName(QStringLiteral("Impressora"));
    box->setEditable(rawForm);
    box->setMinimumWidth(360);
    box->addItems(queues);
    box->addItem(kPrintToPdf);
    // The run's choice comes first to hand (a queue, or the PDF file); else the system's default,
    // listed first.
    const int chosen = m_current.toPdfFile() ? box->count() - 1 : queues.indexOf(m_current.printerName());
    box->setCurrentIndex(chosen >= 0 ? chosen : 0);
    layout->addWidget(box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (rawForm) {
        // Enter takes the entry as it stands, typed or not: the box's completion would keep the key.
        box->setInsertPolicy(QComboBox::NoInsert);
        QObject::connect(box->lineEdit(), &QLineEdit::returnPressed, &dialog, &QDialog::accept);
    }
    box->setFocus();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;

    // The text is trimmed before it is compared, so stray spaces around a typed path or queue name
    // do not matter.
    const QString text = box->currentText().trimmed();
    if (text == kPrintToPdf) return askPdfFile(parent);
    // Only a raw form gives a path: "/dev/usb/lp0" becomes Path, while "lp0" is taken as a queue
    // name.
    if (rawForm && text.startsWith(QLatin1Char('/'))) return PrintTarget{PrintTarget::Kind::Path, text};
    return PrintTarget{PrintTarget::Kind::Queue, text};
}

ChoosingTextPrinter::ChoosingTextPrinter(PrintChooser& chooser, const CurrentPrinter& current)
    : m_chooser(chooser), m_current(current) {}

void ChoosingTextPrinter::print(const QStringList& lines, const QString& font, int pointSize) {
    // A plain job is one section in the given point size.
    printSections({TextSection{lines, pointSize}}, font);
}

void ChoosingTextPrinter::printSections(const QList<TextSection>& sections, const QString& font) {
    // choose is called without rawForm, so the target is always a queue or a PDF file, never a
    // path.
    const std::optional<PrintTarget> target = m_chooser.choose(false, QApplication::activeWindow());
    // The user gave no destination, so the exception stops the action without a message.
    if (!target) throw PrintCancelled();
    if (target->kind == PrintTarget::Kind::PdfFile)
        PdfTextPrinter(target->name).printSections(sections, font);
    else
        QtTextPrinter(m_current, target->name).printSections(sections, font);
}

} // namespace brasalis::platform
