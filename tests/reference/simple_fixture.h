#pragma once
// A data module on a fresh test database with scripted seams, and the user's gestures on grids.
#include "support/builders.h"
#include "support/modulefixture.h"

#include <QApplication>
#include <QTableView>
#include <QTest>
#include <memory>

namespace brasalis::test {

class SimpleWindowTest : public ::testing::TestWithParam<std::string>, protected ModuleFixture {
  protected:
    SimpleWindowTest() : ModuleFixture(GetParam()) {}

    // Shows the window and makes it the active one, as the user's click would.
    static void activate(QWidget& window) {
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // What a message box or another program does to the window under it: takes the focus away, then
    // hands it back as a window manager does.
    static void visitAnotherWindow(QWidget& back) {
        QWidget other;
        other.setWindowTitle(QStringLiteral("Outra janela"));
        other.show();
        QApplication::setActiveWindow(&other);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
        other.close();
        QApplication::setActiveWindow(&back);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&back));
    }
    // Presses a key combination where the focus is.
    static void press(QKeyCombination key) {
        QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
    }

    // Types into a grid cell as the user does: the cell is chosen, a key opens its editor, the rest
    // goes to the editor; the editor stays open.
    static void typeInCell(QTableView& grid, int row, int column, const QString& text) {
        grid.setFocus();
        grid.setCurrentIndex(grid.model()->index(row, column));
        QTest::keyClick(&grid, Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, &grid) << "no cell editor opened";
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
    }

    // The cells of a grid column, as shown.
    static QStringList column(const QTableView& grid, int column) {
        QStringList cells;
        for (int r = 0; r < grid.model()->rowCount(); ++r)
            cells << grid.model()->index(r, column).data().toString();
        return cells;
    }
    static QStringList titles(const QTableView& grid) {
        QStringList result;
        for (int c = 0; c < grid.model()->columnCount(); ++c)
            result << grid.model()->headerData(c, Qt::Horizontal).toString();
        return result;
    }
};

} // namespace brasalis::test
