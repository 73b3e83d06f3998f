// The IEF, IBAMA and supply reports as the clerk runs them: the program started from its company list,
// the window opened from the menu, the dates and options typed, the preview shown and closed.
#include "support/desktop.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace brasalis;
using test::Desktop;

namespace {

bool windowOpen(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == name) return true;
    return false;
}

// A blank start date is asked for; the state is chosen by typing its code in "UF"; after the preview
// the window closes or stays, as each report has it.
TEST(DesktopIefReports, FromTheMenuToThePreviewAndBack) {
    const struct {
        QString className;
        bool closesAfterPreview;
    } cases[] = {{"TFRel_ief", true},
                 {"TFRel_ibama", true},
                 {"TFRel_desm", true},
                 {"TFRel_ief2", false},
                 {"TFRel_controle", false}};
    Desktop desktop;
    desktop.run([&] {
        desktop.enterCompany(0);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.className.toStdString());
            desktop.menu(c.className);
            ASSERT_TRUE(desktop.waitForWindow(c.className));
            EXPECT_EQ(desktop.focusWidgetName(), "DataIni");
            if (c.className == "TFRel_ief") {
                // Typed over with blanks, the start date is asked for and gets the cursor back.
                desktop.key(Qt::Key_A, Qt::ControlModifier);
                desktop.key(Qt::Key_Delete);
                desktop.expectBox("Favor informar a data inicial do período");
                desktop.click("Imprimir");
                EXPECT_EQ(desktop.focusWidgetName(), "DataIni");
            }
            desktop.key(Qt::Key_Home);
            desktop.type("01102026");
            desktop.key(Qt::Key_Tab);
            desktop.key(Qt::Key_Home);
            desktop.type("30112026");
            desktop.key(Qt::Key_Tab);
            EXPECT_EQ(desktop.focusWidgetName(), "UF");
            desktop.type("MG");
            EXPECT_EQ(desktop.gui([] {
                return QApplication::activeWindow()->findChild<QComboBox*>("UF")->currentText();
            }),
                      "MG");
            desktop.click("Imprimir");
            ASSERT_TRUE(desktop.waitForWindow("PreviewWindow"));
            desktop.key(Qt::Key_Escape);
            if (c.closesAfterPreview) {
                EXPECT_TRUE(desktop.waitForWindow("TFMain"));
                EXPECT_FALSE(desktop.gui([&] { return windowOpen(c.className); }));
            } else {
                EXPECT_TRUE(desktop.waitForWindow(c.className));
                desktop.closeBox(c.className);
                EXPECT_TRUE(desktop.waitForWindow("TFMain"));
            }
        }
        desktop.menu("Sair");
        EXPECT_TRUE(desktop.waitForExit());
    });
    EXPECT_EQ(desktop.boxTexts(), QStringList{"Favor informar a data inicial do período"});
}

} // namespace
