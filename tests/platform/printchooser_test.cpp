// Where a print job goes: the chooser's answers without any queue, its dialog's entries, and the
// text jobs printed where it says.
#include "platform/printchooser.h"

#include "forms/guard.h"
#include "support/fakes.h"
#include "support/printserver.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace brasalis;
using platform::PrintTarget;

namespace {

// Answers the chooser's dialog once it is up: reads its entries, then acts on its box.
struct DialogAnswer {
    // Filled by the timer callback in chooseWithDialog with every item of the "Impressora" box, in
    // order, before act runs, so a test sees the list as first shown.
    QStringList entries;
    QString shown; // the entry preselected
    // Optional; when unset the dialog is accepted with its preselected entry.
    std::function<void(QComboBox*)> act;
};

// Arms a zero-delay timer before calling choose because choose runs the dialog modally: the timer
// fires inside the dialog's event loop, records the box and acts on it, then accepts. If no box
// named "Impressora" is found, the test fails and any dialog is rejected so choose still returns.
// answer is captured by reference and outlives the timer, since choose blocks until the dialog
// closes.
std::optional<PrintTarget> chooseWithDialog(platform::QtPrintChooser& chooser, bool rawForm,
                                            DialogAnswer& answer) {
    QTimer::singleShot(0, [&answer] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        auto* box = dialog ? dialog->findChild<QComboBox*>(QStringLiteral("Impressora")) : nullptr;
        if (!box) {
            ADD_FAILURE() << "no print dialog";
            if (dialog) dialog->reject();
            return;
        }
        for (int i = 0; i < box->count(); ++i)
            answer.entries << box->itemText(i);
        answer.shown = box->currentText();
        if (answer.act) answer.act(box);
        dialog->accept();
    });
    return chooser.choose(rawForm, nullptr);
}

// Returns whatever target holds and counts calls in asked, so a test can check how often one job
// asks and can make the job give up by resetting target.
class ScriptedChooser : public platform::PrintChooser {
  public:
    std::optional<PrintTarget> target;
    int asked = 0;
    std::optional<PrintTarget> choose(bool, QWidget*) override {
        ++asked;
        return target;
    }
};

} // namespace

// No queue at all: a text job says so and offers the PDF file; every refusal ends the job.
TEST(PrintChooser, WithoutAnyQueueATextJobOffersThePdfFile) {
    // Each case feeds one yes/no answer and one file choice to the fake dialogs; fileDialogs is
    // the number of file dialogs expected, 0 when the PDF offer is declined.
    struct Case {
        const char* name;
        bool answer;
        QString file;
        std::optional<PrintTarget> target;
        int fileDialogs;
    } cases[] = {
        {"accepted", true, "/tmp/romaneio.pdf", PrintTarget{PrintTarget::Kind::PdfFile, "/tmp/romaneio.pdf"},
         1},
        {"file dialog cancelled", true, "", std::nullopt, 1},
        {"declined", false, "/tmp/romaneio.pdf", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeDialogs dialogs;
        dialogs.answers.enqueue(c.answer);
        dialogs.fileChoices.enqueue(c.file);
        platform::CurrentPrinter current;
        // The queue lister returns no queues, which is what makes choose ask the no-printer
        // question instead of showing the dialog.
        platform::QtPrintChooser chooser(dialogs, current, [] { return QStringList(); });
        EXPECT_EQ(chooser.choose(false, nullptr), c.target);
        EXPECT_EQ(dialogs.texts(), QStringList{platform::kNoPrinterOfferPdf});
        // QStringList(n, caption) builds n copies, so the declined case expects no file dialog at
        // all.
        EXPECT_EQ(dialogs.fileCaptions, QStringList(c.fileDialogs, platform::kPrintToPdf));
    }
}

// The dialog lists the queues, then the PDF file; a raw form takes a typed path or queue as well.
TEST(PrintChooser, DialogOffersQueuesThePdfFileAndForRawFormsAPath) {
    const QStringList queues{"MATRICIAL", "LASER"};
    test::FakeDialogs dialogs;
    platform::CurrentPrinter current;
    platform::QtPrintChooser chooser(dialogs, current, [&] { return queues; });

    DialogAnswer first;
    // With no act, the first queue is preselected and accepted.
    EXPECT_EQ(chooseWithDialog(chooser, false, first), (PrintTarget{PrintTarget::Kind::Queue, "MATRICIAL"}));
    EXPECT_EQ(first.entries, (QStringList{"MATRICIAL", "LASER", platform::kPrintToPdf}));
    EXPECT_EQ(first.shown, "MATRICIAL");

    // The PDF entry comes last, after every queue, so index count() - 1 selects it.
    DialogAnswer pdf{{}, {}, [](QComboBox* box) { box->setCurrentIndex(box->count() - 1); }};
    dialogs.fileChoices.enqueue("/tmp/frete.pdf");
    EXPECT_EQ(chooseWithDialog(chooser, false, pdf),
              (PrintTarget{PrintTarget::Kind::PdfFile, "/tmp/frete.pdf"}));
    EXPECT_EQ(dialogs.fileCaptions, QStringList{platform::kPrintToPdf});

    // In raw mode the box takes typed text: the expected kinds show a path-like text becoming a
    // Path with its surrounding spaces trimmed, and a bare name becoming a Queue even when it is
    // not listed.
    struct Typed {
        QString text;
        PrintTarget target;
    } typed[] = {{"/dev/usb/lp0", {PrintTarget::Kind::Path, "/dev/usb/lp0"}},
                 {" /tmp/nota.prn ", {PrintTarget::Kind::Path, "/tmp/nota.prn"}},
                 {"OUTRA", {PrintTarget::Kind::Queue, "OUTRA"}}};
    for (const Typed& t : typed) {
        DialogAnswer raw{{}, {}, [&t](QComboBox* box) { box->lineEdit()->setText(t.text); }};
        EXPECT_EQ(chooseWithDialog(chooser, true, raw), t.target) << t.text.toStdString();
        EXPECT_EQ(raw.entries, (QStringList{"MATRICIAL", "LASER", platform::kPrintToPdf}));
    }
    EXPECT_EQ(dialogs.texts(), QStringList()) << "with queues nothing is asked before the dialog";
}

// The choice made with "Selecionar impressora" is the entry preselected: a queue or the PDF file.
TEST(PrintChooser, TheRunsChoiceIsPreselected) {
    test::FakeDialogs dialogs;
    platform::CurrentPrinter current;
    platform::QtPrintChooser chooser(dialogs, current, [] { return QStringList{"MATRICIAL", "LASER"}; });
    // current is shared with the chooser, so choosing here changes which entry the next dialog
    // preselects.
    current.choosePrinter("LASER");
    DialogAnswer queue;
    EXPECT_EQ(chooseWithDialog(chooser, false, queue), (PrintTarget{PrintTarget::Kind::Queue, "LASER"}));
    EXPECT_EQ(queue.shown, "LASER");

    current.choosePdfFile();
    // The file chosen has no extension; the expected target shows ".pdf" added.
    dialogs.fileChoices.enqueue("/tmp/recibo");
    DialogAnswer pdf;
    EXPECT_EQ(chooseWithDialog(chooser, true, pdf),
              (PrintTarget{PrintTarget::Kind::PdfFile, "/tmp/recibo.pdf"}));
    EXPECT_EQ(pdf.shown, platform::kPrintToPdf);
}

TEST(ChoosingTextPrinter, PrintsWhereTheChooserSaysAndStopsSilentlyWhenGivenUp) {
    QTemporaryDir dir;
    ScriptedChooser chooser;
    platform::CurrentPrinter current;
    platform::ChoosingTextPrinter printer(chooser, current);

    // A PDF target lets the printed job be checked by reading the file back.
    chooser.target = PrintTarget{PrintTarget::Kind::PdfFile, dir.filePath("romaneio.pdf")};
    printer.printSections(
        {platform::TextSection{{"ROMANEIO 501"}, 11}, platform::TextSection{{"OBS FINAL"}, 9}});
    EXPECT_EQ(chooser.asked, 1) << "one question for one job of two sizes";
    // Both sections, at sizes 11 and 9, are expected on one page of one file: one job, not two.
    EXPECT_EQ(test::pdfPageCount(chooser.target->name), 1);
    EXPECT_TRUE(test::pdfText(chooser.target->name).contains("ROMANEIO 501"));
    EXPECT_TRUE(test::pdfText(chooser.target->name).contains("OBS FINAL"));

    // Given up: the action stops where the job was, and no message is shown.
    chooser.target.reset();
    // Fresh fakes, so any message the refusal showed would be caught here.
    test::FakeDialogs dialogs;
    bool after = false;
    // guard is expected to return false because print does not return normally when the chooser
    // gives no target, which also leaves after false.
    EXPECT_FALSE(forms::guard(dialogs, [&] {
        printer.print({"NOTA"});
        after = true;
    }));
    EXPECT_FALSE(after);
    EXPECT_EQ(dialogs.texts(), QStringList());
}

TEST(ChoosingTextPrinter, PrintsOnTheQueueChosen) {
    BRASALIS_SKIP_WITHOUT_PRINT_SERVER();
    // Earlier jobs are cleared so that waitForPrintedJob returns this one.
    ASSERT_TRUE(test::clearPrintedJobs());
    ScriptedChooser chooser;
    chooser.target = PrintTarget{PrintTarget::Kind::Queue, test::printQueue()};
    platform::CurrentPrinter current;
    platform::ChoosingTextPrinter printer(chooser, current);
    QStringList lines;
    // 150 lines at size 10 are more than one page holds, which the pages check below relies on.
    for (int i = 1; i <= 150; ++i)
        lines << QStringLiteral("GUIA %1 EM TRANSITO").arg(i);
    printer.print(lines, QStringLiteral("Courier New"), 10);
    const std::optional<test::PrintedJob> job = test::waitForPrintedJob();
    ASSERT_TRUE(job);
    EXPECT_TRUE(job->text.contains("GUIA 1 EM TRANSITO"));
    EXPECT_TRUE(job->text.contains("GUIA 150 EM TRANSITO"));
    EXPECT_GT(job->pages, 1) << "a long listing goes on to the next pages";
}
