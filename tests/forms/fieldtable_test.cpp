// The form kit's declared fields: each row becomes a captioned, sized, bound box in its cell, in the
// tab order of the table.
#include "forms/fieldtable.h"

#include "formfixture.h"
#include "forms/window.h"
#include "support/builders.h"
#include "support/fakes.h"
#include "support/testdb.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace brasalis;
using namespace brasalis::data;
using namespace brasalis::test;
using forms::Field;
using forms::FieldTable;

namespace {

// Each test builds a FieldTable over the 'classe' table object, places declared rows into a grid
// or form layout on one window, and reads back the boxes, captions, cells, flags and tab order.
// Before opening, the fixture inserts one row and adds a look-up column "Taxa" computed from that
// row's Vlr_taxa. This gives the look-up row a value and the table object a current row to show.
// Members are built in declaration order, so the test database exists before the table object that
// needs it. Each test runs once for every back end given by the instantiation at the end.
class FieldTableTest : public ::testing::TestWithParam<std::string> {
  protected:
    FieldTableTest() {
        // The row goes in before open(), so the opened table object holds it.
        insertRow(db(), "classe", {{"DES_CLASSE", "fino"}, {"Vlr_taxa", 2.5}});
        // The look-up returns the row's Vlr_taxa, so "Taxa" reads 2.5 here; it is a computed
        // column, not one of the table's.
        classes.addLookupField("Taxa", 10, [](Dataset& d) { return d.value("Vlr_taxa"); });
        classes.open();
    }
    QSqlDatabase db() const { return t.db(); }
    // The test parameter picks the back end the database is built on.
    TestDatabase t{GetParam(), Setup::TablesOnly};
    FakeDialogs dialogs;
    // Declared after t, so db() is ready when this member is built.
    Dataset classes{db(), view("classe", {"DES_CLASSE"})};
    QWidget window;
};

TEST_P(FieldTableTest, GridRowsAreCaptionedSizedBoundAndTabbedInTheirOrder) {
    FieldTable fields(&window, classes, dialogs);
    // The layout is owned by the window it is given, so the test never deletes it.
    auto* grid = new QGridLayout(&window);
    // clang-format off
    const QList<forms::FieldEdit*> placed = fields.place(&window, grid, {
        {.caption = "Classe", .column = "DES_CLASSE", .span = 2, .chars = 20, .upper = true, .hint = "A classe"},
        {.caption = "Taxa", .column = "Vlr_taxa", .row = 2, .col = 1, .span = 2, .captionSpan = 2, .maxLength = 6, .readOnly = true},
        {.caption = "Calculada", .column = "Taxa", .row = 2, .col = 3, .tab = false},
    });
    // clang-format on
    ASSERT_EQ(placed.size(), 3);
    // The caption goes in the declared cell and the box goes one row below it in the same column.
    // An unset row or col defaults to 0 and an unset span or captionSpan to 1, as the first and
    // third rows show.
    const struct {
        const char* column;
        int row, col, span, captionSpan;
        bool readOnly, focus;
    } cases[] = {
        {"DES_CLASSE", 0, 0, 2, 1, false, true},
        {"Vlr_taxa", 2, 1, 2, 2, true, true},
        {"Taxa", 2, 3, 1, 1, true, false}, // a look-up is never typed
    };
    // place() returns the boxes in the order the rows were declared, so index i pairs each case
    // with its row.
    for (int i = 0; i < 3; ++i) {
        const auto& c = cases[i];
        QLineEdit* box = placed[i]->edit();
        EXPECT_EQ(box->objectName(), c.column);
        // binding() finds the placed box by its column.
        EXPECT_EQ(fields.binding(c.column), placed[i]);
        QLabel* caption = fields.captions().value(box);
        ASSERT_NE(caption, nullptr) << c.column;
        EXPECT_EQ(caption->buddy(), box);
        int row, col, rowSpan, colSpan;
        // For the Taxa row the caption sits at row 2, column 1 across 2 columns, and its box sits
        // at row 3, column 1, also across 2.
        grid->getItemPosition(grid->indexOf(caption), &row, &col, &rowSpan, &colSpan);
        EXPECT_EQ(QList<int>({row, col, colSpan}), QList<int>({c.row, c.col, c.captionSpan})) << c.column;
        grid->getItemPosition(grid->indexOf(box), &row, &col, &rowSpan, &colSpan);
        EXPECT_EQ(QList<int>({row, col, colSpan}), QList<int>({c.row + 1, c.col, c.span})) << c.column;
        EXPECT_EQ(box->isReadOnly(), c.readOnly) << c.column;
        // The look-up row must end up read-only and without focus although it is never declared
        // read-only.
        EXPECT_EQ(box->focusPolicy() != Qt::NoFocus, c.focus) << c.column;
    }
    // Only the boxes that take focus enter the tab order, in declaration order, so the look-up is
    // left out.
    EXPECT_EQ(fields.tabOrder(), QList<QWidget*>({placed[0]->edit(), placed[1]->edit()}));
    QLineEdit* name = placed[0]->edit();
    EXPECT_EQ(name->text(), "fino");
    EXPECT_EQ(name->toolTip(), "A classe");
    // The minimum width is 20 average characters plus 12 pixels; with an average width of 7 that
    // gives 152.
    EXPECT_EQ(name->minimumWidth(), name->fontMetrics().averageCharWidth() * 20 + 12);
    EXPECT_EQ(placed[1]->edit()->maxLength(), 6);
}

// With beside set, the caption shares the box's row and the box starts at col + captionSpan.
// Classe: caption at column 2, box at 3 across 3. Taxa: caption at 0 across 2, box at 2 with the
// default span of 1.
TEST_P(FieldTableTest, ACaptionBesideItsBoxSharesItsRowAndPushesTheBoxPastItsSpan) {
    FieldTable fields(&window, classes, dialogs);
    auto* grid = new QGridLayout(&window);
    // clang-format off
    const QList<forms::FieldEdit*> placed = fields.place(&window, grid, {
        {.caption = "Classe", .column = "DES_CLASSE", .row = 1, .col = 2, .span = 3, .beside = true},
        {.caption = "Taxa", .column = "Vlr_taxa", .row = 2, .col = 0, .captionSpan = 2, .beside = true},
    });
    // clang-format on
    const struct { int captionCol, boxCol, boxSpan; } cases[] = {{2, 3, 3}, {0, 2, 1}};
    for (int i = 0; i < 2; ++i) {
        QLineEdit* box = placed[i]->edit();
        int row, col, rowSpan, colSpan;
        grid->getItemPosition(grid->indexOf(fields.captions().value(box)), &row, &col, &rowSpan, &colSpan);
        // The expected row i + 1 matches the declared rows 1 and 2 because a caption beside its
        // box adds no row.
        EXPECT_EQ(QList<int>({row, col}), QList<int>({i + 1, cases[i].captionCol})) << i;
        grid->getItemPosition(grid->indexOf(box), &row, &col, &rowSpan, &colSpan);
        EXPECT_EQ(QList<int>({row, col, colSpan}), QList<int>({i + 1, cases[i].boxCol, cases[i].boxSpan}))
            << i;
    }
}

// With look-ups shown only, a look-up box is read-only and takes no focus even without .tab =
// false. In a QFormLayout each caption becomes the label of its row.
TEST_P(FieldTableTest, LookupsShownOnlyLeaveTheTabOrderAndAFormTakesCaptionsBeside) {
    FieldTable fields(&window, classes, dialogs);
    fields.setLookupsShownOnly(true);
    auto* form = new QFormLayout(&window);
    const QList<forms::FieldEdit*> placed =
        fields.place(&window, form,
                     {{.caption = "Classe", .column = "DES_CLASSE", .name = "Classe"},
                      {.caption = "Taxa", .column = "Taxa"}});
    // A box named otherwise than its column is still found by the column.
    EXPECT_EQ(placed[0]->edit()->objectName(), "Classe");
    // edit() finds the box by its column, not by its object name.
    EXPECT_EQ(fields.edit("DES_CLASSE"), placed[0]);
    EXPECT_EQ(placed[1]->edit()->objectName(), "Taxa");
    EXPECT_EQ(form->labelForField(placed[0]->edit()), fields.captions().value(placed[0]->edit()));
    // The look-up's form label carries its caption text.
    EXPECT_EQ(qobject_cast<QLabel*>(form->labelForField(placed[1]->edit()))->text(), "Taxa");
    EXPECT_TRUE(placed[1]->edit()->isReadOnly());
    EXPECT_EQ(placed[1]->edit()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(fields.tabOrder(), QList<QWidget*>({placed[0]->edit()}));
}

BRASALIS_INSTANTIATE_BACKENDS(FieldTableTest);

} // namespace
