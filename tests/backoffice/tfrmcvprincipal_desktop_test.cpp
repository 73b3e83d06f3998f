// "Integração Korda" as the user reaches it in the demo installation: a code refused on leaving its
// field, the posting run from "Exporta Notas", an invoice put back to not exported, the settings
// written back on closing, and the keys: Enter moves on, Escape leaves a refused code out.
#include "backoffice/demo.h"
#include "common/inifile.h"
#include "data/database.h"
#include "data/demo.h"
#include "nfe/backofficefile.h"
#include "support/desktop.h"
#include "support/textfit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace brasalis::test {
namespace {

// Finds the visible top-level window named TfrmCvPrincipal; it returns null once that window is
// closed or hidden, so child() then returns null too.
QWidget* window() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "TfrmCvPrincipal" && top->isVisible()) return top;
    return nullptr;
}

template <typename T> T* child(const QString& name) {
    QWidget* w = window();
    return w ? w->findChild<T*>(name) : nullptr;
}

// The message list's lines in order; empty when the window or the list is not there.
QStringList listed() {
    QStringList lines;
    if (auto* list = child<QListWidget>("lbMensagens"))
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
    return lines;
}

// Opens the SQLite file under its own connection name and reads the first column of the first row;
// it gives -1 when the query returns no row. The query is finished and the database closed inside
// the block, so no copy remains when removeDatabase runs.
int count(const QString& path, const QString& sql) {
    const QString connection = "korda-desktop-check";
    int n = -1;
    {
        QSqlDatabase db = data::createSqliteDatabase(path, connection);
        QSqlQuery q = data::exec(db, sql);
        if (q.next()) n = q.value(0).toInt();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return n;
}

// Runs against a demo installation in a temporary folder; the test is skipped when the demo back
// office cannot be installed.
TEST(KordaDesktop, RefusedCodeExportRunUndoAndSettingsWrittenOnClosing) {
    QTemporaryDir install;
    data::writeDemoInstallation(install.path());
    if (!nfe::installDemoBackOffice(install.path())) GTEST_SKIP() << "SQLite ODBC driver not installed";
    ASSERT_TRUE(backoffice::installDemoIntegration(install.path()));
    const QString company = QDir(install.path()).filePath("empresa1.db");
    Desktop desktop(install.path());
    desktop.run([&] {
        desktop.enterCompany(0);
        desktop.menu("TfrmCvPrincipal");
        ASSERT_TRUE(desktop.waitForWindow("TfrmCvPrincipal"));
        // The active window's frame must fit a 1024x768 screen.
        EXPECT_TRUE(desktop.gui([] {
            QWidget* w = QApplication::activeWindow();
            return w->frameGeometry().width() <= 1024 && w->frameGeometry().height() <= 768;
        }));
        EXPECT_EQ(desktop.gui([] { return child<QLineEdit>("edEmpresa")->text(); }), "001");

        // A company code the back office does not know is refused and the cursor comes back.
        desktop.key(Qt::Key_P, Qt::AltModifier);
        desktop.gui([] { child<QLineEdit>("edEmpresa")->setFocus(); });
        // Ctrl+A selects the field's text, so the typed code replaces it.
        desktop.key(Qt::Key_A, Qt::ControlModifier);
        desktop.type("999");
        // The expected box is registered before the Tab that makes the code's check run; its text,
        // including the leading space, must match exactly.
        desktop.expectBox(" Erro - Código da Empresa não cadastrado na retaguarda: 999");
        desktop.key(Qt::Key_Tab);
        // After the refusal the focus stays on the company field instead of moving on.
        EXPECT_EQ(desktop.focusWidgetName(), "edEmpresa");
        desktop.key(Qt::Key_A, Qt::ControlModifier);
        desktop.type("001");
        desktop.key(Qt::Key_Tab);
        EXPECT_EQ(desktop.focusWidgetName(), "edFilial");

        // The payable's number no longer follows the invoice's.
        desktop.gui([] { child<QCheckBox>("ckNumIgualNF")->setFocus(); });
        // Space toggles the check box; the "0" stored for NumIitIgualNF in the INI at the end
        // confirms the change was kept.
        desktop.key(Qt::Key_Space);

        desktop.click("btExporta");
        // The run may take time, so it is polled for up to 60000 ms until "Fim de Processamento"
        // appears in the message list.
        EXPECT_TRUE(desktop.waitFor(
            [&] { return desktop.gui([] { return listed().contains("Fim de Processamento"); }); }, 60000));

        // Putting one invoice back: found by kind and number, confirmed, its mark cleared.
        desktop.key(Qt::Key_M, Qt::AltModifier);
        desktop.gui([] { child<QLineEdit>("edNumNF")->setFocus(); });
        desktop.type("999999");
        desktop.expectBox("Não Foi Possível encontrar esta NF");
        desktop.key(Qt::Key_Tab);
        EXPECT_EQ(desktop.focusWidgetName(), "edNumNF");
        desktop.key(Qt::Key_A, Qt::ControlModifier);
        desktop.type("3265");
        desktop.key(Qt::Key_Tab);
        // Invoice 3265 of the demo data shows its export date once found.
        EXPECT_EQ(desktop.gui([] { return child<QLabel>("lbExportado")->text(); }), "20/11/2026");
        // "Sim" is the answer given to the confirmation that btVolta raises.
        desktop.expectBox("Confirma Voltar Nota para não Exportada?", "Sim");
        desktop.click("btVolta");
        EXPECT_EQ(desktop.gui([] { return child<QLabel>("lbExportado")->text(); }), "");
        desktop.key(Qt::Key_Escape);
        ASSERT_TRUE(desktop.waitForWindow("TFMain"));
        desktop.menu("Sair");
        EXPECT_TRUE(desktop.waitForExit());
    });
    // Every box the run showed must have been expected by the test.
    for (const Desktop::Box& box : desktop.boxes())
        EXPECT_TRUE(box.expected) << box.text.toStdString();
    const QString backOffice = QDir(install.path()).filePath("retaguarda.db");
    const int invoices = count(company, "SELECT COUNT(*) FROM nfe");
    EXPECT_GT(invoices, 0);
    // Exactly one invoice remains not exported: the one put back.
    EXPECT_EQ(count(company, "SELECT COUNT(*) FROM nfe WHERE Dat_exportacao IS NULL"), 1);
    EXPECT_GT(count(backOffice, "SELECT COUNT(*) FROM MV"), 0);
    // The posting writes as many Diario rows as MV rows.
    EXPECT_EQ(count(backOffice, "SELECT COUNT(*) FROM MV"), count(backOffice, "SELECT COUNT(*) FROM Diario"));
    common::IniFile ini;
    ASSERT_TRUE(ini.load(common::findFileCaseInsensitive(install.path(), "Carvao.INI")));
    const QString section = ini.value("Empresa", "1");
    EXPECT_EQ(ini.value(section, "NumIitIgualNF"), "0");
    EXPECT_EQ(ini.value(section, "Empresa"), "001");
    EXPECT_EQ(ini.value(section, "TempoRetaguardaAtivo"), "0");
}

TEST(KordaDesktop, DemoSettingsPassTheirChecksEnterMovesOnAndEscapeLeavesARefusedCodeOut) {
    QTemporaryDir install;
    data::writeDemoInstallation(install.path());
    if (!nfe::installDemoBackOffice(install.path())) GTEST_SKIP() << "SQLite ODBC driver not installed";
    ASSERT_TRUE(backoffice::installDemoIntegration(install.path()));
    // The INI is read before the run, so the branch can be compared after the refused code.
    common::IniFile before;
    ASSERT_TRUE(before.load(common::findFileCaseInsensitive(install.path(), "Carvao.INI")));
    const QString section = before.value("Empresa", "1");
    const QString branch = before.value(section, "Filial");
    Desktop desktop(install.path());
    desktop.run([&] {
        desktop.enterCompany(0);
        desktop.menu("TfrmCvPrincipal");
        ASSERT_TRUE(desktop.waitForWindow("TfrmCvPrincipal"));

        // Every code the demo's settings name passes its check: Tab goes through the whole page.
        desktop.key(Qt::Key_P, Qt::AltModifier);
        desktop.gui([] { child<QLineEdit>("edEmpresa")->setFocus(); });
        QStringList visited;
        // At most 40 Tabs, stopping once edProdutosCodOutro is reached. A refused code would hold
        // the focus, so reaching the last fields shows that every earlier code passed its check.
        for (int i = 0; i < 40 && !visited.contains("edProdutosCodOutro"); ++i) {
            desktop.key(Qt::Key_Tab);
            visited << desktop.focusWidgetName();
        }
        EXPECT_TRUE(visited.contains("edProdutosCodMuda")) << visited.join(' ').toStdString();
        EXPECT_TRUE(visited.contains("edProdutosCodOutro")) << visited.join(' ').toStdString();

        // The tab that puts an invoice back shows its texts whole at the size of a 1024x768 screen.
        desktop.key(Qt::Key_M, Qt::AltModifier);
        desktop.gui([] {
            QWidget* w = window();
            // The window is resized to the size it would have on a 1024x768 screen; cutTexts then
            // lists the texts that no longer show whole.
            w->resize(test::sizeOnLargestScreen(w));
        });
        desktop.settle();
        EXPECT_EQ(desktop.gui([] { return cutTexts(window()); }), QStringList());
        desktop.key(Qt::Key_P, Qt::AltModifier);

        // Enter leaves a field as Tab does: on to the next one, or back with the refused code's message.
        desktop.gui([] { child<QLineEdit>("edEmpresa")->setFocus(); });
        // Return on a code that passes its check moves on like Tab.
        desktop.key(Qt::Key_Return);
        EXPECT_EQ(desktop.focusWidgetName(), "edFilial");
        desktop.key(Qt::Key_A, Qt::ControlModifier);
        desktop.type("77");
        desktop.expectBox(" Erro - Código da Filial não cadastrado na  Empresa da retaguarda: 77");
        desktop.key(Qt::Key_Return);
        // Return on the refused branch leaves the focus on edFilial.
        EXPECT_EQ(desktop.focusWidgetName(), "edFilial");

        // Escape closes; the refused branch does not reach the settings.
        desktop.key(Qt::Key_Escape);
        ASSERT_TRUE(desktop.waitForWindow("TFMain"));
        desktop.menu("Sair");
        EXPECT_TRUE(desktop.waitForExit());
    });
    for (const Desktop::Box& box : desktop.boxes())
        EXPECT_TRUE(box.expected) << box.text.toStdString();
    // The refused branch's box must be the only one the run showed.
    EXPECT_EQ(desktop.boxTexts(),
              QStringList{" Erro - Código da Filial não cadastrado na  Empresa da retaguarda: 77"});
    common::IniFile ini;
    ASSERT_TRUE(ini.load(common::findFileCaseInsensitive(install.path(), "Carvao.INI")));
    // The refused value 77 must not be written; the branch stays as it was before the run, and the
    // other demo values such as ProdutosCodMuda stay intact.
    EXPECT_EQ(ini.value(section, "Filial"), branch);
    EXPECT_EQ(ini.value(section, "ProdutosCodMuda"), "MUDA");
}

} // namespace
} // namespace brasalis::test
