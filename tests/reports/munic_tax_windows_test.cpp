// The selection windows of the municipality and tax listings, opened as the menu opens them.
#include "reports/windows/registration.h"
#include "reports/windows/selectionwindow.h"

#include "data/tdm.h"
#include "shell/appcontext.h"
#include "shell/windowregistry.h"
#include "support/builders.h"
#include "support/fakes.h"
#include "support/modulefixture.h"
#include "support/testdb.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace brasalis;
using namespace brasalis::test;

namespace {

class MunicipalityTaxWindows : public ::testing::TestWithParam<std::string>, protected ModuleFixture {
  protected:
    // Reports are registered before the module opens, so the window registry holds their window
    // classes when menu entries are looked up.
    MunicipalityTaxWindows() : ModuleFixture(GetParam()) {
        reports::registerReports();
        openModule();
    }

    // The QPointer becomes null if the window is destroyed, and a missing factory or a window that
    // is not a SelectionWindow records a failure and yields null.
    QPointer<reports::SelectionWindow> open(const QString& className) {
        const auto factory = shell::WindowRegistry::factory(className);
        EXPECT_TRUE(bool(factory)) << className.toStdString();
        if (!factory) return nullptr;
        auto* window = qobject_cast<reports::SelectionWindow*>(factory(*context, nullptr));
        EXPECT_NE(window, nullptr);
        return window;
    }
    // Only the digits count, so an empty date edit gives "" whatever separators the edit itself
    // shows.
    static QString digits(const QLineEdit* edit) { return edit->text().remove(QRegularExpression("\\D")); }
    // The edits and the print button are found by object name, as the menu-opened window names
    // them.
    static void print(reports::SelectionWindow& window, const QString& from, const QString& to) {
        window.findChild<QLineEdit*>("DataIni")->setText(from);
        window.findChild<QLineEdit*>("DataFim")->setText(to);
        QTest::mouseClick(window.findChild<QPushButton*>("Imprimir"), Qt::LeftButton);
    }
};

TEST_P(MunicipalityTaxWindows, EachMenuEntryOpensItsWindowWithAnEmptyPeriodAndItsNoDataMessage) {
    struct Case {
        QString className, caption, noData;
    };
    const Case cases[] = {
        {"TFRel_munic", "Relação das Entradas por Municípios", "Não exite entradas para o período"},
        {"TFRel2_munic", "Relação das Entradas por Municípios com NF Produtor",
         "Não exite entradas para o período"},
        {"TFRel_inss", "Relação dos Contribuintes da Seguridade Social",
         "Não existe entrada para esta selecão"},
        {"TFRel_tx_flo", "Relação de Taxa Florestal", "Não existe entrada para esta selecão"},
        {"TFRel_nps", "Relação de Notas Fiscais de Serviços por NFE", "Não existe entrada para esta selecão"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className.toStdString());
        // Cleared so each case sees only the messages of its own window.
        dialogs.clear();
        QPointer<reports::SelectionWindow> window = open(c.className);
        ASSERT_TRUE(window);
        EXPECT_EQ(window->windowTitle(), c.caption);
        EXPECT_EQ(digits(window->findChild<QLineEdit*>("DataIni")), "");
        EXPECT_EQ(digits(window->findChild<QLineEdit*>("DataFim")), "");
        // The window's class name is also the key under which its report is registered.
        EXPECT_NE(reports::ReportRegistry::find(c.className), nullptr);

        // Tables are empty, so every report has no data: the window shows its own information
        // message and opens no preview.
        print(*window, "10/03/2026", "10/03/2026");
        EXPECT_EQ(dialogs.messages, (QList<Message>{{MessageKind::Information, c.noData}}));
        EXPECT_EQ(window->preview(), nullptr);
        // Deleted here so the windows of earlier cases do not remain open.
        delete window.data();
    }
}

TEST_P(MunicipalityTaxWindows, WindowClosesWhenItsPreviewCloses) {
    // One entry with its invoice on the printed day gives the municipality report data, so a
    // preview opens instead of a message.
    insertEntry(t.db(), 1, "EF", {{"Cod_uf_produtor", "MG"}, {"Nom_munic_produtor", "CURVELO"}});
    insertInvoice(t.db(), 1, "EF", 10,
                  {{"Dat_nfe", QDateTime(QDate(2026, 3, 10), QTime())}, {"Qtd_m3", 50.0}});

    QPointer<reports::SelectionWindow> window = open("TFRel_munic");
    ASSERT_TRUE(window);
    window->show();
    print(*window, "10/03/2026", "10/03/2026");
    ASSERT_TRUE(dialogs.messages.isEmpty()) << dialogs.texts().join("; ").toStdString();
    QPointer<QWidget> preview = window->preview();
    ASSERT_TRUE(preview);

    preview->close();
    // The window must be destroyed after its preview closes; qWaitFor runs the event loop until
    // the QPointer turns null, in case the deletion is deferred.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }));
}

BRASALIS_INSTANTIATE_BACKENDS(MunicipalityTaxWindows);

} // namespace
