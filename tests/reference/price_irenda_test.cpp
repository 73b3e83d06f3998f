// The income-tax window: a header must be stored before its brackets, brackets are saved on leaving
// the grid, closing abandons what was not saved.
#include "forms/focusflow.h"
#include "reference/tfirenda.h"

#include "data/database.h"
#include "forms/binding.h"
#include "forms/grid.h"
#include "forms/navigator.h"
#include "price_fixture.h"
#include "support/builders.h"

#include <QToolButton>

using namespace brasalis;
using namespace brasalis::test;
using forms::DetailGrid;
using reference::TFIrenda;

namespace {

// Reference date of the header; brackets are counted by it.
const QDateTime kReference(QDate(2026, 1, 1), QTime(0, 0));

class TFIrendaTest : public PriceWindowTest {
  protected:
    std::unique_ptr<TFIrenda> window;

    // A fresh module and window; the window goes before the module it works on.
    void open() {
        window.reset();
        window = std::make_unique<TFIrenda>(openModule());
        activate(*window);
    }
    // The bracket grid.
    DetailGrid* grid() const { return window->findChild<DetailGrid*>("DBGrid1"); }
    QLineEdit* edit(const char* name) const { return window->findChild<QLineEdit*>(name); }
    void insertHeader() {
        // Starts a new header through the header's navigator.
        window->findChild<forms::DbNavigator*>("DBNavigator1")->button(forms::DbNavigator::Insert)->click();
    }
    int headers() const { return countRows(db(), "irenda"); }
    // kReference is converted to the backend dialect's stored form, so the WHERE compares like
    // with like.
    int brackets() const {
        return countRows(db(), "irenda_faixa", "Dat_referencia = ?",
                         {data::toDbValue(kReference, t.dialect())});
    }
};

TEST_P(TFIrendaTest, ShowsItsCaptionAndBracketColumns) {
    open();
    EXPECT_EQ(window->windowTitle(), "Tabela de Imposto de Renda");
    // The second title ends in a space, and the comparison is exact.
    EXPECT_EQ(titles(grid()), (QStringList{"Até", "% ", "Desconto"}));
}

TEST_P(TFIrendaTest, AHeaderMustBeStoredBeforeItsBracketsCanBeEntered) {
    // Typed texts for the four required header columns; the date digits must come out stored as
    // kReference.
    const QList<std::pair<const char*, const char*>> complete{{"Dat_referencia", "01012026"},
                                                              {"Vlr_desc_dep", "189,59"},
                                                              {"Per_base_frete", "20"},
                                                              {"Per_seg_social_fis", "11"}};
    // Each required column left empty in turn, then none.
    for (const char* missing :
         {"Vlr_desc_dep", "Per_base_frete", "Per_seg_social_fis", "Dat_referencia", ""}) {
        SCOPED_TRACE(missing);
        open();
        dialogs.clear();
        insertHeader();
        for (const auto& [column, text] : complete)
            if (qstrcmp(column, missing) != 0) typeInto(edit(column), text);
        // Moving the focus into the grid posts the header; with a required column empty the post
        // fails.
        focusOn(grid());

        if (*missing) {
            EXPECT_EQ(
                dialogs.messages,
                (QList<Message>{{MessageKind::Error, QString("Field '%1' must have a value").arg(missing)}}));
            EXPECT_EQ(headers(), 0);
            // After the failure the focus goes back to the date box.
            EXPECT_EQ(QApplication::focusWidget(), edit("Dat_referencia"));
            // Closing abandons the refused header before the next case opens a fresh window.
            window->close();
        } else {
            EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.texts().join('|').toStdString();
            EXPECT_EQ(headers(), 1);
            // Per_seg_social_jur, never typed, is stored as 0.
            EXPECT_EQ(scalar(db(), "SELECT Per_seg_social_jur FROM irenda").toDouble(), 0.0);
            EXPECT_EQ(data::fromDbDateTime(scalar(db(), "SELECT Dat_referencia FROM irenda")), kReference);
        }
    }
}

TEST_P(TFIrendaTest, LeavingTheGridSavesTheBracketUnderItsTable) {
    insertRow(db(), "irenda",
              {{"Dat_referencia", kReference},
               {"Vlr_desc_dep", 189.59},
               {"Per_base_frete", 20.0},
               {"Per_seg_social_fis", 11.0},
               {"Per_seg_social_jur", 0.0}});
    open();
    const struct {
        const char* max;
        const char* discount;
        QList<Message> messages;
    } cases[] = {
        {"2259,20", "", {{MessageKind::Error, "Field 'Vlr_desconto' must have a value"}}},
        {"", "0", {{MessageKind::Error, "Field 'Vlr_max_faixa' must have a value"}}},
        {"2259,20", "0", {}},
    };
    // All cases share one window; a refused bracket is cancelled with Escape so the next case
    // starts clean.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.max) + "/" + c.discount);
        dialogs.clear();
        focusOn(grid());
        // Insert in the grid starts a new bracket.
        QTest::keyClick(grid(), Qt::Key_Insert);
        // The new row's position, taken from the detail dataset.
        const int row = dm->IRenda_faixa().currentIndex();
        typeInCell(grid(), row, 0, c.max);
        typeInCell(grid(), row, 1, "7,5");
        typeInCell(grid(), row, 2, c.discount);
        // Leaving the grid for a header box posts the bracket.
        focusOn(edit("Vlr_desc_dep"));

        EXPECT_EQ(dialogs.messages, c.messages);
        if (c.messages.isEmpty()) {
            EXPECT_EQ(brackets(), 1);
            EXPECT_EQ(scalar(db(), "SELECT Per_faixa FROM irenda_faixa").toDouble(), 7.5);
        } else {
            EXPECT_EQ(brackets(), 0);
            // On a refused post the focus stays inside the grid.
            EXPECT_TRUE(forms::inside(QApplication::focusWidget(), grid()));
            QTest::keyClick(grid(), Qt::Key_Escape);
        }
    }
}

TEST_P(TFIrendaTest, ClosingAbandonsTheUnsavedHeaderAndBracket) {
    insertRow(db(), "irenda",
              {{"Dat_referencia", kReference},
               {"Vlr_desc_dep", 189.59},
               {"Per_base_frete", 20.0},
               {"Per_seg_social_fis", 11.0},
               {"Per_seg_social_jur", 0.0}});
    open();
    focusOn(grid());
    QTest::keyClick(grid(), Qt::Key_Insert);
    // Leaves the bracket unsaved, with its editor still open.
    typeInCell(grid(), 0, 0, "1000");
    window->close();
    EXPECT_EQ(brackets(), 0);
    EXPECT_FALSE(dm->IRenda_faixa().isEditing());

    open();
    // The changed header value is left in the dataset, not posted by moving to another box.
    typeInto(edit("Vlr_desc_dep"), "200");
    focusOn(edit("Per_base_frete"));
    window->close();
    EXPECT_FALSE(dm->Irenda().isEditing());
    // The database keeps the stored 189.59.
    EXPECT_EQ(scalar(db(), "SELECT Vlr_desc_dep FROM irenda").toDouble(), 189.59);
}

BRASALIS_INSTANTIATE_BACKENDS(TFIrendaTest);

} // namespace
