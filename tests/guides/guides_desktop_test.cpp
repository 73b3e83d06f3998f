// The guide windows as the yard's clerk meets them: opened from the menu of the demo company, everything
// typed on the keyboard and every message box answered as it appears.
#include "data/database.h"
#include "data/demo.h"
#include "support/desktop.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace brasalis;
using test::Desktop;

namespace {

// Each test writes a demo installation into a temporary directory and drives the program through
// Desktop. Afterwards it reads the first company's database directly.
class GuidesDesktop : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    // Members are built in order: the directory, then the demo written into it, then the desktop
    // over that path.
    data::DemoSummary demo = data::writeDemoInstallation(dir.path());
    Desktop desktop{dir.path()};

    QString text(const QString& name) {
        // The read runs through desktop.gui. A name that matches no edit, combo box or label
        // yields a marker text instead of failing.
        return desktop.gui([name] {
            QWidget* w = QApplication::activeWindow()->findChild<QWidget*>(name);
            if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
            if (auto* box = qobject_cast<QComboBox*>(w)) return box->currentText();
            if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
            return QStringLiteral("<%1 not found>").arg(name);
        });
    }
    // A guide's column in the first company's database, read beside the program.
    QVariant stored(const QString& uf, int number, const QString& column) {
        // A connection with its own name keeps this read apart from the program's connections.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "guides-desktop");
        db.setDatabaseName(demo.companies.at(0).databasePath);
        db.open();
        QVariant value;
        {
            QSqlQuery q(db);
            // The column name is joined into the SQL text; only the state and the number are
            // bound.
            q.prepare("SELECT " + column + " FROM guia WHERE COD_UF = ? AND NRO_GUIA = ?");
            q.addBindValue(uf);
            q.addBindValue(number);
            if (q.exec() && q.next()) value = q.value(0);
        }
        db.close();
        // The last handle is released before removeDatabase so the connection is no longer in use
        // when it is removed.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("guides-desktop");
        return value;
    }
    void open(const QString& className) {
        desktop.enterCompany(0);
        desktop.menu(className);
        ASSERT_TRUE(desktop.waitForWindow(className));
    }
    void closeAndLeave() {
        desktop.key(Qt::Key_Escape);
        EXPECT_TRUE(desktop.waitForWindow("TFMain"));
        desktop.menu("Sair");
        EXPECT_TRUE(desktop.waitForExit());
    }
};

// For SP the tab order skips a field that only Minas Gerais uses. A blank return date is refused
// with a box and the focus stays on Vencto until a date is typed. Return then confirms, and lot 4
// is shown and stored.
TEST_F(GuidesDesktop, ALotOfSaoPauloWithItsFirstGuide) {
    desktop.run([&] {
        open("TFGca");
        EXPECT_EQ(desktop.focusWidgetName(), "Estado");
        desktop.type("SP");
        desktop.key(Qt::Key_Tab);
        desktop.type("DOF");
        desktop.key(Qt::Key_Tab);
        EXPECT_EQ(desktop.focusWidgetName(), "Nro_Autorizacao");
        desktop.type("DOF-990001");
        desktop.key(Qt::Key_Tab);
        desktop.type("Plantada");
        desktop.key(Qt::Key_Tab);
        EXPECT_EQ(desktop.focusWidgetName(), "Tipo_Doc_Transporte") << "GCA-GC is for Minas Gerais only";
        desktop.type("990001");
        desktop.key(Qt::Key_Tab);
        desktop.type("IBAMA");
        desktop.key(Qt::Key_Tab);
        desktop.type("01122026");
        desktop.key(Qt::Key_Tab);
        EXPECT_EQ(desktop.focusWidgetName(), "Vencto");
        desktop.expectBox("Data da devolução em branco");
        // Leaving Vencto blank is refused, so the focus stays there.
        desktop.key(Qt::Key_Tab);
        EXPECT_EQ(desktop.focusWidgetName(), "Vencto");
        desktop.retype("31032027");
        desktop.key(Qt::Key_Return); // the window's confirming button
        EXPECT_EQ(text("StatusLine"), "Incluindo Guia : 990001");
        EXPECT_EQ(text("Lote"), "4");
        closeAndLeave();
    });
    // Only that one box appeared during the whole run.
    EXPECT_EQ(desktop.boxTexts(), QStringList{"Data da devolução em branco"});
    EXPECT_EQ(stored("SP", 990001, "LOTE").toInt(), 4);
    EXPECT_EQ(stored("SP", 990001, "Orgao_Expedidor"), "IBAMA");
    EXPECT_EQ(stored("SP", 990001, "Nro_Autorizacao"), "DOF-990001");
}

// A start number above the end is refused and the focus returns to NumeroInicial. Once it is
// corrected to 700580, the guides 700580 to 700589 go to the driver, stored in upper case and
// marked in transit.
TEST_F(GuidesDesktop, ARunHandedToADriver) {
    desktop.run([&] {
        open("TFGuia");
        desktop.type("MG");
        desktop.key(Qt::Key_Tab);
        EXPECT_EQ(text("NomeEstado"), "Minas Gerais");
        desktop.type("700590");
        desktop.key(Qt::Key_Tab);
        desktop.type("700589");
        desktop.expectBox("Numero inicial maior que numero final");
        desktop.key(Qt::Key_Tab);
        EXPECT_EQ(desktop.focusWidgetName(), "NumeroInicial");
        desktop.retype("700580");
        desktop.key(Qt::Key_Tab);
        // These Tabs leave the end number as typed and reach the date field.
        desktop.key(Qt::Key_Tab);
        desktop.type("15122026");
        desktop.key(Qt::Key_Tab);
        desktop.type("jose das neves");
        desktop.click("OK");
        // After OK the focus returns to NumeroInicial for the next run.
        EXPECT_EQ(desktop.focusWidgetName(), "NumeroInicial");
        closeAndLeave();
    });
    EXPECT_EQ(desktop.boxTexts(), QStringList{"Numero inicial maior que numero final"});
    for (int number : {700580, 700589}) {
        EXPECT_EQ(stored("MG", number, "STATUS"), "Em Trânsito") << number;
        EXPECT_EQ(stored("MG", number, "NOM_MOTORISTA"), "JOSE DAS NEVES") << number;
    }
    // 700590, the number first typed as the start, lies outside the final run and is not given the
    // driver.
    EXPECT_NE(stored("MG", 700590, "NOM_MOTORISTA"), "JOSE DAS NEVES");
}

// An unknown number is refused and the focus goes back to Estado. A known guide fills in its
// fields, and Alt+PageDown moves to the next guide, which is already marked as used.
TEST_F(GuidesDesktop, AGuideLookedUpAndTheNavigatorMarkingTheUsed) {
    desktop.run([&] {
        open("TFGuia_ctrl");
        desktop.type("MG");
        desktop.key(Qt::Key_Tab);
        EXPECT_EQ(desktop.focusWidgetName(), "NroGuia");
        desktop.type("999999");
        desktop.expectBox("Guia não cadastrada");
        desktop.key(Qt::Key_Tab);
        EXPECT_EQ(desktop.focusWidgetName(), "Estado");
        desktop.key(Qt::Key_Tab);
        desktop.retype("700001");
        desktop.key(Qt::Key_Tab);
        EXPECT_EQ(text("Nro_GCA_GC"), "700001");
        EXPECT_FALSE(text("NOM_MOTORISTA").trimmed().isEmpty());
        desktop.key(Qt::Key_PageDown, Qt::AltModifier); // the navigator's next
        EXPECT_EQ(text("NroGuia"), "700002");
        EXPECT_TRUE(text("STATUS").startsWith("Utilizada - NFE:")) << text("STATUS").toStdString();
        closeAndLeave();
    });
    EXPECT_EQ(desktop.boxTexts(), QStringList{"Guia não cadastrada"});
    // The used status is checked in the database as well as in the window.
    EXPECT_TRUE(stored("MG", 700002, "STATUS").toString().startsWith("Utilizada - NFE:"));
}

} // namespace
