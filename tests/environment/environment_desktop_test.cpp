// The SIAM export and the guide listings as the user reaches them: from the "&IBAMA/IEF" menu of the
// demo installation, typed from the keyboard, the real file dialog and message boxes answered.
#include "support/desktop.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace brasalis;
using namespace brasalis::test;

namespace {

// Drives the demo installation from its main menu with keystrokes and clicks, and checks what the
// real windows, message boxes and file dialogs show, for the SIAM export and the two guide
// listings. Each test runs its steps inside `Desktop::run`. Expected boxes and file-dialog answers
// are queued with `expectBox` and `expectFileDialog` before the action that raises them. Widget
// state is read on the GUI thread through `gui` and `named`, and the recorded box texts are
// compared once the run has ended. `named` looks only among visible top-level windows with the
// given object name and returns the first child with that name, or null.
template <class T> T* named(const QString& window, const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == window && top->isVisible())
            if (T* w = top->findChild<T*>(name)) return w;
    return nullptr;
}

TEST(EnvironmentDesktop, SiamFileOfTheDemoCompany) {
    QTemporaryDir out;
    const QString path = out.filePath("siam.xml");
    Desktop desktop;
    desktop.run([&] {
        // Enters the first company of the demo installation, which has invoices, so the later
        // selection finds rows.
        desktop.enterCompany(0);
        desktop.menu("TFExportSiam");
        ASSERT_TRUE(desktop.waitForWindow("TFExportSiam"));
        EXPECT_EQ(desktop.focusWidgetName(), "DataIni");
        // The export window's frame must fit on a 1024 by 768 screen.
        EXPECT_TRUE(desktop.gui([] {
            QWidget* w = QApplication::activeWindow();
            return w->frameGeometry().width() <= 1024 && w->frameGeometry().height() <= 768;
        }));
        // Queued before the Return on the empty start date that raises it. Focus then stays on
        // DataIni.
        desktop.expectBox("Favor informar a data inicial do período");
        desktop.key(Qt::Key_Return);
        EXPECT_EQ(desktop.focusWidgetName(), "DataIni");
        // Dates are typed as eight digits, day, month and year, into the date field.
        desktop.type("01102026");
        desktop.key(Qt::Key_Tab);
        desktop.type("30112026");
        desktop.key(Qt::Key_Return);
        const int rows =
            desktop.gui([] { return named<QTableView>("TFExportSiam", "Grade")->model()->rowCount(); });
        EXPECT_GT(rows, 0);

        // An empty answer cancels the dialog, and the check right after the click confirms that no
        // file appears.
        desktop.expectFileDialog(QString()); // cancelled: nothing is written
        desktop.click("GeraArquivoBtn");
        EXPECT_FALSE(QFile::exists(path));
        desktop.expectFileDialog(path);
        desktop.click("GeraArquivoBtn");
        // The written file is also shown in the window, ending with the closing tag of the
        // document.
        EXPECT_TRUE(desktop.gui([] {
            return named<QPlainTextEdit>("TFExportSiam", "ArquivoGerado")
                ->toPlainText()
                .trimmed()
                .endsWith("</prestacao-contas>");
        }));
        desktop.click("Sair");
        EXPECT_TRUE(desktop.waitForWindow("TFMain"));
        desktop.menu("Sair");
        EXPECT_TRUE(desktop.waitForExit());
    });
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file opens with an ISO-8859-1 XML declaration and ends its lines with CR LF.
    EXPECT_TRUE(bytes.startsWith("<?xml version='1.0' encoding=\"iso-8859-1\" ?>\r\n"));
    EXPECT_TRUE(bytes.contains("<minas-gerais>"));
    // The date message and then the text "Gera Arquivo para Siam" once for each of the two presses
    // of GeraArquivoBtn.
    EXPECT_EQ(desktop.boxTexts(), (QStringList{"Favor informar a data inicial do período",
                                               "Gera Arquivo para Siam", "Gera Arquivo para Siam"}));
}

TEST(EnvironmentDesktop, GuideListingsFromTheMenu) {
    Desktop desktop;
    desktop.run([&] {
        desktop.enterCompany(0);
        desktop.menu("TFRel_transito");
        ASSERT_TRUE(desktop.waitForWindow("TFRel_transito"));
        // Return lands on OK, which builds the transit listing into the Memo.
        desktop.key(Qt::Key_Return); // "OK" has the focus
        EXPECT_TRUE(desktop.gui([] {
            return named<QPlainTextEdit>("TFRel_transito", "Memo")
                ->toPlainText()
                .contains("Relação das Guias em Transito");
        }));
        desktop.click("Sair");
        EXPECT_TRUE(desktop.waitForWindow("TFMain"));

        desktop.menu("TFRel_lote");
        ASSERT_TRUE(desktop.waitForWindow("TFRel_lote"));
        desktop.type("01092026");
        desktop.key(Qt::Key_Tab);
        desktop.type("30112026");
        desktop.click("Imprimir");
        ASSERT_TRUE(desktop.waitForWindow("PreviewWindow"));
        EXPECT_EQ(desktop.gui([] { return QApplication::activeWindow()->windowTitle(); }),
                  "Rel. de lotes de remessas de guias");
        // Escape closes the preview and hands the focus back to the lot window.
        desktop.key(Qt::Key_Escape);
        EXPECT_EQ(desktop.focusWindowName(), "TFRel_lote");
        // A state without lots.
        desktop.expectBox("Não existe entrada para esta selecão");
        // Two tabs from the start date reach the UF combo, where typing the state's letters
        // selects it.
        desktop.click("DataIni");
        desktop.key(Qt::Key_Tab);
        desktop.key(Qt::Key_Tab);
        EXPECT_EQ(desktop.focusWidgetName(), "UF");
        desktop.type("AC");
        EXPECT_EQ(desktop.gui([] { return named<QComboBox>("TFRel_lote", "UF")->currentText(); }), "AC");
        desktop.click("Imprimir");
        // Lets the message box raised by Imprimir be answered before Sair is clicked.
        desktop.settle();
        desktop.click("Sair");
        EXPECT_TRUE(desktop.waitForWindow("TFMain"));
        desktop.menu("Sair");
        EXPECT_TRUE(desktop.waitForExit());
    });
    // The box for the empty state is the only one raised in the whole run.
    EXPECT_EQ(desktop.boxTexts(), QStringList{"Não existe entrada para esta selecão"});
}

} // namespace
