// Printing a report from its preview, keyboard first: "Imprimir" (Ctrl+P) to the test print server's
// queue and to a PDF file, after "Configurar impressora" (Ctrl+Shift+P) too, with no printer at all,
// and after a choice in "Selecionar impressora". What the queue or the file received is read back.
#include "platform/currentprinter.h"
#include "reports/engine/export.h"
#include "reports/windows/previewwindow.h"
#include "shell/mainmenu.h"
#include "support/desktop.h"
#include "support/printserver.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace brasalis;
using test::Desktop;

namespace {

// From the script: the demo's first company, a report's selection window from the menu, the demo's
// two months typed, and the preview shown.
void previewTheDemoPeriod(Desktop& desktop, const QString& className) {
    desktop.enterCompany(0);
    desktop.menu(className);
    ASSERT_TRUE(desktop.waitForWindow(className));
    desktop.key(Qt::Key_Home);
    desktop.type(QStringLiteral("01102026"));
    desktop.key(Qt::Key_Tab);
    desktop.type(QStringLiteral("30112026"));
    desktop.click(QStringLiteral("Imprimir"));
    ASSERT_TRUE(desktop.waitForWindow(QStringLiteral("PreviewWindow")));
}

reports::PreviewWindow* preview() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<reports::PreviewWindow*>(w); p && p->isVisible()) return p;
    return nullptr;
}

// The texts of the first line of the preview's first and last pages, and its page count: what the
// printed job must show.
struct Shown {
    QStringList texts;
    int pages = 0;
};

Shown shownInPreview() {
    Shown shown;
    const QList<reports::Page>& pages = preview()->pages();
    shown.pages = int(pages.size());
    for (const reports::Page* page : {&pages.first(), &pages.last()}) {
        const QList<QStringList> lines = reports::printedLines(*page);
        for (const QString& text : lines.first())
            if (!text.trimmed().isEmpty()) shown.texts << text.trimmed();
    }
    return shown;
}

void expectPrinted(const QString& text, int pages, const Shown& shown) {
    EXPECT_EQ(pages, shown.pages);
    for (const QString& t : shown.texts)
        EXPECT_TRUE(text.contains(t)) << "\"" << t.toStdString() << "\" not printed in:\n"
                                      << text.toStdString();
}

// From the script: the printer dialog that has the focus, its entry chosen (a queue or the PDF file,
// with the file typed in its field, or left as the dialog offers it when file is empty) and accepted,
// back in the window that opened it.
void chooseInPrinterDialog(Desktop& desktop, const QString& backIn, const QString& entry,
                           const QString& file = {}) {
    ASSERT_TRUE(desktop.waitForWindow(QStringLiteral("PrinterDialog")));
    const QStringList listed = desktop.gui([&] {
        QStringList names;
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        auto* printers = dialog ? dialog->findChild<QComboBox*>(QStringLiteral("printers")) : nullptr;
        if (!printers) return names;
        for (int i = 0; i < printers->count(); ++i)
            names << printers->itemText(i);
        printers->setCurrentIndex(printers->findText(entry));
        if (!file.isEmpty())
            if (auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("filename"))) field->setText(file);
        return names;
    });
    ASSERT_TRUE(listed.contains(entry)) << listed.join(" | ").toStdString();
    desktop.key(Qt::Key_Return);
    ASSERT_TRUE(desktop.waitForWindow(backIn));
}

QByteArray head(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(5) : QByteArray();
}

} // namespace

// Ctrl+P in a preview prints on the run's printer (the test server's queue is the default); after
// "Configurar impressora" it prints where the dialog said: the queue, or the PDF file typed there.
TEST(DesktopPrinting, PreviewPrintsToTheQueueAndToThePdfFileOfThePrinterSetup) {
    BRASALIS_SKIP_WITHOUT_PRINT_SERVER();
    enum class Road { CtrlP, SetupQueue, SetupFile };
    for (const Road road : {Road::CtrlP, Road::SetupQueue, Road::SetupFile}) {
        SCOPED_TRACE(int(road));
        platform::CurrentPrinter::instance().clear();
        ASSERT_TRUE(test::clearPrintedJobs());
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("relatorio.pdf"));
        Desktop desktop;
        Shown shown;
        desktop.run([&] {
            ASSERT_NO_FATAL_FAILURE(previewTheDemoPeriod(desktop, QStringLiteral("TFRel_nfe")));
            shown = desktop.gui(shownInPreview);
            if (road != Road::CtrlP) {
                desktop.key(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
                ASSERT_NO_FATAL_FAILURE(chooseInPrinterDialog(
                    desktop, QStringLiteral("PreviewWindow"),
                    road == Road::SetupFile ? platform::CurrentPrinter::pdfFileEntry() : test::printQueue(),
                    road == Road::SetupFile ? pdf : QString()));
            }
            desktop.key(Qt::Key_P, Qt::ControlModifier);
            EXPECT_EQ(desktop.focusWindowName(), QStringLiteral("PreviewWindow"));
        });
        EXPECT_EQ(desktop.boxTexts(), QStringList());
        if (road == Road::SetupFile) {
            ASSERT_EQ(head(pdf), QByteArray("%PDF-"));
            expectPrinted(test::pdfText(pdf), test::pdfPageCount(pdf), shown);
            EXPECT_TRUE(test::waitForPrintedJobs(0).has_value());
        } else {
            const std::optional<test::PrintedJob> job = test::waitForPrintedJob();
            ASSERT_TRUE(job);
            expectPrinted(job->text, job->pages, shown);
        }
    }
}

// With no printer at all, Ctrl+P asks for the PDF file instead of failing; a job given no file
// prints nothing and leaves the printer setup working, so choosing the PDF file there prints.
TEST(DesktopPrinting, WithoutPrintersThePreviewPrintsToAPdfFile) {
    platform::CurrentPrinter::instance().clear();
    test::NoPrinters noPrinters;
    QTemporaryDir out;
    const QString asked = out.filePath(QStringLiteral("pedido.pdf"));
    const QString typed = out.filePath(QStringLiteral("configurado.pdf"));
    Desktop desktop;
    Shown shown;
    desktop.run([&] {
        ASSERT_NO_FATAL_FAILURE(previewTheDemoPeriod(desktop, QStringLiteral("TFResumo")));
        shown = desktop.gui(shownInPreview);
        desktop.expectFileDialog(QString()); // the first job: no file given
        desktop.key(Qt::Key_P, Qt::ControlModifier);
        desktop.expectFileDialog(asked);
        desktop.key(Qt::Key_P, Qt::ControlModifier);
        desktop.key(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_NO_FATAL_FAILURE(chooseInPrinterDialog(desktop, QStringLiteral("PreviewWindow"),
                                                      platform::CurrentPrinter::pdfFileEntry(), typed));
        desktop.key(Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(desktop.focusWindowName(), QStringLiteral("PreviewWindow"));
    });
    const QString caption = platform::CurrentPrinter::pdfFileEntry();
    EXPECT_EQ(desktop.boxes(), (QList<Desktop::Box>{{Desktop::Box::File, caption, QString(), true},
                                                    {Desktop::Box::File, caption, asked, true}}));
    for (const QString& pdf : {asked, typed}) {
        SCOPED_TRACE(pdf.toStdString());
        ASSERT_EQ(head(pdf), QByteArray("%PDF-"));
        expectPrinted(test::pdfText(pdf), test::pdfPageCount(pdf), shown);
    }
}

// "Selecionar impressora" lists the test server's queue and the PDF file; the choice holds for the
// run's previews: the queue takes their jobs, or each job asks for its PDF file, offered in the folder
// of the file named in the dialog.
TEST(DesktopPrinting, SelecionarImpressoraChoosesTheQueueOrThePdfFileForTheRun) {
    BRASALIS_SKIP_WITHOUT_PRINT_SERVER();
    for (const bool toFile : {false, true}) {
        SCOPED_TRACE(toFile ? "PDF file" : "queue");
        platform::CurrentPrinter::instance().clear();
        ASSERT_TRUE(test::clearPrintedJobs());
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("escolhido.pdf"));
        Desktop desktop;
        Shown shown;
        QString offeredIn;
        desktop.onBox = [&](QWidget* box) {
            if (auto* dialog = qobject_cast<QFileDialog*>(box))
                offeredIn = dialog->directory().absolutePath();
        };
        desktop.run([&] {
            desktop.enterCompany(0);
            desktop.menu(shell::kSelectPrinterAction);
            // Qt's dialog takes the PDF file only with a file named in it; the jobs ask for theirs.
            ASSERT_NO_FATAL_FAILURE(
                chooseInPrinterDialog(desktop, QStringLiteral("TFMain"),
                                      toFile ? platform::CurrentPrinter::pdfFileEntry() : test::printQueue(),
                                      toFile ? out.filePath(QStringLiteral("no-dialogo.pdf")) : QString()));
            EXPECT_EQ(desktop.focusWindowName(), QStringLiteral("TFMain"));
            desktop.menu(QStringLiteral("TFResumo"));
            ASSERT_TRUE(desktop.waitForWindow(QStringLiteral("TFResumo")));
            desktop.key(Qt::Key_Home);
            desktop.type(QStringLiteral("01102026"));
            desktop.key(Qt::Key_Tab);
            desktop.type(QStringLiteral("30112026"));
            desktop.click(QStringLiteral("Imprimir"));
            ASSERT_TRUE(desktop.waitForWindow(QStringLiteral("PreviewWindow")));
            shown = desktop.gui(shownInPreview);
            if (toFile) desktop.expectFileDialog(pdf);
            desktop.key(Qt::Key_P, Qt::ControlModifier);
            EXPECT_EQ(desktop.focusWindowName(), QStringLiteral("PreviewWindow"));
            // The preview's printer setup opens on the run's choice.
            desktop.key(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
            ASSERT_TRUE(desktop.waitForWindow(QStringLiteral("PrinterDialog")));
            const QStringList setup = desktop.gui([] {
                QWidget* dialog = QApplication::activeModalWidget();
                auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
                auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
                return QStringList{printers ? printers->currentText() : QString(),
                                   file && file->isEnabled() ? file->text() : QString()};
            });
            EXPECT_EQ(setup,
                      (QStringList{toFile ? platform::CurrentPrinter::pdfFileEntry() : test::printQueue(),
                                   toFile ? out.filePath(QStringLiteral("Resumo das Entradas de Carvão.pdf"))
                                          : QString()}));
            desktop.key(Qt::Key_Escape);
            EXPECT_TRUE(desktop.waitForWindow(QStringLiteral("PreviewWindow")));
        });
        const platform::CurrentPrinter& chosen = platform::CurrentPrinter::instance();
        EXPECT_EQ(chosen.toPdfFile(), toFile);
        EXPECT_EQ(chosen.printerName(), toFile ? QString() : test::printQueue());
        if (toFile) {
            EXPECT_EQ(desktop.boxTexts(), QStringList{platform::CurrentPrinter::pdfFileEntry()});
            EXPECT_EQ(QDir(offeredIn), QDir(out.path())) << "the folder of the file typed in the dialog";
            ASSERT_EQ(head(pdf), QByteArray("%PDF-"));
            expectPrinted(test::pdfText(pdf), test::pdfPageCount(pdf), shown);
        } else {
            EXPECT_EQ(desktop.boxTexts(), QStringList());
            const std::optional<test::PrintedJob> job = test::waitForPrintedJob();
            ASSERT_TRUE(job);
            expectPrinted(job->text, job->pages, shown);
        }
    }
    platform::CurrentPrinter::instance().clear();
}
