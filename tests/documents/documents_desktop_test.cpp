// The document windows as the clerk meets them: the program started from its company list, the entry
// window opened from the menu, each document opened by its button, everything typed on the keyboard
// and every message box answered as it appears.
#include "data/demo.h"
#include "documents/complementaryinvoice.h"
#include "invoicing/emitterhandoff.h"
#include "invoicing/simulatorinstall.h"
#include "support/desktop.h"
#include "support/testdb.h"

#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace brasalis;
using test::Desktop;

namespace {

class DocumentsDesktop : public ::testing::Test {
  protected:
    // The order of these members matters: the temporary folder exists before the demo installation
    // is written into it, and both exist before the Desktop is built on that path.
    QTemporaryDir dir;
    data::DemoSummary demo = data::writeDemoInstallation(dir.path());
    Desktop desktop{dir.path()};
    int ticket = 0;

    DocumentsDesktop() {
        // The emitter simulator is installed into the same folder as the demo installation, so
        // electronic invoices from the demo company go through it.
        invoicing::installEmitterSimulator(dir.path(), QStringLiteral(BRASALIS_EMITTER_SIMULATOR));
    }

    // A statement on the first company's database, beside the program.
    QVariant query(const QString& sql, const QVariantList& values = {}) {
        // Reads the first company's database file directly, outside the running program.
        return test::storedValue(demo.companies.at(0).databasePath, sql, values);
    }
    QString text(const QString& name) {
        return desktop.gui([name] {
            auto* edit = QApplication::activeWindow()->findChild<QLineEdit*>(name);
            // A missing field returns a readable "<name not found>" marker, so a failed
            // expectation shows the name instead of dereferencing null.
            return edit ? edit->text() : QStringLiteral("<%1 not found>").arg(name);
        });
    }
    QSize windowSize() {
        return desktop.gui([] { return QApplication::activeWindow()->frameGeometry().size(); });
    }
    // The demo's last invoiced entry (or the one given), typed in the entry window, and its document
    // button pressed.
    void openDocument(const QString& button, const QString& window, int chosen = 0) {
        // Without a chosen ticket, the test uses the highest entry that already has an "EF"
        // invoice.
        ticket = chosen ? chosen : query("SELECT MAX(Nro_entrada) FROM nfe WHERE Fato = 'EF'").toInt();
        ASSERT_GT(ticket, 0);
        desktop.enterCompany(0);
        desktop.menu("TFcompra");
        ASSERT_TRUE(desktop.waitForWindow("Fcompra"));
        desktop.retype(QString::number(ticket)); // the button takes the ticket typed
        desktop.click(button);
        ASSERT_TRUE(desktop.waitForWindow(window));
        const QSize size = windowSize();
        // Each document window has to fit inside 1024×768, frame included.
        EXPECT_LE(size.width(), 1024);
        EXPECT_LE(size.height(), 768);
    }
    void leaveProgram() {
        ASSERT_TRUE(desktop.waitForWindow("Fcompra"));
        // Leaving goes from the entry window back to TFMain and then through "Sair", and the test
        // expects the program to exit.
        desktop.closeBox("Fcompra");
        ASSERT_TRUE(desktop.waitForWindow("TFMain"));
        desktop.menu("Sair");
        EXPECT_TRUE(desktop.waitForExit());
    }
};

TEST_F(DocumentsDesktop, FreightPaymentTypedAndSavedWithEscape) {
    desktop.run([&] {
        openDocument("NPS", "TFNPS");
        desktop.tabTo("Vlr_unit");
        desktop.retype("0");
        desktop.key(Qt::Key_Tab); // into "Descrição"
        desktop.key(Qt::Key_Tab); // into "Vr. Total": 0
        // A unit value of 0 makes the RPA total 0, so the box "Valor RPA invalido" appears when
        // the cursor reaches that field; afterwards the focus has to be back on TFNPS.
        desktop.expectBox("Valor RPA invalido");
        desktop.key(Qt::Key_Tab);
        desktop.settle();
        EXPECT_EQ(desktop.focusWindowName(), "TFNPS");
        desktop.tabTo("Vlr_unit");
        desktop.retype("80");
        desktop.tabTo("Vlr_rpa");
        desktop.key(Qt::Key_Tab);
        desktop.tabTo("Vlr_liq");
        desktop.key(Qt::Key_Escape);
        leaveProgram();
    });
    EXPECT_EQ(desktop.boxTexts(), QStringList{"Valor RPA invalido"});
    const double quantity = query("SELECT Qtd_m3 FROM rpa WHERE Nro_entrada = ?", {ticket}).toDouble();
    EXPECT_GT(quantity, 0);
    // The saved RPA amount is the quantity × 80, and the net is that amount minus the tax, fuel,
    // advance and other deductions stored on the same row.
    EXPECT_NEAR(query("SELECT Vlr_rpa FROM rpa WHERE Nro_entrada = ?", {ticket}).toDouble(), quantity * 80,
                1e-6);
    const double tax = query("SELECT Vlr_ir FROM rpa WHERE Nro_entrada = ?", {ticket}).toDouble();
    EXPECT_NEAR(query("SELECT Vlr_liq FROM rpa WHERE Nro_entrada = ?", {ticket}).toDouble(),
                quantity * 80 - tax -
                    query("SELECT Abastecimento FROM rpa WHERE Nro_entrada = ?", {ticket}).toDouble() -
                    query("SELECT Adiantamento FROM rpa WHERE Nro_entrada = ?", {ticket}).toDouble() -
                    query("SELECT Vlr_outros FROM rpa WHERE Nro_entrada = ?", {ticket}).toDouble(),
                1e-6);
}

TEST_F(DocumentsDesktop, ReceiptPreviewedThenSaved) {
    desktop.run([&] {
        openDocument("RECIBOS", "TFrecibo");
        desktop.tabTo("Vlr_bruto");
        desktop.retype("1000");
        desktop.tabTo("Vlr_outros1");
        desktop.retype("100");
        desktop.tabTo("Vrl_outros2");
        desktop.retype("50");
        desktop.key(Qt::Key_Tab); // "Vr. Líquido" computes the net
        // The net is 1000 - 100 - 50 = 850,00.
        EXPECT_EQ(text("Vlr_Liq"), "850,00");
        desktop.click("ImpRecibo");
        // Both print buttons open a preview, and each preview is closed with Escape, which returns
        // to the receipt window.
        ASSERT_TRUE(desktop.waitForWindow("PreviewWindow"));
        desktop.key(Qt::Key_Escape);
        ASSERT_TRUE(desktop.waitForWindow("TFrecibo"));
        desktop.click("ReciboLaser");
        ASSERT_TRUE(desktop.waitForWindow("PreviewWindow"));
        desktop.key(Qt::Key_Escape);
        ASSERT_TRUE(desktop.waitForWindow("TFrecibo"));
        desktop.key(Qt::Key_Escape);
        leaveProgram();
    });
    EXPECT_EQ(desktop.boxTexts(), QStringList());
    // Ordering by id descending picks the receipt just saved for this ticket.
    EXPECT_DOUBLE_EQ(
        query("SELECT Vlr_Liq FROM recibo WHERE Nro_entrada = ? ORDER BY id DESC", {ticket}).toDouble(),
        850.0);
}

TEST_F(DocumentsDesktop, ComplementAddedThenCancelledWithItsQuestion) {
    desktop.run([&] {
        openDocument("NFC", "TFNFC");
        desktop.click("IncluirNFC");
        EXPECT_EQ(desktop.focusWidgetName(), "Nro_nfe");
        desktop.tabTo("Vlr_m3");
        desktop.retype("1000");
        desktop.key(Qt::Key_Tab);
        desktop.key(Qt::Key_Tab);
        EXPECT_EQ(text("Vlr_total").isEmpty(), false);
        // The confirmation kConfirmCancel is answered "Sim", so Alt+C removes the complement.
        desktop.expectBox(documents::kConfirmCancel, "Sim");
        desktop.key(Qt::Key_C, Qt::AltModifier); // "&Cancelar NFC"
        leaveProgram();
    });
    EXPECT_EQ(desktop.boxTexts(), QStringList{documents::kConfirmCancel});
}

// An entry whose invoice is still to be typed has nothing to complement: "&incluir NFC" says so and the
// cursor stays on the invoice's number.
TEST_F(DocumentsDesktop, ComplementOfAnEntryWithoutInvoiceIsRefusedWithItsReason) {
    const int last = query("SELECT MAX(Nro_entrada) FROM nfe WHERE Fato = 'EF'").toInt();
    ASSERT_GT(last, 0);
    {
        // The entry's invoice is deleted through a separately named connection; the handle's scope
        // closes before removeDatabase, so no live handle remains when the connection is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "documents-desktop-setup");
        db.setDatabaseName(demo.companies.at(0).databasePath);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        q.prepare("DELETE FROM nfe WHERE Nro_entrada = ? AND Fato = 'EF'");
        q.addBindValue(last);
        ASSERT_TRUE(q.exec());
        db.close();
    }
    QSqlDatabase::removeDatabase("documents-desktop-setup");
    desktop.run([&] {
        openDocument("NFC", "TFNFC", last);
        EXPECT_EQ(desktop.focusWidgetName(), "Nro_nfe");
        // Opening the window shows kEntryWithoutInvoice, and clicking "incluir" leaves the focus
        // on TFNFC's number field.
        desktop.expectBox(documents::kEntryWithoutInvoice);
        desktop.click("IncluirNFC");
        EXPECT_EQ(desktop.focusWindowName(), "TFNFC");
        EXPECT_EQ(desktop.focusWidgetName(), "Nro_nfe");
        desktop.key(Qt::Key_S, Qt::AltModifier); // "&Sair"
        leaveProgram();
    });
    EXPECT_EQ(desktop.boxTexts(), QStringList{documents::kEntryWithoutInvoice});
    // No invoice row is written for the entry.
    EXPECT_EQ(query("SELECT COUNT(*) FROM nfe WHERE Nro_entrada = ?", {last}).toInt(), 0);
}

// The demo company issues electronic invoices: a complement by value goes through the emitter
// simulator and its protocol is kept.
TEST_F(DocumentsDesktop, ComplementByValueEmittedThroughTheEmitter) {
    int number = 0;
    desktop.run([&] {
        openDocument("NFC", "TFNFC");
        desktop.click("IncluirNFC");
        // The number is captured right after including, so the checks after exit can find the
        // stored row.
        number = text("Nro_nfe").toInt();
        desktop.tabTo("Vlr_m3");
        desktop.retype("1000");
        desktop.key(Qt::Key_Tab);
        desktop.key(Qt::Key_Tab);
        // The two Tabs after the amount work out the withholding and total; Alt+E then issues,
        // which is expected to show kEmitted.
        desktop.expectBox(invoicing::kEmitted);
        desktop.key(Qt::Key_E, Qt::AltModifier); // "&Emitir NFC"
        leaveProgram();
    });
    EXPECT_EQ(desktop.boxTexts(), QStringList{invoicing::kEmitted});
    ASSERT_GT(number, 0);
    // The stored complement is by value ("V"), has AutorizacaoNFe 0 and a non-blank protocol.
    EXPECT_EQ(query("SELECT TIPO_COMPLEMENTO_NFE FROM nfe WHERE Nro_nfe = ?", {number}).toString(), "V");
    EXPECT_EQ(query("SELECT AutorizacaoNFe FROM nfe WHERE Nro_nfe = ?", {number}).toInt(), 0);
    EXPECT_FALSE(
        query("SELECT PROTOCOLO FROM nfe WHERE Nro_nfe = ?", {number}).toString().trimmed().isEmpty());
}

} // namespace
