// The natures search: the filter by code or by name and the code it returns.
#include "simple_fixture.h"

#include "reference/tfnaturezapesq.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace brasalis;
using namespace brasalis::test;
using brasalis::reference::Natureza;
using brasalis::reference::NaturezaFilter;

namespace {

// Tests the filter function alone, with no window or database; the expected codes show that the
// input order is kept.
TEST(SimpleNaturezaFilter, KeepsTheRowsWhoseCodeOrNameContainsTheTextInAnyCase) {
    const QList<QPair<QString, QString>> rows{
        {"1101", "Compra para industrialização"}, {"5101", "VENDA DE CARVÃO"}, {"5910", "REMESSA"}};
    const struct {
        const char* text;
        NaturezaFilter by;
        QStringList codes;
    } cases[] = {
        {"", NaturezaFilter::Nome, {"1101", "5101", "5910"}},
        {"ar", NaturezaFilter::Nome, {"1101", "5101"}},
        {"carvão", NaturezaFilter::Nome, {"5101"}},           // accented letters change case too
        {"INDUSTRIALIZAÇÃO", NaturezaFilter::Nome, {"1101"}}, // the stored name is in lower case
        {"01", NaturezaFilter::Codigo, {"1101", "5101"}},
        {"ar", NaturezaFilter::Codigo, {}},
        {"v_nda", NaturezaFilter::Nome, {"5101"}}, // the wildcards of the search keep their meaning
        {"re%sa", NaturezaFilter::Nome, {"5910"}},
        {"d'a", NaturezaFilter::Nome, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QStringList codes;
        for (const Natureza& n : reference::filterNaturezas(rows, QString::fromUtf8(c.text), c.by))
            codes << n.codigo;
        EXPECT_EQ(codes, c.codes);
    }
}

// Seeds four natures in no particular order before the search window is built over the module.
class SimpleNaturezaSearch : public SimpleWindowTest {
  protected:
    std::unique_ptr<reference::TFNaturezaPesq> window;

    void SetUp() override {
        for (const auto& [codigo, nome] :
             {std::pair{"5151", "Transporte de carvão"}, std::pair{"1101", "COMPRA PARA USO"},
              std::pair{"5910", "REMESSA"}, std::pair{"5102", "VENDA DE MUDAS"}})
            insertRow(db(), "Naturezas", {{"Codigo", codigo}, {"Nome", nome}});
        window = std::make_unique<reference::TFNaturezaPesq>(openModule());
        activate(*window);
    }
    QStringList shown(int c) const { return column(*window->grid(), c); }
    QPushButton* exit() const { return window->findChild<QPushButton*>("BtnSair"); }
};

TEST_P(SimpleNaturezaSearch, FiltersAsTheUserTypesByCodeOrByName) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pesquisa Naturezas"));
    EXPECT_EQ(titles(*window->grid()), (QStringList{"Codigo", "Nome"}));
    EXPECT_TRUE(window->filterBox()->hasFocus());
    // The list is ordered by name: COMPRA, REMESSA, Transporte, VENDA, which gives the codes 1101,
    // 5910, 5151, 5102.
    EXPECT_EQ(shown(0), (QStringList{"1101", "5910", "5151", "5102"}));

    QTest::keyClicks(window->filterBox(), "51");
    // Filtering by code keeps codes containing "51": 5151 and 5102, but not 5910.
    EXPECT_EQ(shown(0), (QStringList{"5151", "5102"}));

    QTest::mouseClick(window->findChild<QRadioButton*>("Nome"), Qt::LeftButton);
    window->filterBox()->clear();
    window->filterBox()->setFocus();
    QTest::keyClicks(window->filterBox(), "ar");
    // By name, "ar" matches COMPRA PARA USO and Transporte de carvão, still in name order.
    EXPECT_EQ(shown(1), (QStringList{"COMPRA PARA USO", "Transporte de carvão"}));

    // Down goes to the list; moving to the other column there goes on to "&Sair", which picks the row.
    QTest::keyClick(window->filterBox(), Qt::Key_Down);
    EXPECT_TRUE(window->grid()->hasFocus());
    QTest::keyClick(window->grid(), Qt::Key_Down);
    // The second Down moves to the second row, whose code is 5151; Right then moves the focus on
    // to the exit button.
    QTest::keyClick(window->grid(), Qt::Key_Right);
    EXPECT_TRUE(exit()->hasFocus());
    QTest::keyClick(exit(), Qt::Key_Space);
    EXPECT_EQ(window->chosenCode(), QStringLiteral("5151"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_P(SimpleNaturezaSearch, NothingFoundOrClosedWithoutSairReturnsAnEmptyCode) {
    QTest::keyClicks(window->filterBox(), "99");
    EXPECT_TRUE(shown(0).isEmpty());
    QTest::mouseClick(exit(), Qt::LeftButton);
    // Pressing the exit button with nothing listed returns an empty code.
    EXPECT_EQ(window->chosenCode(), QString());

    // The modal pick of the sale window: Escape chooses nothing, "&Sair" the current row.
    const auto pickWith = [&](const std::function<void(QWidget&)>& act) {
        // A zero-delay timer runs only once the modal loop of pick has started, so it finds the
        // dialog as the active modal widget.
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            act(*modal);
        });
        // pick blocks until the modal dialog closes and returns the code chosen in it.
        return reference::TFNaturezaPesq::pick(*context);
    };
    EXPECT_EQ(pickWith([](QWidget& w) { QTest::keyClick(&w, Qt::Key_Escape); }), QString());
    // With no filter typed, the current row is the first listed by name, code 1101.
    EXPECT_EQ(pickWith([](QWidget& w) { w.findChild<QPushButton*>("BtnSair")->click(); }),
              QStringLiteral("1101"));
}

BRASALIS_INSTANTIATE_BACKENDS(SimpleNaturezaSearch);

} // namespace
