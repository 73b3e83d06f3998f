#pragma once
// The data module on a fresh database and the helpers to drive the price, income-tax and parameters
// windows as the user does.
#include "data/tdm.h"
#include "shell/appcontext.h"
#include "support/fakes.h"
#include "support/testdb.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace brasalis::test {

class PriceWindowTest : public ::testing::TestWithParam<std::string> {
  protected:
    TestDatabase t{GetParam(), Setup::TablesOnly};
    FakeDialogs dialogs;
    FixedClock clock{QDateTime(QDate(2026, 6, 1), QTime(14, 5, 9))};
    CapturingTextPrinter printer;
    FakeProcessRunner processes;
    std::unique_ptr<data::TDm> dm;
    std::unique_ptr<shell::AppContext> context;

    QSqlDatabase db() const { return t.db(); }
    // Rows are written first: the module reads the small tables when it opens them.
    shell::AppContext& openModule() {
        dm = std::make_unique<data::TDm>(db(), data::CompanySettings{}, dialogs, clock);
        dm->openAll();
        context = std::make_unique<shell::AppContext>(shell::AppContext{
            *dm, shell::Services{dialogs, clock, printer, processes, platform::CurrentPrinter::instance()},
            shell::Session{}});
        return *context;
    }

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
