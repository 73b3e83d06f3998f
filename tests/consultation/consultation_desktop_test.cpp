// The consultation and the invoice export as the clerk meets them: the program started from its company
// list, each window opened from its menu, everything typed and every message box answered as it appears.
#include "consultation/consultation.h"
#include "consultation/nfeexport.h"
#include "data/database.h"
#include "data/demo.h"
#include "forms/window.h"
#include "support/desktop.h"
#include "support/testdb.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace brasalis;
using test::Desktop;

namespace {

class ConsultationDesktop : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    data::DemoSummary demo = data::writeDemoInstallation(dir.path());
    Desktop desktop{dir.path()};

    // A value read from the first company's database beside the program.
    QVariant stored(const QString& sql, const QVariantList& values = {}) {
        return test::storedValue(demo.companies.at(0).databasePath, sql, values);
    }
    QString text(const QString& name) {
        return desktop.gui([name] {
            QWidget* w = QApplication::activeWindow()->findChild<QWidget*>(name);
            if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
            if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
            if (auto* group = qobject_cast<QGroupBox*>(w)) return group->title();
            return QStringLiteral("<%1 not found>").arg(name);
        });
    }
    int gridRows(const QString& name) {
        return desktop.gui([name] {
            auto* grid = QApplication::activeWindow()->findChild<QTableView*>(name);
            return grid ? grid->model()->rowCount() : -1;
        });
    }
    // Chooses the key by its button, types the text and leaves the box with Tab: the display opens.
    void search(const QString& button, const QString& typed) {
        desktop.click(button);
        EXPECT_EQ(desktop.focusWidgetName(), "Argumento");
        desktop.type(typed);
        desktop.key(Qt::Key_Tab);
        EXPECT_TRUE(desktop.waitForWindow("TFConsDisplay"));
    }
    // The window that has the focus fits the clerks' 1024x768 screens.
    bool fitsTheScreen() {
        return desktop.gui([] {
            const QSize size = QApplication::activeWindow()->frameGeometry().size();
            return size.boundedTo(forms::kLargestWindow) == size;
        });
    }
    void closeDisplay() {
        desktop.key(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(desktop.waitForWindow("TFConsulta"));
    }
};

TEST_F(ConsultationDesktop, SearchesByNameTicketAndInvoiceOfAnExit) {
    const QString name =
        stored("SELECT Nom_produtor FROM ent_carvao WHERE Fato = 'EF' ORDER BY NRO_ENTRADA").toString();
    ASSERT_GE(name.size(), 4);
    const QString prefix = name.left(4);
    const int matching =
        stored("SELECT COUNT(*) FROM ent_carvao WHERE substr(Nom_produtor, 1, 4) = ?", {prefix}).toInt();
    const int lastTicket =
        stored("SELECT MAX(NRO_ENTRADA) FROM ent_carvao WHERE substr(Nom_produtor, 1, 4) = ?", {prefix})
            .toInt();
    const int exitInvoice = stored("SELECT MIN(Nro_nfe) FROM nfe WHERE Fato = 'SC'").toInt();
    ASSERT_GT(exitInvoice, 0);

    desktop.run([&] {
        desktop.enterCompany(0);
        desktop.menu("TFConsulta");
        ASSERT_TRUE(desktop.waitForWindow("TFConsulta"));

        // The name as a prefix: every entry it starts, in the keyset list; the navigator walks them.
        search("NomeProdutor", prefix);
        EXPECT_TRUE(fitsTheScreen());
        EXPECT_EQ(gridRows("GridRegistros"), matching);
        EXPECT_EQ(text("Nom_produtor").left(4), prefix);
        EXPECT_EQ(text("GrupoEntrada"), "Dados da Entrada");
        EXPECT_EQ(text("TituloNotas"), "Notas de Entrada");
        desktop.key(Qt::Key_End, Qt::AltModifier);
        EXPECT_EQ(text("NRO_ENTRADA"), QString::number(lastTicket));
        closeDisplay();
        EXPECT_EQ(text("Argumento"), prefix + "%");

        // A ticket that does not exist: the message once, then the window empty.
        desktop.expectBox(consultation::kNotFoundMessage);
        search("Ticket", "99999999");
        EXPECT_EQ(gridRows("GridRegistros"), 0);
        EXPECT_EQ(text("NRO_ENTRADA"), "");
        closeDisplay();

        // An exit's invoice: the captions of an exit.
        search("Nfe", QString::number(exitInvoice));
        EXPECT_EQ(gridRows("GridRegistros"), 1);
        EXPECT_EQ(text("GrupoEntrada"), "Dados da Saída");
        EXPECT_EQ(text("TituloNotas"), "Notas de Saída");
        EXPECT_GE(gridRows("GridNotas"), 1);
        closeDisplay();

        desktop.click("BtSair");
        EXPECT_TRUE(desktop.waitForWindow("TFMain"));
        desktop.menu("Sair");
        EXPECT_TRUE(desktop.waitForExit());
    });
    EXPECT_EQ(desktop.boxTexts(), QStringList{consultation::kNotFoundMessage});
}

TEST_F(ConsultationDesktop, ExportsTheRangeTypedIntoTheFolderTyped) {
    QTemporaryDir out;
    const int first = stored("SELECT MIN(Nro_nfe) FROM nfe").toInt();
    desktop.run([&] {
        desktop.enterCompany(0);
        desktop.menu("TFexportnfe");
        ASSERT_TRUE(desktop.waitForWindow("TFexportnfe"));
        EXPECT_EQ(desktop.focusWidgetName(), "NotaInicial");
        EXPECT_TRUE(fitsTheScreen());
        EXPECT_EQ(text("Diretorio"), desktop.installDir());

        // A range that is no number is refused with the system's message, the cursor stays.
        desktop.type("dez");
        desktop.key(Qt::Key_Tab);
        desktop.type(QString::number(first + 1));
        desktop.expectBox("'dez' is not a valid integer value");
        desktop.click("GeraArquivo");
        EXPECT_EQ(desktop.focusWidgetName(), "NotaInicial");

        desktop.key(Qt::Key_A, Qt::ControlModifier);
        desktop.type(QString::number(first));
        desktop.key(Qt::Key_Tab);
        desktop.key(Qt::Key_Tab);
        EXPECT_EQ(desktop.focusWidgetName(), "Diretorio");
        desktop.key(Qt::Key_A, Qt::ControlModifier);
        desktop.type(out.path());
        desktop.expectBox(consultation::kExportDoneMessage);
        desktop.key(Qt::Key_Tab);
        desktop.key(Qt::Key_Return); // on "Gera Arquivo"
        EXPECT_TRUE(desktop.waitForWindow("TFMain"));
        desktop.menu("Sair");
        EXPECT_TRUE(desktop.waitForExit());
    });
    EXPECT_EQ(desktop.boxTexts(),
              (QStringList{"'dez' is not a valid integer value", consultation::kExportDoneMessage}));
    QFile file(out.filePath("NFEEXP.TXT"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 5); // two invoices, two lines each, and the end
    EXPECT_EQ(lines[1].mid(1, 8).toInt(), first);
    EXPECT_EQ(lines[3].mid(1, 8).toInt(), first + 1);
}

} // namespace
