#pragma once
// The data module on a fresh database and the helpers to drive the price, income-tax and parameters
// windows as the user does.
#include "support/modulefixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace brasalis::test {

class PriceWindowTest : public ::testing::TestWithParam<std::string>, protected ModuleFixture {
  protected:
    PriceWindowTest() : ModuleFixture(GetParam()) {}

    static void activate(QWidget& window) {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    static void focusOn(QWidget* widget) {
        widget->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    // Replaces the text of a box as typed, leaving the focus in it.
    static void typeInto(QLineEdit* edit, const QString& text) {
        focusOn(edit);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    // Opens the cell's editor with F2 and types over it; the editor stays open, as when the user
    // has not yet left the cell.
    static void typeInCell(QAbstractItemView* grid, int row, int column, const QString& text) {
        focusOn(grid);
        grid->setCurrentIndex(grid->model()->index(row, column));
        QTest::keyClick(grid, Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, grid);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, text);
    }
    static QString cell(QAbstractItemView* grid, int row, int column) {
        return grid->model()->index(row, column).data().toString();
    }
    static QStringList titles(QAbstractItemView* grid) {
        QStringList result;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            result << grid->model()->headerData(c, Qt::Horizontal).toString();
        return result;
    }
};

} // namespace brasalis::test
