// The batch window as the user reaches it: "Geração NFe" of the "&Arquivos" menu of the demo
// installation, typed from the keyboard, its message boxes answered.
#include "data/demo.h"
#include "data/outputfile.h"
#include "nfe/backofficefile.h"
#include "nfefixture.h"
#include "support/desktop.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace brasalis::test {
namespace {

QLineEdit* edit(const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "TFGeraTxtNFe" && top->isVisible())
            if (auto* e = top->findChild<QLineEdit*>(name)) return e;
    return nullptr;
}

// Selects what the field holds and types over it.
TEST(NfeDesktop, BatchOfOneInvoiceAndSelectionsThatFindNothing) {
    // The demo installation as brasalis-cli demo writes it, with its back office.
    QTemporaryDir install;
    data::writeDemoInstallation(install.path());
    ASSERT_TRUE(nfe::installDemoBackOffice(install.path())) << "SQLite ODBC driver not installed";
    Desktop desktop(install.path());
    const QString entrada = QDir(desktop.installDir()).absoluteFilePath("nfe/Entrada");
    desktop.run([&] {
        desktop.enterCompany(0);
        desktop.menu("TFGeraTxtNFe");
        ASSERT_TRUE(desktop.waitForWindow("TFGeraTxtNFe"));
        EXPECT_TRUE(desktop.gui([] {
            QWidget* w = QApplication::activeWindow();
            return w->frameGeometry().width() <= 1024 && w->frameGeometry().height() <= 768;
        }));
        // The initial texts, the series from the company's section.
        EXPECT_EQ(desktop.gui([] {
            QStringList texts;
            for (const char* name : {"edSerieIni", "edSerieFim", "edNumeroIni", "edNumeroFim", "edEmissaoIni",
                                     "edEmissaoFim", "edCpfCnpjIni", "edCpfCnpjFim"})
                texts << edit(name)->text();
            return texts;
        }),
                  QStringList({"1", "1", "0000000000", "9999999999", "00/00/0000", "99/99/9999",
                               "00000000000000", "99999999999999"}));

        // Operação: production; then the number typed once is the whole range.
        desktop.key(Qt::Key_Down);
        desktop.key(Qt::Key_Down);
        desktop.key(Qt::Key_Tab);
        desktop.key(Qt::Key_Tab);
        desktop.key(Qt::Key_Tab);
        EXPECT_EQ(desktop.focusWidgetName(), "edNumeroIni");
        desktop.retype("3005");
        desktop.key(Qt::Key_Tab);
        EXPECT_EQ(desktop.gui([] { return edit("edNumeroFim")->text(); }), "3005");
        desktop.expectBox(
            QString("Arquivos da NFe gravados em %1: 1 nota.").arg(QDir::toNativeSeparators(entrada)));
        desktop.key(Qt::Key_Return);
        EXPECT_EQ(desktop.focusWindowName(), "TFGeraTxtNFe");

        // While another run writes into nfe/Entrada, the batch says so and leaves its files.
        {
            data::OutputFileSet other(entrada);
            desktop.gui([] { edit("edNumeroIni")->setFocus(); });
            desktop.retype("3005");
            desktop.key(Qt::Key_Tab);
            desktop.expectBox(QString("Outra gravação de arquivos em %1 está em andamento nesta instalação; "
                                      "tente de novo quando ela terminar.")
                                  .arg(QDir::toNativeSeparators(entrada)));
            desktop.key(Qt::Key_Return);
        }
        desktop.gui([] { edit("edNumeroFim")->setFocus(); });

        // A date that is not one is told, and nothing is selected.
        desktop.key(Qt::Key_Tab);
        desktop.key(Qt::Key_Home);
        desktop.type("31022026");
        desktop.expectBox("'31/02/2026' não é uma data válida.");
        desktop.key(Qt::Key_Return);
        desktop.key(Qt::Key_Home);
        desktop.type("01012026");

        // An invoice number that does not exist.
        desktop.gui([] { edit("edNumeroIni")->setFocus(); });
        desktop.retype("999999");
        desktop.key(Qt::Key_Tab);
        desktop.expectBox("Nenuma nota foi encontrada com os critérios informados!");
        desktop.key(Qt::Key_Return);
        desktop.key(Qt::Key_Escape);
        ASSERT_TRUE(desktop.waitForWindow("TFMain"));
        desktop.menu("Sair");
        EXPECT_TRUE(desktop.waitForExit());
    });
    for (const Desktop::Box& box : desktop.boxes())
        EXPECT_TRUE(box.expected) << box.text.toStdString();
    const auto files = readFiles(entrada);
    EXPECT_EQ(files.keys(),
              QStringList({"mvCE011003005", "mvdeducoesCE011003005", "mvfinCE011003005",
                           "mvimpostosCE011003005", "mvitensCE011003005", "mvloteCE011003005"}));
    const QString movement = files.value("mvCE011003005").value(0);
    EXPECT_EQ(field(movement, 1, 4), "EMPR");
    EXPECT_EQ(field(movement, 94, 8), "00003005");
    // The demo's back office knows the producer.
    EXPECT_TRUE(field(movement, 779, 14).startsWith("F0")) << field(movement, 779, 14).toStdString();
}

} // namespace
} // namespace brasalis::test
