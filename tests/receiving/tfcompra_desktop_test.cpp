// The entry window as the clerk meets it: the program started from its company list, the window opened
// from the menu, everything typed on the keyboard and every message box answered as it appears.
#include "data/database.h"
#include "data/demo.h"
#include "receiving/weighing.h"
#include "support/desktop.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace brasalis;
using test::Desktop;

namespace {

class EntryDesktop : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    data::DemoSummary demo = data::writeDemoInstallation(dir.path());
    Desktop desktop{dir.path()};

    // Alt+S presses "&Sair" after the button's short animation: wait for the question it asks.
    void closeWithQuestion(const QString& answer) {
        const int before = desktop.boxTexts().size();
        desktop.expectBox("Entrada não foi gravada. Abandona?", answer);
        desktop.key(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(desktop.waitFor([&] { return desktop.boxTexts().size() > before; }));
        desktop.settle();
    }
    QString text(const QString& name) {
        return desktop.gui([name] {
            QWidget* w = QApplication::activeWindow()->findChild<QWidget*>(name);
            if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
            if (auto* box = qobject_cast<QComboBox*>(w)) return box->currentText();
            return QStringLiteral("<%1 not found>").arg(name);
        });
    }
    // A stored value of the first company's entry, read beside the program.
    QVariant stored(int ticket, const QString& column) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "entry-desktop");
        db.setDatabaseName(demo.companies.at(0).databasePath);
        db.open();
        QVariant value;
        {
            QSqlQuery q(db);
            q.prepare("SELECT " + column + " FROM ent_carvao WHERE NRO_ENTRADA = ? AND Fato = 'EF'");
            q.addBindValue(ticket);
            if (q.exec() && q.next()) value = q.value(0);
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("entry-desktop");
        return value;
    }
    void openEntryWindow() {
        desktop.enterCompany(0);
        desktop.menu("TFcompra");
        ASSERT_TRUE(desktop.waitForWindow("Fcompra"));
    }
};

// The worked example typed from the keyboard, then a volume of zero: its message comes once.
TEST_F(EntryDesktop, WorkedExampleAndZeroVolumeFromTheKeyboard) {
    desktop.run([&] {
        openEntryWindow();
        EXPECT_EQ(desktop.focusWidgetName(), "Ticket");
        desktop.type("90001"); // over the number shown
        desktop.tabTo("QTD_KG_BRUTO");
        for (const char* value : {"32450,4", "12299,5", "150"}) {
            desktop.retype(value);
            desktop.key(Qt::Key_Tab);
        }
        EXPECT_EQ(text("QTD_KG_CARGA"), "20000");
        desktop.key(Qt::Key_Tab);
        for (const char* value : {"60,5", "45", "2,5"}) {
            desktop.retype(value);
            desktop.key(Qt::Key_Tab);
        }
        EXPECT_EQ(text("Vlr_carga"), "2873,75");
        desktop.key(Qt::Key_Tab);
        desktop.retype("12,4");
        desktop.key(Qt::Key_Tab);
        EXPECT_EQ(desktop.focusWidgetName(), "Qtd_kg_m3");
        const QString density = text("Qtd_kg_m3");
        EXPECT_FALSE(density.isEmpty());

        desktop.tabTo("QTD_M3", true);
        desktop.retype("0");
        desktop.expectBox(receiving::kZeroVolumeMessage);
        desktop.tabTo("Qtd_kg_m3");
        desktop.settle();
        EXPECT_EQ(desktop.focusWindowName(), "Fcompra");
        EXPECT_EQ(desktop.focusWidgetName(), "Qtd_kg_m3");
        EXPECT_EQ(text("Qtd_kg_m3"), density) << "the density keeps its value";

        // Leaving: the unsaved entry is asked about; No keeps it, Yes drops it.
        closeWithQuestion("Não");
        EXPECT_EQ(desktop.focusWindowName(), "Fcompra");
        closeWithQuestion("Sim");
        EXPECT_TRUE(desktop.waitForWindow("TFMain"));
        desktop.menu("Sair");
        EXPECT_TRUE(desktop.waitForExit());
    });
    EXPECT_EQ(desktop.boxTexts(),
              (QStringList{receiving::kZeroVolumeMessage, "Entrada não foi gravada. Abandona?",
                           "Entrada não foi gravada. Abandona?"}));
    EXPECT_FALSE(stored(90001, "NRO_ENTRADA").isValid());
}

// A stored entry shows its municipalities; the navigator's keys move from entry to entry.
TEST_F(EntryDesktop, ReopenedEntryAndTheNavigatorKeys) {
    desktop.run([&] {
        openEntryWindow();
        desktop.key(Qt::Key_End, Qt::AltModifier);
        const int last = text("Ticket").toInt();
        ASSERT_GT(last, 0);
        desktop.key(Qt::Key_PageUp, Qt::AltModifier);
        const int before = text("Ticket").toInt();
        EXPECT_LT(before, last);

        desktop.tabTo("Ticket", true);
        desktop.retype(QString::number(last));
        desktop.key(Qt::Key_Tab);
        EXPECT_EQ(text("Ticket"), QString::number(last));
        EXPECT_EQ(text("Nom_munic_produtor"), stored(last, "Nom_munic_produtor").toString());
        EXPECT_EQ(text("NUN_MOTORISTA"), stored(last, "NUN_MOTORISTA").toString());
        EXPECT_FALSE(text("CodMunProd").isEmpty());
        EXPECT_FALSE(text("CodMunMot").isEmpty());

        desktop.key(Qt::Key_Home, Qt::AltModifier);
        EXPECT_LT(text("Ticket").toInt(), before);
        // The entry shown is being edited: closing asks even without a change.
        closeWithQuestion("Sim");
        EXPECT_TRUE(desktop.waitForWindow("TFMain"));
        desktop.menu("Sair");
        EXPECT_TRUE(desktop.waitForExit());
    });
    EXPECT_EQ(desktop.boxTexts(), QStringList{"Entrada não foi gravada. Abandona?"});
}

// A weight longer than its column holds is refused as it is typed: it never becomes a number shown in
// exponent form.
TEST_F(EntryDesktop, AnOverlongWeightIsRefusedAsTyped) {
    desktop.run([&] {
        openEntryWindow();
        desktop.type("90003");
        desktop.tabTo("QTD_KG_BRUTO");
        desktop.retype("12345678901234567890");
        EXPECT_EQ(text("QTD_KG_BRUTO"), "123456789012345");
        desktop.key(Qt::Key_Tab);
        EXPECT_EQ(text("QTD_KG_BRUTO"), "123456789012345");

        closeWithQuestion("Sim");
        EXPECT_TRUE(desktop.waitForWindow("TFMain"));
        desktop.menu("Sair");
        EXPECT_TRUE(desktop.waitForExit());
    });
    EXPECT_EQ(desktop.boxTexts(), QStringList{"Entrada não foi gravada. Abandona?"});
}

// Ending the program with an entry being typed asks the entry's own question first.
TEST_F(EntryDesktop, SairWithAnUnsavedEntry) {
    desktop.run([&] {
        openEntryWindow();
        desktop.type("90002");
        desktop.key(Qt::Key_Tab);
        desktop.activate("TFMain");
        desktop.expectBox("Entrada não foi gravada. Abandona?", "Não");
        desktop.menu("Sair");
        desktop.settle();
        EXPECT_FALSE(desktop.programEnded()) << "No keeps the program running";
        desktop.activate("TFMain");
        desktop.expectBox("Entrada não foi gravada. Abandona?", "Sim");
        desktop.menu("Sair");
        EXPECT_TRUE(desktop.waitForExit());
    });
    EXPECT_EQ(desktop.boxTexts(), QStringList(2, "Entrada não foi gravada. Abandona?"));
}

} // namespace
