// The SIAM export window and the guides-in-transit window driven from the keyboard, with the
// dialogs double reading the exact messages and answering the file dialog.
#include "environment/windows/tfexportsiam.h"
#include "environment/windows/tfrel_lote.h"
#include "environment/windows/tfrel_transito.h"

#include "support/builders.h"
#include "support/modulefixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gmock/gmock.h>

using namespace brasalis;
using namespace brasalis::test;

namespace {

// Drives the SIAM export window and the two guide-listing windows directly on a module fixture for
// each backend. Keys and clicks go to the widgets, and the fixture's dialog double records every
// message and file-dialog caption and answers file dialogs from `fileChoices`. `SetUp` gives two
// states, two classes, a company, and two guides, and puts only guide 700001 on the single invoice
// dated 5 March 2026. That leaves guide 700002, with its driver, in transit. `open` shows and
// activates a window, `child` finds a widget and reports a missing name, and `typeInto` types from
// the start of a line edit.
class EnvironmentWindows : public ::testing::TestWithParam<std::string> {
  protected:
    ModuleFixture module{GetParam()};
    QTemporaryDir out;

    void SetUp() override {
        insertState(module.db(), "MG");
        insertState(module.db(), "GO");
        for (const char* name : {"EUCALIPTO", "PINUS"})
            insertRow(module.db(), "classe", {{"DES_CLASSE", name}});
        data::exec(module.db(), "UPDATE parametro SET NOM_EMPRESA = ?, CIC_EMPRESA = ?",
                   {"SIDERURGICA TESTE", "12345678000195"});
        // On the invoice below, so it is not in transit.
        insertRow(module.db(), "guia",
                  {{"COD_UF", "MG"}, {"NRO_GUIA", 700001}, {"Nro_Autorizacao", "0045127-A"}});
        // Not on any invoice, so it is the one line of the transit listing.
        insertRow(module.db(), "guia",
                  {{"COD_UF", "MG"}, {"NRO_GUIA", 700002}, {"NOM_MOTORISTA", "JAIR CORREA"}});
        // The entry's class is EUCALIPTO, which the class filter in the export test relies on.
        insertEntry(module.db(), 48201, "EF",
                    {{"Cod_uf_produtor", "MG"}, {"DES_CLASSE", "EUCALIPTO"}, {"QTD_M3_AVULSA", 20}});
        insertInvoice(
            module.db(), 48201, "EF", 101,
            {{"Dat_nfe", QDateTime(QDate(2026, 3, 5), QTime(0, 0))}, {"Nro_guia", 700001}, {"Qtd_m3", 20}});
    }

    // The window is made active and the test waits for it, so that key clicks sent through the
    // focus widget reach it.
    template <class Window> Window* open() {
        auto* window = new Window(module.openModule());
        window->show();
        QApplication::setActiveWindow(window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        return window;
    }
    template <class T = QWidget> T* child(QWidget* window, const char* name) {
        T* w = window->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // The cursor goes to position 0 before typing, so the keys fill the edit from its first
    // character.
    void typeInto(QWidget* window, const char* name, const QString& text) {
        auto* edit = child<QLineEdit>(window, name);
        edit->setFocus();
        edit->setCursorPosition(0);
        QTest::keyClicks(edit, text);
    }
};

TEST_P(EnvironmentWindows, SiamExportSelectsWritesAndShowsTheFile) {
    auto* window = open<environment::TFExportSiam>();
    // The fourteen-digit company number from `SetUp` is shown with the CNPJ mask.
    EXPECT_EQ(child<QLineEdit>(window, "CicEmpresa")->text(), "12.345.678/0001-95");

    // Gera Arquivo before any selection writes nothing.
    child<QPushButton>(window, "GeraArquivoBtn")->click();
    // Missing dates: the message, the cursor on the date.
    QTest::keyClick(child(window, "DataIni"), Qt::Key_Return);
    // After a date is typed, Return moves the focus to DataFim. The empty end date then raises the
    // third message, and this exact order is checked next.
    typeInto(window, "DataIni", "01032026");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "DataFim");
    EXPECT_EQ(module.dialogs.texts(), (QStringList{"Selecione as entradas antes de gerar o arquivo",
                                                   "Favor informar a data inicial do período",
                                                   "Favor informar a data final do período"}));
    module.dialogs.clear();

    // A period without invoices, then one with the invoice: Enter selects.
    typeInto(window, "DataFim", "04032026");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(module.dialogs.texts(), QStringList{"Não existe entrada para esta selecão"});
    typeInto(window, "DataFim", "31032026");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(child<QTableView>(window, "Grade")->model()->rowCount(), 1);

    // One class only: the list appears on the class the shared class table stands on.
    auto* classes = child<QComboBox>(window, "Classe");
    EXPECT_FALSE(classes->isVisible());
    // The class combo follows the shared class dataset, so moving that dataset to PINUS decides
    // what the list shows when it appears.
    module.dm->Classe().locate({"DES_CLASSE"}, {"PINUS"});
    child(window, "UmaEssencia")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(classes->isVisible());
    EXPECT_EQ(classes->currentText(), "PINUS");
    // Selecting by PINUS excludes the EUCALIPTO entry. The resulting message is checked on a copy
    // of the list and then removed from the record, so the count further down stays right.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(child<QTableView>(window, "Grade")->model()->rowCount(), 0);
    EXPECT_EQ(module.dialogs.texts().takeLast(), "Não existe entrada para esta selecão");
    module.dialogs.messages.removeLast();
    // Space again hides the list and drops the class filter, so the next selection finds the entry
    // again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_FALSE(classes->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(child<QTableView>(window, "Grade")->model()->rowCount(), 1);

    // A cancelled file dialog writes nothing; a named file is written and shown.
    const QString path = out.filePath("siam.xml");
    // A folder that does not exist: the reason is told and nothing is written.
    module.dialogs.fileChoices << out.filePath("nenhuma/siam.xml");
    child<QPushButton>(window, "GeraArquivoBtn")->click();
    // The record now holds the earlier no-entry message followed by the write error, which is why
    // index 1 is checked.
    ASSERT_EQ(module.dialogs.texts().size(), 2);
    EXPECT_TRUE(module.dialogs.texts()[1].startsWith("Não foi possível gravar o arquivo"))
        << module.dialogs.texts()[1].toStdString();
    EXPECT_TRUE(child<QPlainTextEdit>(window, "ArquivoGerado")->toPlainText().isEmpty());
    module.dialogs.clear();
    // The first answer cancels and the second names the file, one for each of the next two clicks.
    module.dialogs.fileChoices << QString() << path;
    child<QPushButton>(window, "GeraArquivoBtn")->click();
    EXPECT_FALSE(QFile::exists(path));
    child<QPushButton>(window, "GeraArquivoBtn")->click();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("<entrada numero=\"48201\">\r\n"));
    const QString shown = child<QPlainTextEdit>(window, "ArquivoGerado")->toPlainText();
    EXPECT_TRUE(shown.contains("<produto nome=\"CARVÃO\" />")) << shown.toStdString();
    // Captions recorded since the last clear, one for each of the two presses.
    EXPECT_EQ(module.dialogs.fileCaptions, (QStringList{"Gera Arquivo para Siam", "Gera Arquivo para Siam"}));
    EXPECT_TRUE(module.dialogs.texts().isEmpty());
    window->close();
}

TEST_P(EnvironmentWindows, TransitListingIsBuiltAndPrintedAsPlainText) {
    auto* window = open<environment::TFRel_transito>();
    auto* print = child<QPushButton>(window, "Imprimir");
    // Printing stays disabled until OK has built a listing.
    EXPECT_FALSE(print->isEnabled());
    child<QPushButton>(window, "OK")->click();
    ASSERT_TRUE(print->isEnabled());
    const QStringList shown = child<QPlainTextEdit>(window, "Memo")->toPlainText().split('\n');
    // Seven heading lines and one guide line, guide 700002 of JAIR CORREA.
    ASSERT_EQ(shown.size(), 8);
    EXPECT_TRUE(shown[7].startsWith("JAIR CORREA")) << shown[7].toStdString();

    print->setFocus();
    QTest::keyClick(print, Qt::Key_Space);
    // The printer double receives exactly the Memo's lines, in a fixed-pitch font.
    ASSERT_EQ(module.printer.jobs.size(), 1);
    EXPECT_EQ(module.printer.jobs[0].lines, shown);
    EXPECT_EQ(module.printer.jobs[0].font, "Courier New");
    EXPECT_EQ(module.printer.jobs[0].pointSize, 10);

    // Once the guide is on an invoice nothing is in transit.
    insertInvoice(module.db(), 48202, "EF", 102, {{"Nro_guia", 700002}});
    child<QPushButton>(window, "OK")->click();
    EXPECT_EQ(module.dialogs.texts(), QStringList{"Não existe guias em transito"});
    EXPECT_TRUE(child<QPlainTextEdit>(window, "Memo")->toPlainText().isEmpty());
    window->close();
}

// The lots are chosen by the day their guides were received.
TEST_P(EnvironmentWindows, LotListingNamesItsGroups) {
    auto* window = open<environment::TFRel_lote>();
    QStringList titles;
    for (const QGroupBox* group : window->findChildren<QGroupBox*>())
        titles << group->title();
    EXPECT_THAT(titles, ::testing::UnorderedElementsAre("Periodo de Recebimento", "Nº Guias "));
    window->close();
}

BRASALIS_INSTANTIATE_BACKENDS(EnvironmentWindows);

} // namespace
