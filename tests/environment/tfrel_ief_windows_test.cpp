// The selection windows of the IEF forms, opened as the menu opens them.
#include "environment/windows/registration.h"
#include "environment/windows/selectionparts.h"

#include "data/tdm.h"
#include "shell/appcontext.h"
#include "shell/windowregistry.h"
#include "support/builders.h"
#include "support/fakes.h"
#include "support/modulefixture.h"
#include "support/testdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace brasalis;
using namespace brasalis::test;

namespace {

// Seeds three states and two classes, a GO lot (3, guides 8001–8060) and an MG lot (1,
// 700001–700600), and one GO NATIVO invoice of 10/03/2026 with guide 8001. The module is opened
// only after all of this.
class IefWindows : public ::testing::TestWithParam<std::string>, protected ModuleFixture {
  protected:
    IefWindows() : ModuleFixture(GetParam()) {
        environment::registerEnvironment();
        for (const char* uf : {"BA", "GO", "MG"})
            insertState(t.db(), uf);
        for (const char* classe : {"EUCALIPTO", "NATIVO"})
            insertRow(t.db(), "classe", {{"DES_CLASSE", classe}});
        insertRow(t.db(), "gca",
                  {{"Lote", 3},
                   {"Num_ini", 8001},
                   {"Num_fim", 8060},
                   {"Estado", "GO"},
                   {"Entrega", QDateTime(QDate(2026, 3, 1), QTime())}});
        insertRow(t.db(), "gca",
                  {{"Lote", 1},
                   {"Num_ini", 700001},
                   {"Num_fim", 700600},
                   {"Estado", "MG"},
                   {"Entrega", QDateTime(QDate(2026, 2, 1), QTime())}});
        // One invoice of Goiás on 10/03/2026, guide 8001.
        insertEntry(t.db(), 1, "EF",
                    {{"Cod_uf_produtor", "GO"},
                     {"DES_CLASSE", "NATIVO"},
                     {"QTD_M3", 5.0},
                     {"DAT_ENTRADA", QDateTime(QDate(2026, 3, 10), QTime())}});
        insertInvoice(
            t.db(), 1, "EF", 10,
            {{"Dat_nfe", QDateTime(QDate(2026, 3, 10), QTime())}, {"Qtd_m3", 5.0}, {"Nro_guia", 8001}});
        // Registers guide 8001 under GO lot 3, the same guide the invoice above carries.
        insertRow(t.db(), "guia", {{"COD_UF", "GO"}, {"NRO_GUIA", 8001}, {"LOTE", 3}});
        openModule();
    }

    // Returns null, and records a test failure, when the class name has no factory or the window
    // made is not a SelectionWindow. The QPointer also turns null when the window deletes itself,
    // which later tests use to see it close.
    QPointer<reports::SelectionWindow> open(const QString& className) {
        const auto factory = shell::WindowRegistry::factory(className);
        EXPECT_TRUE(bool(factory)) << className.toStdString();
        if (!factory) return nullptr;
        auto* window = qobject_cast<reports::SelectionWindow*>(factory(*context, nullptr));
        EXPECT_NE(window, nullptr);
        return window;
    }
    // Sets the text directly, without typing into the fields.
    static void setDates(reports::SelectionWindow& window, const QString& from, const QString& to) {
        window.findChild<QLineEdit*>("DataIni")->setText(from);
        window.findChild<QLineEdit*>("DataFim")->setText(to);
    }
    static void print(reports::SelectionWindow& window) {
        QTest::mouseClick(window.findChild<QPushButton*>("Imprimir"), Qt::LeftButton);
    }
    // Chooses a state in the window's "UF" as the user does.
    static void chooseState(reports::SelectionWindow& window, const QString& uf) {
        auto* box = window.findChild<QComboBox*>("UF");
        ASSERT_NE(box, nullptr);
        const int index = box->findText(uf);
        ASSERT_GE(index, 0);
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
};

// A window is never shown here. Each case ends by choosing BA, so the next window's box must show
// BA, the row the shared table was left on.
TEST_P(IefWindows, EachMenuEntryOpensItsWindowOnTheStateTable) {
    const struct {
        QString className, caption;
    } cases[] = {
        {"TFRel_ief", "IEF"},
        {"TFRel_ief2", "IEF II   por ordem de Lotes de Gca ( Remessas Cadastradas)"},
        {"TFRel_ief3", "IEF II   por ordem de Lotes de Gca ( Remessas nao Cadastradas)"},
        {"TFRel_iefrts", "IEF - RTS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className.toStdString());
        dialogs.clear();
        QPointer<reports::SelectionWindow> window = open(c.className);
        ASSERT_TRUE(window);
        EXPECT_EQ(window->windowTitle(), c.caption);
        EXPECT_NE(reports::ReportRegistry::find(c.className), nullptr);
        // The box shows the state the table stands on; choosing one moves the table for every window.
        auto* box = window->findChild<QComboBox*>("UF");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->currentText(), dm->UF().value("COD_UF").toString());
        chooseState(*window, "GO");
        EXPECT_EQ(dm->UF().value("COD_UF").toString(), "GO");
        chooseState(*window, "BA");
        // Deletes the window by hand, since it is never closed.
        delete window.data();
    }
}

// "Imprimir" with a blank date asks for it; a state without invoices has nothing to print.
TEST_P(IefWindows, AcquisitionAsksForBlankDatesAndPrintsTheChosenState) {
    // Shown and made active so that a widget has the focus that the cases below check.
    QPointer<reports::SelectionWindow> window = open("TFRel_ief");
    ASSERT_TRUE(window);
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const struct {
        QString from, to, message, focus;
    } cases[] = {
        {"  /  /    ", "31/03/2026", "Favor informar a data inicial do período", "DataIni"},
        {"01/03/2026", "  /  /    ", "Favor informar a data final do período", "DataFim"},
        {"01/03/2026", "31/03/2026", "Não existe entrada para esta selecão", "DataIni"},
    };
    // MG has no invoices, so even with both dates filled in the third case gets the no-data
    // message, and the cursor goes back to DataIni.
    chooseState(*window, "MG");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        dialogs.clear();
        setDates(*window, c.from, c.to);
        print(*window);
        EXPECT_EQ(dialogs.texts(), QStringList{c.message});
        EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
                  c.focus);
    }

    // Only one class: the list offers the classes, on the class table's row.
    auto* oneClass = window->findChild<QCheckBox*>("SoUmaEssencia");
    auto* classes = window->findChild<QComboBox*>("Classe");
    ASSERT_TRUE(oneClass && classes);
    oneClass->setChecked(true);
    EXPECT_TRUE(classes->isVisible());
    // These are the two classes that the fixture seeds.
    EXPECT_EQ(classes->count(), 2);
    classes->setCurrentIndex(classes->findText("EUCALIPTO"));

    dialogs.clear();
    // The only GO invoice is NATIVO, so EUCALIPTO finds nothing and NATIVO prints.
    chooseState(*window, "GO");
    print(*window);
    EXPECT_EQ(dialogs.texts(), QStringList{"Não existe entrada para esta selecão"});
    classes->setCurrentIndex(classes->findText("NATIVO"));
    dialogs.clear();
    print(*window);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join("; ").toStdString();
    QPointer<QWidget> preview = window->preview();
    ASSERT_TRUE(preview);
    preview->close();
    // Closing the preview closes and deletes the acquisition window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }));
}

// The guide-control window lists the lots of the state shown and keeps its window after the preview.
TEST_P(IefWindows, GuideControlListsTheLotsOfTheStateAndStaysOpen) {
    // The guide-control window hides the Periodo group. Its lot list is read only after the list
    // gets focus and events are processed.
    QPointer<reports::SelectionWindow> window = open("TFRel_ief3");
    ASSERT_TRUE(window);
    window->show();
    for (QGroupBox* group : window->findChildren<QGroupBox*>())
        if (group->title() == "Periodo") EXPECT_FALSE(group->isVisible());
    chooseState(*window, "GO");
    auto* lots = window->findChild<QComboBox*>("Lotes");
    ASSERT_NE(lots, nullptr);
    lots->setFocus();
    QApplication::processEvents();
    // Two entries, with GO's single lot at index 1, laid out as lotLine formats it.
    EXPECT_EQ(lots->count(), 2);
    EXPECT_EQ(lots->itemText(1), "000003        01/03/2026          00000008001        0000008060");
    lots->setCurrentIndex(1);
    window->findChild<QLineEdit*>("DataLimite")->setText("31/03/2026");
    print(*window);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join("; ").toStdString();
    QPointer<QWidget> preview = window->preview();
    ASSERT_TRUE(preview);
    preview->close();
    QApplication::processEvents();
    // Unlike the acquisition window, this one survives the preview closing and is deleted by hand.
    EXPECT_FALSE(window.isNull());
    delete window.data();
}

// The IBAMA and supply windows: their captions, their "no data" messages, and whether they close
// after the preview.
TEST_P(IefWindows, IbamaAndSupplyWindowsRunTheirReports) {
    const struct {
        QString className, caption, noData;
        bool closesAfterPreview;
    } cases[] = {
        {"TFRel_ibama", "IBAMA - Anexo II", "Não existe entrada para esta selecão", true},
        {"TFRel_ibamaForn", "IBAMA - Anexo II p/ Fornecedor", "Não existe entrada para esta selecão", true},
        {"TFRel_desm", "Relação das Entradas  de Aquisição p/ Processo de  Desmate",
         "Não exite entradas para o período", true},
        {"TFRel_ent_mun", "Entradas de Essências por Município", "Não exite entradas para o período", true},
        {"TFRel_ent_for", "Relação das Entradas  de Essencias por Fornecedores",
         "Não exite entradas para o período", true},
        {"TFRel_fornec", "Fornecedores de Carvão Vegetal", "Não existe entrada para esta selecão", false},
        {"TFRel_controle", "Controle de Consumo e Uilização de Produtos e Subprodutos Florestais",
         "Não existe entrada para esta selecão", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className.toStdString());
        dialogs.clear();
        QPointer<reports::SelectionWindow> window = open(c.className);
        ASSERT_TRUE(window);
        EXPECT_EQ(window->windowTitle(), c.caption);
        window->show();
        // Goiás has the one invoice; the state lists offer it.
        if (window->findChild<QComboBox*>("UF")) chooseState(*window, "GO");
        // 11/03/2026 has no invoice, so the window shows its no-data message and opens no preview.
        // 10/03/2026, the invoice's day, prints.
        setDates(*window, "11/03/2026", "11/03/2026");
        print(*window);
        EXPECT_EQ(dialogs.texts(), QStringList{c.noData});
        EXPECT_EQ(window->preview(), nullptr);

        dialogs.clear();
        setDates(*window, "10/03/2026", "10/03/2026");
        print(*window);
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join("; ").toStdString();
        QPointer<QWidget> preview = window->preview();
        ASSERT_TRUE(preview);
        preview->close();
        // Windows that close after the preview are awaited. The others are deleted by hand, which
        // also keeps the next case free of them.
        if (c.closesAfterPreview) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }));
        } else {
            QApplication::processEvents();
            ASSERT_FALSE(window.isNull());
            delete window.data();
        }
    }
}

BRASALIS_INSTANTIATE_BACKENDS(IefWindows);

} // namespace
