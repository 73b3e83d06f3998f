// Every window of the main menu as the clerk reaches it: chosen from the menu by the keyboard, it takes
// the focus, and its close box or Escape brings the clerk back to the main window without a message;
// Escape asks first when the window holds changes not saved.
#include "data/database.h"
#include "data/demo.h"
#include "shell/mainmenu.h"
#include "shell/windowregistry.h"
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

// openEveryMenuWindow calls the callback once per window it opens, with the menu class name first
// and the window's object name second, and returns the class names it reached; each window here is
// shut with its close box.
TEST(DesktopEveryWindow, OpensFromTheMenuTakesTheFocusAndClosesBackToTheMainWindow) {
    Desktop desktop;
    QStringList opened;
    desktop.run([&] {
        desktop.enterCompany(0);
        opened = desktop.openEveryMenuWindow(
            [&](const QString&, const QString& window) { desktop.closeBox(window); });
        desktop.menu(QStringLiteral("Sair"));
        EXPECT_TRUE(desktop.waitForExit());
    });
    // Not one message box may appear in the whole run, whether on closing any window or on leaving
    // with Sair.
    EXPECT_EQ(desktop.boxTexts(), QStringList());
    for (const char* window : {"TFcompra", "TFClassif", "TFUF", "TFParametro", "TFResumo", "TFRel_nfe"})
        EXPECT_TRUE(opened.contains(QLatin1String(window))) << window;
}

TEST(DesktopEveryWindow, EscapeClosesAWindowLeftAsItOpened) {
    Desktop desktop;
    QStringList opened;
    desktop.run([&] {
        desktop.enterCompany(0);
        opened =
            desktop.openEveryMenuWindow([&](const QString&, const QString&) { desktop.key(Qt::Key_Escape); });
        desktop.menu(QStringLiteral("Sair"));
        EXPECT_TRUE(desktop.waitForExit());
    });
    EXPECT_EQ(desktop.boxTexts(), QStringList());
    for (const char* window : {"TFcompra", "TFdeposito", "TFPreco", "TFParametro", "TFResumo", "TFRel_nfe",
                               "TFConsulta", "TfrmCvPrincipal"})
        EXPECT_TRUE(opened.contains(QLatin1String(window))) << window;
}

// The demo's last entry with its invoice, whose producer is complete.
QString lastEntryTicket(const QString& databasePath) {
    // When no entry matches, the text comes back empty, and the ASSERT after the call stops the
    // test.
    return test::storedValue(databasePath, "SELECT MAX(NRO_ENTRADA) FROM ent_carvao WHERE Fato = 'EF'")
        .toString();
}

// Windows reached from another window: Escape brings the clerk back to the one that opened them.
TEST(DesktopEveryWindow, EscapeClosesTheWindowsOpenedFromOthers) {
    // The demo is written before the program starts so that a real ticket can be read from its
    // first company. The Desktop below runs on the same folder, so that ticket exists inside the
    // program.
    QTemporaryDir dir;
    const data::DemoSummary demo = data::writeDemoInstallation(dir.path());
    const QString ticket = lastEntryTicket(demo.companies.at(0).databasePath);
    ASSERT_FALSE(ticket.isEmpty());
    // from is the object name of the window that opens the case's window. For the entry this is
    // Fcompra, although its menu entry is TFcompra.
    const struct {
        const char* name;
        const char* from;
        std::function<void(Desktop&)> open;
    } cases[] = {
        {"TFNFiscal", "Fcompra",
         [&](Desktop& d) {
             d.menu(QStringLiteral("TFcompra"));
             ASSERT_TRUE(d.waitForWindow(QStringLiteral("Fcompra")));
             // Typing the ticket loads that entry, so the NFE button has an invoice to show.
             d.type(ticket);
             d.click(QStringLiteral("NFE"));
         }},
        {"TFConsDisplay", "TFConsulta",
         [&](Desktop& d) {
             d.menu(QStringLiteral("TFConsulta"));
             ASSERT_TRUE(d.waitForWindow(QStringLiteral("TFConsulta")));
             d.click(QStringLiteral("Ticket"));
             d.type(ticket);
             d.key(Qt::Key_Tab);
         }},
    };
    Desktop desktop(dir.path());
    desktop.run([&] {
        desktop.enterCompany(0);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // An ASSERT inside the open lambda only returns from the lambda; this check stops the
            // loop as well.
            ASSERT_NO_FATAL_FAILURE(c.open(desktop));
            ASSERT_TRUE(desktop.waitForWindow(QLatin1String(c.name)));
            // The first Escape must return to the opener, not to the main window. Only the second
            // Escape closes the opener.
            desktop.key(Qt::Key_Escape);
            ASSERT_TRUE(desktop.waitForWindow(QLatin1String(c.from)));
            desktop.key(Qt::Key_Escape);
            ASSERT_TRUE(desktop.waitForWindow(QStringLiteral("TFMain")));
        }
        desktop.menu(QStringLiteral("Sair"));
        EXPECT_TRUE(desktop.waitForExit());
    });
    EXPECT_EQ(desktop.boxTexts(), QStringList());
}

// A change not saved: Escape asks once (the window's own question where it has one); No keeps the
// window and the change, Yes drops the change and closes.
TEST(DesktopEveryWindow, EscapeAsksBeforeDroppingAChange) {
    // Windows without a question of their own ask this one.
    const QString generic = QStringLiteral("As alterações não foram gravadas. Abandona?");
    const struct {
        const char* window;
        const char* field;
        QString question;
        std::function<void(Desktop&)> change;
    } cases[] = {
        {"TFParametro", "NOM_EMPRESA", generic,
         [](Desktop& d) {
             d.key(Qt::Key_End);
             d.type(QStringLiteral("X"));
             d.key(Qt::Key_Tab);
         }},
        {"Fcompra", "Nom_produtor", QStringLiteral("Entrada não foi gravada. Abandona?"),
         [](Desktop& d) {
             d.type(QStringLiteral("1"));
             d.key(Qt::Key_Tab);
         }},
    };
    Desktop desktop;
    desktop.run([&] {
        desktop.enterCompany(0);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.window);
            const QString window = QLatin1String(c.window);
            // The entry window's object name differs from its menu entry. Every other case opens
            // under its own name.
            desktop.menu(window == QLatin1String("Fcompra") ? QStringLiteral("TFcompra") : window);
            ASSERT_TRUE(desktop.waitForWindow(window));
            c.change(desktop);
            // The field is read on the GUI thread. An empty string stands for a missing field.
            const auto shown = [&] {
                return desktop.gui([&] {
                    auto* edit = QApplication::activeWindow()->findChild<QLineEdit*>(QLatin1String(c.field));
                    return edit ? edit->text() : QString();
                });
            };
            const QString changed = shown();
            // The answer is queued before Escape raises the box. "Não" must keep both the window
            // and the typed change.
            desktop.expectBox(c.question, QStringLiteral("Não"));
            desktop.key(Qt::Key_Escape);
            EXPECT_EQ(desktop.focusWindowName(), window);
            EXPECT_EQ(shown(), changed);
            // "Sim" must close the window and drop the change.
            desktop.expectBox(c.question, QStringLiteral("Sim"));
            desktop.key(Qt::Key_Escape);
            ASSERT_TRUE(desktop.waitForWindow(QStringLiteral("TFMain")));
        }
        // The company's name was not written.
        desktop.menu(QStringLiteral("TFParametro"));
        ASSERT_TRUE(desktop.waitForWindow(QStringLiteral("TFParametro")));
        EXPECT_FALSE(desktop.gui([] {
            return QApplication::activeWindow()->findChild<QLineEdit*>("NOM_EMPRESA")->text().endsWith('X');
        }));
        desktop.key(Qt::Key_Escape);
        ASSERT_TRUE(desktop.waitForWindow(QStringLiteral("TFMain")));
        desktop.menu(QStringLiteral("Sair"));
        EXPECT_TRUE(desktop.waitForExit());
    });
    // Each case asks twice, once answered No and once Yes, so every question text appears two
    // times in order.
    EXPECT_EQ(desktop.boxTexts(),
              QStringList({generic, generic, QStringLiteral("Entrada não foi gravada. Abandona?"),
                           QStringLiteral("Entrada não foi gravada. Abandona?")}));
}

} // namespace
