// The entry invoice as the clerk issues it in the demo company: the program started from its company
// list, the entry window from the menu, its NFE button, everything typed on the keyboard, the emitter
// simulator run as the real emitter would be and its answer shown in a real message box.
#include "data/database.h"
#include "data/demo.h"
#include "invoicing/simulatorinstall.h"
#include "support/desktop.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace brasalis;
using test::Desktop;

namespace {

class InvoiceDesktop : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    data::DemoSummary demo = data::writeDemoInstallation(dir.path());
    Desktop desktop{dir.path()};
    int ticket = 0;
    int guide = 0;

    InvoiceDesktop() {
        invoicing::installEmitterSimulator(dir.path(), QStringLiteral(BRASALIS_EMITTER_SIMULATOR));
        // The demo's last entry loses its invoice, to be issued again; a guide of its state still free.
        withDatabase([this](const QSqlDatabase& db) {
            QSqlQuery q =
                data::exec(db, "SELECT NRO_ENTRADA, Cod_uf_produtor FROM ent_carvao WHERE Fato = 'EF' "
                               "ORDER BY NRO_ENTRADA DESC LIMIT 1");
            ASSERT_TRUE(q.next());
            ticket = q.value(0).toInt();
            const QString state = q.value(1).toString();
            q.finish();
            data::exec(db, "DELETE FROM nfe WHERE Nro_entrada = ? AND Fato = 'EF'", {ticket});
            QSqlQuery g =
                data::exec(db,
                           "SELECT NRO_GUIA FROM guia WHERE COD_UF = ? AND NRO_GUIA NOT IN "
                           "(SELECT Nro_guia FROM nfe WHERE Nro_guia IS NOT NULL) ORDER BY NRO_GUIA LIMIT 1",
                           {state});
            ASSERT_TRUE(g.next());
            guide = g.value(0).toInt();
        });
    }

    void withDatabase(const std::function<void(const QSqlDatabase&)>& f) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "invoice-desktop");
            db.setDatabaseName(demo.companies.at(0).databasePath);
            ASSERT_TRUE(db.open());
            f(db);
            db.close();
        }
        QSqlDatabase::removeDatabase("invoice-desktop");
    }
    // From the script: the entry window from the menu, the ticket typed, straight to the button (it
    // finds the entry itself), and the invoice window shown.
    void openTheInvoiceWindow() {
        desktop.enterCompany(0);
        desktop.menu("TFcompra");
        ASSERT_TRUE(desktop.waitForWindow("Fcompra"));
        desktop.retype(QString::number(ticket));
        desktop.click("NFE");
        ASSERT_TRUE(desktop.waitForWindow("TFNFiscal"));
    }
    QString text(const QString& name) {
        return desktop.gui([name] {
            auto* edit = QApplication::activeWindow()->findChild<QLineEdit*>(name);
            return edit ? edit->text() : QStringLiteral("<%1 not found>").arg(name);
        });
    }
};

TEST_F(InvoiceDesktop, AnEntryInvoiceIsIssuedThroughTheEmitterSimulator) {
    QString numberShown;
    desktop.run([&] {
        ASSERT_NO_FATAL_FAILURE(openTheInvoiceWindow());
        EXPECT_EQ(desktop.focusWidgetName(), "Nro_nfe");
        // The window fits the smallest screen the clerks use.
        EXPECT_TRUE(desktop.gui([] {
            QWidget* w = QApplication::activeWindow();
            return w->frameGeometry().width() <= 1024 && w->frameGeometry().height() <= 768;
        }));
        desktop.retype("0");
        desktop.key(Qt::Key_Tab);
        EXPECT_EQ(desktop.focusWidgetName(), "Nro_nfe");
        numberShown = text("Nro_nfe");
        desktop.tabTo("Nro_guia");
        desktop.retype(QString::number(guide));
        desktop.key(Qt::Key_Tab);
        desktop.retype("77");
        desktop.key(Qt::Key_Tab);
        EXPECT_EQ(desktop.focusWidgetName(), "Obs1");
        desktop.expectBox("NFe emitida com sucesso!");
        desktop.key(Qt::Key_E, Qt::AltModifier);
        ASSERT_TRUE(desktop.waitForWindow("Fcompra"));
    });
    EXPECT_EQ(desktop.boxTexts(), QStringList{"NFe emitida com sucesso!"});
    withDatabase([&](const QSqlDatabase& db) {
        QSqlQuery q = data::exec(db,
                                 "SELECT Nro_nfe, Nro_guia, PROTOCOLO, AutorizacaoNFe FROM nfe "
                                 "WHERE Nro_entrada = ? AND Fato = 'EF'",
                                 {ticket});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), numberShown);
        EXPECT_EQ(q.value(1).toInt(), guide);
        EXPECT_TRUE(q.value(2).toString().startsWith("SIMULADOR-")) << q.value(2).toString().toStdString();
        EXPECT_EQ(q.value(3).toDouble(), 0.0);
    });
    const QStringList written = QDir(dir.filePath("nfe/Entrada")).entryList(QDir::Files);
    EXPECT_EQ(written.size(), 6) << written.join(' ').toStdString();
}

// The demo with its emitter missing: the clerk is told the NFe was not issued, nothing is recorded as
// authorized, and the window stays to issue it again.
TEST_F(InvoiceDesktop, AMissingEmitterSaysTheNfeWasNotIssuedAndRecordsNothing) {
    const QString emitter = QDir(dir.path()).filePath("nfe/EmissorNFE");
    ASSERT_TRUE(QFile::remove(emitter));
    const QString told = "NFe não emitida: o emissor da NFe não foi encontrado em " + emitter + ".";
    desktop.run([&] {
        ASSERT_NO_FATAL_FAILURE(openTheInvoiceWindow());
        desktop.retype("0");
        desktop.key(Qt::Key_Tab);
        desktop.tabTo("Nro_guia");
        desktop.retype(QString::number(guide));
        desktop.key(Qt::Key_Tab);
        desktop.retype("77");
        desktop.key(Qt::Key_Tab);
        desktop.expectBox(told);
        desktop.key(Qt::Key_E, Qt::AltModifier);
        ASSERT_TRUE(desktop.waitForWindow("TFNFiscal"));
        // Issued again, with the emitter still missing: the same answer.
        desktop.expectBox(told);
        desktop.key(Qt::Key_E, Qt::AltModifier);
        ASSERT_TRUE(desktop.waitForWindow("TFNFiscal"));
        desktop.key(Qt::Key_S, Qt::AltModifier);
        ASSERT_TRUE(desktop.waitForWindow("Fcompra"));
    });
    EXPECT_EQ(desktop.boxTexts(), QStringList({told, told}));
    withDatabase([&](const QSqlDatabase& db) {
        QSqlQuery q = data::exec(
            db, "SELECT PROTOCOLO, AutorizacaoNFe FROM nfe WHERE Nro_entrada = ? AND Fato = 'EF'", {ticket});
        ASSERT_TRUE(q.next());
        EXPECT_TRUE(q.value(0).isNull()) << q.value(0).toString().toStdString();
        EXPECT_TRUE(q.value(1).isNull());
    });
    EXPECT_TRUE(QDir(dir.filePath("nfe/Retorno")).entryList(QDir::Files).isEmpty());
}

} // namespace
