// The selection windows of the quota-holder reports and the invoice listings, driven as the user does.
#include "reference/simple_fixture.h"

#include "reports/windows/registration.h"
#include "reports/windows/tfrel_cotista.h"
#include "reports/windows/tfrel_nfe_forn.h"
#include "shell/windowregistry.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace brasalis;
using namespace brasalis::test;

namespace {

// window is a QPointer, so it becomes null when the widget is deleted elsewhere. TearDown then
// deletes only what is still alive, and a null pointer deletes nothing.
class QuotaInvoiceWindows : public SimpleWindowTest {
  protected:
    QPointer<QWidget> window;

    void TearDown() override { delete window.data(); }

    // Looks the window up by its class name in the shell's registry; the reports are registered
    // first so the name can be found.
    QWidget& create(const QString& className) {
        reports::registerReports();
        const shell::WindowRegistry::Factory factory = shell::WindowRegistry::factory(className);
        EXPECT_TRUE(factory);
        window = factory(*context, nullptr);
        window->show();
        return *window;
    }
    template <class T> T& child(const char* name) {
        T* found = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    QStringList items(const char* combo) {
        QStringList list;
        auto& box = child<QComboBox>(combo);
        for (int i = 0; i < box.count(); ++i)
            list << box.itemText(i);
        return list;
    }
    void setPeriod(const QString& from, const QString& to) {
        child<QLineEdit>("DataIni").setText(from);
        child<QLineEdit>("DataFim").setText(to);
    }
    // Presses "Imprimir"; returns the preview it opened, if any.
    QWidget* print() {
        QTest::mouseClick(&child<QPushButton>("Imprimir"), Qt::LeftButton);
        // A selection window keeps the preview it opened, and the pointer is null when printing
        // found no data.
        return static_cast<reports::SelectionWindow*>(window.data())->preview();
    }
    static void closePreview(QWidget* preview) {
        // If close() has already deleted the preview, the guard is null and the delete does
        // nothing. sending DeferredDelete then runs any deleteLater that close() posted.
        QPointer<QWidget> guard(preview);
        preview->close();
        delete guard.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The invoice is numbered ticket+100 and dated the day before the clock's today. That is
    // 31/05/2026, the day the quota windows open with and the period that setPeriod sets.
    void entry(int ticket, const QString& holder, double quota, const QString& uf,
               const QString& municipality) {
        insertEntry(db(), ticket, "EF",
                    {{"Nom_cotista", holder},
                     {"Num_cota", quota},
                     {"Cod_uf_produtor", uf},
                     {"Nom_munic_produtor", municipality},
                     {"DES_CLASSE", "EUCALIPTO"},
                     {"QTD_M3", 10}});
        insertInvoice(db(), ticket, "EF", ticket + 100,
                      {{"Dat_nfe", QDateTime(clock.today().addDays(-1), QTime(0, 0))}, {"Qtd_m3", 10}});
    }
};

// ZECA has no quota number and ANA holds quota 7, yet the only entry is stored with ZECA's name on
// quota 7. Only choosing ZECA prints anything.
TEST_P(QuotaInvoiceWindows, QuotaHolderWindowOffersTheHoldersAndLeavesTheSharedTableOpen) {
    insertRow(db(), "cotista", {{"Nom_cotista", "ZECA"}, {"Nom_cotista_red", "ZECA"}, {"Per_comissao", 1}});
    insertRow(db(), "cotista",
              {{"Nom_cotista", "ANA"}, {"Nom_cotista_red", "ANA"}, {"Per_comissao", 2}, {"Num_cota", 7}});
    entry(1, "ZECA", 7, "MG", "SETE LAGOAS");
    openModule();
    // The shared table is opened before any window, so the last check shows that deleting a report
    // window does not close it.
    dm->Cotista().open();

    for (const QString& className : {QStringLiteral("TFRel_cotista"), QStringLiteral("TFRel_cotista2")}) {
        SCOPED_TRACE(className.toStdString());
        create(className);
        EXPECT_EQ(child<QLineEdit>("DataIni").text(), "31/05/2026");
        EXPECT_EQ(child<QLineEdit>("DataFim").text(), "31/05/2026");
        // The holders are listed in table order with nothing chosen, as the report's
        // quotaHolderShortNames does.
        EXPECT_EQ(items("ComboCotista"), QStringList({"ZECA", "ANA"}));
        EXPECT_EQ(child<QComboBox>("ComboCotista").currentText(), "");

        // ANA holds quota 7, but the entry carries ZECA's name.
        child<QComboBox>("ComboCotista").setEditText("ANA");
        EXPECT_EQ(print(), nullptr);
        EXPECT_EQ(dialogs.texts(), QStringList({"Não exite entradas para o período"}));
        dialogs.clear();

        child<QComboBox>("ComboCotista").setEditText("ZECA");
        QWidget* preview = print();
        ASSERT_NE(preview, nullptr);
        closePreview(preview);
        // The quota windows stay open after their preview closes, unlike the supplier window
        // below.
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(dialogs.texts().isEmpty());

        window->close();
        delete window.data();
        EXPECT_TRUE(dm->Cotista().isOpen());
    }
}

// The UF and Classe lists are sorted with a blank first. Municipalities are filled only when the
// focus leaves UF.
TEST_P(QuotaInvoiceWindows, SupplierWindowFillsMunicipalitiesWhenLeavingTheState) {
    insertState(db(), "MG");
    insertState(db(), "BA");
    insertMunicipality(db(), "MG", "SETE LAGOAS");
    insertMunicipality(db(), "MG", "BELO HORIZONTE");
    insertMunicipality(db(), "BA", "SALVADOR");
    insertRow(db(), "classe", {{"DES_CLASSE", "NATIVO"}});
    insertRow(db(), "classe", {{"DES_CLASSE", "EUCALIPTO"}});
    entry(1, "", 0, "MG", "SETE LAGOAS");
    openModule();
    create("TFRel_Nfe_Forn");
    activate(*window);

    // The dates start empty; only the separators, if any, remain in the fields.
    for (const char* date : {"DataIni", "DataFim"})
        EXPECT_EQ(child<QLineEdit>(date).text().remove('/').trimmed(), "") << date;
    EXPECT_EQ(items("UF"), QStringList({"", "BA", "MG"}));
    EXPECT_EQ(items("Classe"), QStringList({"", "EUCALIPTO", "NATIVO"}));

    auto& uf = child<QComboBox>("UF");
    uf.setFocus();
    uf.setCurrentText("MG");
    // Leaving UF with Tab fills Municipio with MG's towns, sorted with a blank first; BA's
    // SALVADOR is absent.
    QTest::keyClick(&uf, Qt::Key_Tab);
    EXPECT_EQ(items("Municipio"), QStringList({"", "BELO HORIZONTE", "SETE LAGOAS"}));

    setPeriod("31/05/2026", "31/05/2026");
    // The only entry is in SETE LAGOAS, so "BELO" finds nothing. This window's message differs
    // from the quota windows' message.
    child<QComboBox>("Municipio").setEditText("BELO");
    EXPECT_EQ(print(), nullptr);
    EXPECT_EQ(dialogs.texts(), QStringList({"Não existe entrada para esta selecão"}));
    EXPECT_TRUE(window->isVisible());

    child<QComboBox>("Classe").setCurrentText("EUCALIPTO");
    child<QComboBox>("Municipio").setEditText("SETE");
    QWidget* preview = print();
    ASSERT_NE(preview, nullptr);
    closePreview(preview);
    // After its preview closes, this window is either hidden or already deleted, which is why
    // window is checked before it is used.
    EXPECT_FALSE(window && window->isVisible());
}

BRASALIS_INSTANTIATE_BACKENDS(QuotaInvoiceWindows);

} // namespace
