// The classes window as a clerk uses it, through the window system: the program started from the
// company selection, the window opened from the main menu, the row typed and posted from the
// keyboard, refused saves answered in the real message boxes, the window closed.
#include "data/tdm.h"
#include "shell/tfmain.h"
#include "support/builders.h"
#include "support/desktop.h"

#include <QApplication>
#include <QTableView>
#include <gtest/gtest.h>

using namespace brasalis;
using test::Desktop;

namespace {

const QString kNoName = QStringLiteral("Field 'DES_CLASSE' must have a value");

data::TDm& module() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<shell::TFMain*>(w)) return main->context().dm;
    throw std::runtime_error("no main window");
}

// The classes table object's state and current row, and the grid's current row.
struct Where {
    data::DatasetState state;
    int row;
    int gridRow;
    bool operator==(const Where&) const = default;
};

Where where() {
    data::Dataset& classes = module().Classe();
    int gridRow = -1;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String("TFClassif"))
            gridRow = w->findChild<QTableView*>(QStringLiteral("DBGrid"))->currentIndex().row();
    return {classes.state(), classes.currentIndex(), gridRow};
}

int stored(const QString& name, double rate) {
    return test::countRows(module().database(), QStringLiteral("classe"),
                           QStringLiteral("DES_CLASSE = ? AND Vlr_taxa = ?"), {name, rate});
}

TEST(DesktopReference, ClassTypedFromTheMenuThroughRefusedSavesToClosing) {
    Desktop desktop;
    desktop.run([&] {
        desktop.enterCompany(0);
        desktop.menu(QStringLiteral("TFClassif"));
        ASSERT_TRUE(desktop.waitForWindow(QStringLiteral("TFClassif")));

        // A new row with its rate only, posted with the navigator's key: refused, and the row stays.
        desktop.key(Qt::Key_Insert, Qt::AltModifier);
        const Where inserted = desktop.gui(where);
        ASSERT_EQ(inserted.state, data::DatasetState::Insert);
        ASSERT_EQ(inserted.gridRow, inserted.row);
        desktop.key(Qt::Key_Right);
        desktop.type(QStringLiteral("12,5"));
        desktop.expectBox(kNoName);
        desktop.key(Qt::Key_Return, Qt::AltModifier);
        EXPECT_EQ(desktop.focusWindowName(), QStringLiteral("TFClassif"));
        EXPECT_EQ(desktop.gui(where), inserted);

        // Moving to another row saves the row first: refused again, the row is still the current one.
        desktop.expectBox(kNoName);
        desktop.key(Qt::Key_Down);
        EXPECT_EQ(desktop.focusWindowName(), QStringLiteral("TFClassif"));
        EXPECT_EQ(desktop.gui(where), inserted);
        EXPECT_EQ(desktop.boxTexts(), (QStringList{kNoName, kNoName}));

        // The name typed in the same row; the navigator's key posts it.
        desktop.key(Qt::Key_Left);
        desktop.type(QStringLiteral("CARVAO NOVO"));
        desktop.key(Qt::Key_Return, Qt::AltModifier);
        EXPECT_EQ(desktop.gui([] { return stored(QStringLiteral("CARVAO NOVO"), 12.5); }), 1);
        EXPECT_EQ(desktop.gui(where).state, data::DatasetState::Browse);

        desktop.key(Qt::Key_S, Qt::AltModifier);
        ASSERT_TRUE(desktop.waitForWindow(QStringLiteral("TFMain")));
        desktop.menu(QStringLiteral("Sair"));
        EXPECT_TRUE(desktop.waitForExit());
    });
    EXPECT_EQ(desktop.boxTexts(), (QStringList{kNoName, kNoName}));
    for (const Desktop::Box& box : desktop.boxes())
        EXPECT_TRUE(box.expected) << box.text.toStdString();
    EXPECT_EQ(desktop.exitCode(), 0);
}

} // namespace
