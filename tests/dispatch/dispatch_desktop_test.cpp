// A sale as the clerk records it in the demo company: the program started from its company list, the
// windows opened from the menu and the sale window's buttons, everything typed on the keyboard and
// every message box answered as it appears.
#include "data/demo.h"
#include "support/desktop.h"
#include "support/testdb.h"
#include "support/textfit.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace brasalis;
using test::Desktop;

namespace {

class DispatchDesktop : public ::testing::Test {
  protected:
    QTemporaryDir dir, out;
    data::DemoSummary demo = data::writeDemoInstallation(dir.path());
    Desktop desktop{dir.path()};

    QString text(const QString& name) {
        return desktop.gui([name] {
            QWidget* w = QApplication::activeWindow()->findChild<QWidget*>(name);
            if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
            if (auto* box = qobject_cast<QComboBox*>(w)) return box->currentText();
            return QStringLiteral("<%1 not found>").arg(name);
        });
    }
    // The texts cut in the window that has the focus once it has the size it takes on a 1024x768 screen.
    QStringList cutAtFullSize() {
        desktop.gui([] {
            QWidget* w = QApplication::activeWindow();
            w->resize(test::sizeOnLargestScreen(w));
        });
        desktop.settle();
        return desktop.gui([] { return test::cutTexts(QApplication::activeWindow()); });
    }
    // A value of the first company's database, read beside the program.
    QVariant stored(const QString& sql, const QVariantList& values = {}) {
        return test::storedValue(demo.companies.at(0).databasePath, sql, values);
    }
};

// A sale recorded, its invoice printed to a file and its packing list kept, then the period's report.
TEST_F(DispatchDesktop, SaleInvoicePackingListAndReport) {
    const QString buyer =
        stored("SELECT CIC_PRODUTOR FROM ent_carvao WHERE Fato = 'SC' ORDER BY NRO_ENTRADA").toString();
    const QString buyerName =
        stored("SELECT Nom_produtor FROM ent_carvao WHERE CIC_PRODUTOR = ? ORDER BY NRO_ENTRADA DESC",
               {buyer})
            .toString();
    ASSERT_FALSE(buyer.isEmpty());
    const QString printed = out.filePath("nf-saida.prn");
    desktop.run([&] {
        desktop.enterCompany(0);
        desktop.menu("TFVenda");
        ASSERT_TRUE(desktop.waitForWindow("FVenda"));
        EXPECT_EQ(desktop.focusWidgetName(), "NroSaida");
        desktop.retype("95001");
        desktop.tabTo("CIC_PRODUTOR");
        desktop.retype(buyer);
        desktop.key(Qt::Key_Tab);
        EXPECT_EQ(text("Nom_produtor"), buyerName);
        desktop.tabTo("QTD_M3");
        for (const char* value : {"30", "150", "5"}) {
            desktop.retype(value);
            desktop.key(Qt::Key_Tab);
        }
        EXPECT_EQ(text("Vlr_carga"), "4650,00");

        desktop.click("NotaFiscalSaida");
        ASSERT_TRUE(desktop.waitForWindow("FNFiscalSaida"));
        EXPECT_EQ(text("Nro_nfe"), "95001");
        EXPECT_EQ(text("Vlr_total"), "4.500,00");
        desktop.expectBox("Confirma Emissão da Nota Fiscal?", "Sim");
        desktop.key(Qt::Key_Return);
        ASSERT_TRUE(desktop.waitForWindow("PrintDestinationDialog"));
        desktop.retype(printed);
        desktop.key(Qt::Key_Return);
        ASSERT_TRUE(desktop.waitForWindow("FVenda"));

        desktop.click("Romaneio");
        ASSERT_TRUE(desktop.waitForWindow("FRomaneio"));
        EXPECT_EQ(text("Vlr_frete").isEmpty(), false);
        desktop.retype("501");
        desktop.key(Qt::Key_S, Qt::AltModifier);
        ASSERT_TRUE(desktop.waitForWindow("FVenda"));
        desktop.key(Qt::Key_S, Qt::AltModifier);
        ASSERT_TRUE(desktop.waitForWindow("TFMain"));

        desktop.menu("TFRel_Expedicao");
        ASSERT_TRUE(desktop.waitForWindow("TFRel_Expedicao"));
        desktop.key(Qt::Key_Home);
        desktop.type(data::kDemoStart.toString("ddMMyyyy"));
        desktop.click("Imprimir");
        ASSERT_TRUE(desktop.waitForWindow("PreviewWindow"));
        desktop.key(Qt::Key_Escape); // closes the preview
        ASSERT_TRUE(desktop.waitForWindow("TFRel_Expedicao"));
        desktop.key(Qt::Key_S, Qt::AltModifier);
        ASSERT_TRUE(desktop.waitForWindow("TFMain"));
        desktop.menu("Sair");
        EXPECT_TRUE(desktop.waitForExit());
    });
    EXPECT_EQ(desktop.boxTexts(), QStringList{"Confirma Emissão da Nota Fiscal?"});
    EXPECT_EQ(stored("SELECT Nro_nfe FROM nfe WHERE Nro_entrada = 95001 AND Fato = 'SC'").toInt(), 95001);
    EXPECT_EQ(stored("SELECT Nro_romaneio FROM romaneio WHERE Nro_entrada = 95001").toInt(), 501);
    EXPECT_EQ(
        stored("SELECT Nom_produtor FROM ent_carvao WHERE NRO_ENTRADA = 95001 AND Fato = 'SC'").toString(),
        buyerName);
    QFile form(printed);
    ASSERT_TRUE(form.open(QIODevice::ReadOnly));
    EXPECT_EQ(form.readAll().count("\r\n"), 77);
}

// The demo's last sale and its packing list show every caption, button and stored text whole.
TEST_F(DispatchDesktop, SaleAndPackingListShowTheirTextsWhole) {
    desktop.run([&] {
        desktop.enterCompany(0);
        desktop.menu("TFVenda");
        ASSERT_TRUE(desktop.waitForWindow("FVenda"));
        EXPECT_FALSE(text("Nom_produtor").isEmpty());
        EXPECT_EQ(cutAtFullSize(), QStringList());
        desktop.click("Romaneio");
        ASSERT_TRUE(desktop.waitForWindow("FRomaneio"));
        EXPECT_FALSE(text("Transportador_Trans").isEmpty());
        EXPECT_EQ(cutAtFullSize(), QStringList());
        desktop.key(Qt::Key_S, Qt::AltModifier);
        ASSERT_TRUE(desktop.waitForWindow("FVenda"));
        desktop.key(Qt::Key_S, Qt::AltModifier);
        ASSERT_TRUE(desktop.waitForWindow("TFMain"));
        desktop.menu("Sair");
        EXPECT_TRUE(desktop.waitForExit());
    });
    EXPECT_EQ(desktop.boxTexts(), QStringList());
}

// The buyer's taxpayer number refused with two messages in a row: both belong to the sale window (a box
// without a window would stand for the whole program and bring the main window over the sale).
TEST_F(DispatchDesktop, TaxpayerMessagesBelongToTheSaleWindow) {
    QStringList owners;
    desktop.onBox = [&owners](QWidget* box) {
        QWidget* parent = box->parentWidget();
        owners << (parent ? parent->window()->objectName() : QStringLiteral("<nenhuma>"));
    };
    desktop.run([&] {
        desktop.enterCompany(0);
        desktop.menu("TFVenda");
        ASSERT_TRUE(desktop.waitForWindow("FVenda"));
        desktop.tabTo("CIC_PRODUTOR");
        const QString buyer = text("CIC_PRODUTOR");
        desktop.retype("123");
        desktop.expectBox("CPF/CNPF não corresponde ao tipo de pessoa informado");
        desktop.expectBox("CNPJ/CIC Inválido informe novamente para continuar");
        desktop.key(Qt::Key_Tab);
        EXPECT_EQ(desktop.focusWindowName(), "FVenda");
        desktop.tabTo("CIC_PRODUTOR");
        desktop.retype(buyer);
        desktop.key(Qt::Key_Tab);
        desktop.expectBox("Saida não foi gravada. Abandona?", "Sim");
        desktop.closeBox("FVenda");
        ASSERT_TRUE(desktop.waitForWindow("TFMain"));
        desktop.menu("Sair");
        EXPECT_TRUE(desktop.waitForExit());
    });
    EXPECT_EQ(desktop.boxTexts(), (QStringList{"CPF/CNPF não corresponde ao tipo de pessoa informado",
                                               "CNPJ/CIC Inválido informe novamente para continuar",
                                               "Saida não foi gravada. Abandona?"}));
    EXPECT_EQ(owners, QStringList(3, "FVenda"));
}

} // namespace
