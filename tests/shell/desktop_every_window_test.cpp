// Every window of the main menu as the clerk reaches it: chosen from the menu by the keyboard, it takes
// the focus, and its close box brings the clerk back to the main window without a message.
#include "shell/mainmenu.h"
#include "shell/windowregistry.h"
#include "support/desktop.h"

#include <gtest/gtest.h>

using namespace brasalis;
using test::Desktop;

namespace {

TEST(DesktopEveryWindow, OpensFromTheMenuTakesTheFocusAndClosesBackToTheMainWindow) {
    Desktop desktop;
    QStringList opened;
    desktop.run([&] {
        desktop.enterCompany(0);
        for (const shell::MenuEntry& entry : shell::mainMenuEntries()) {
            if (entry.action != shell::MenuAction::OpenWindow) continue;
            if (!shell::WindowRegistry::factory(entry.className)) continue;
            SCOPED_TRACE(entry.className.toStdString());
            desktop.menu(entry.className);
            ASSERT_TRUE(desktop.waitFor([&] { return desktop.focusWindowName() != QLatin1String("TFMain"); }))
                << "the window did not take the focus";
            const QString window = desktop.focusWindowName();
            opened << entry.className;
            desktop.closeBox(window);
            ASSERT_TRUE(desktop.waitForWindow(QStringLiteral("TFMain"))) << window.toStdString();
        }
        desktop.menu(QStringLiteral("Sair"));
        EXPECT_TRUE(desktop.waitForExit());
    });
    EXPECT_EQ(desktop.boxTexts(), QStringList());
    for (const char* window : {"TFcompra", "TFClassif", "TFUF", "TFParametro", "TFResumo", "TFRel_nfe"})
        EXPECT_TRUE(opened.contains(QLatin1String(window))) << window;
}

} // namespace
