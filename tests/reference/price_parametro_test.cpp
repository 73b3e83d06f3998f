// The company parameters window: upper-case boxes, edit masks, the country code, the state and
// municipality check that keeps the window open, and the main window's company name afterwards.
#include "reference/tfparametro.h"

#include "common/editmask.h"
#include "price_fixture.h"
#include "reference/registration.h"
#include "shell/mainmenu.h"
#include "shell/tfmain.h"
#include "support/builders.h"

#include <QComboBox>
#include <QLabel>

using namespace brasalis;
using namespace brasalis::test;
using reference::TFParametro;

namespace {

class TFParametroTest : public PriceWindowTest {
  protected:
    std::unique_ptr<TFParametro> window;

    // States, municipalities and the company address are written before the module opens, so the
    // module reads them.
    void SetUp() override {
        insertState(db(), "MG", "MINAS GERAIS");
        insertState(db(), "SP", "SAO PAULO");
        insertMunicipality(db(), "MG", "Sete Lagoas", "3167202");
        insertMunicipality(db(), "MG", "Curvelo", "3120904");
        insertMunicipality(db(), "SP", "Campinas", "3509502");
        // The statement has no WHERE, so every parametro row gets the company in MG, Sete Lagoas,
        // with country code 1058.
        data::exec(db(),
                   "UPDATE parametro SET NOM_EMPRESA = ?, END_EMPRESA_UF = ?, END_EMPRESA_nom_MUNIC = ?, "
                   "END_EMPRESA_PAIS = ?, END_EMPRESA_PAIS_COD = ?",
                   {"SIDERURGICA PADRAO", "MG", "Sete Lagoas", "BRASIL", "1058"});
        openModule();
    }
    void open() {
        // A new window on the shared context for each open.
        window = std::make_unique<TFParametro>(*context);
        activate(*window);
    }
    QLineEdit* edit(const char* name) const { return window->findChild<QLineEdit*>(name); }
    QComboBox* box(const char* name) const { return window->findChild<QComboBox*>(name); }
    static QStringList items(QComboBox* box) {
        QStringList result;
        for (int i = 0; i < box->count(); ++i)
            result << box->itemText(i);
        return result;
    }
    // Types the first letters of an item of a fixed list, which chooses it.
    static void chooseInList(QComboBox* box, const QString& text) {
        focusOn(box);
        QTest::keyClicks(box, text);
    }
    // On an editable list the text lives in its line edit, which is the focus widget after
    // focusOn; the old text is erased and the new one typed there.
    static void typeIntoList(QComboBox* box, const QString& text) {
        focusOn(box);
        box->lineEdit()->selectAll();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        QTest::keyClicks(QApplication::focusWidget(), text);
    }
    QVariant stored(const QString& column) const {
        return scalar(db(), "SELECT " + column + " FROM parametro");
    }
};

TEST_P(TFParametroTest, OpensOnTheCompanysStateWithItsMunicipalities) {
    open();
    EXPECT_EQ(window->windowTitle(), "Parametros");
    // Only MG's municipalities are listed, in alphabetical order, and CodMun shows the code of the
    // stored Sete Lagoas.
    EXPECT_EQ(box("END_EMPRESA_UF")->currentText(), "MG");
    EXPECT_EQ(items(box("END_EMPRESA_nom_MUNIC")), (QStringList{"Curvelo", "Sete Lagoas"}));
    EXPECT_EQ(edit("CodMun")->text(), "3167202");
    EXPECT_EQ(items(box("Modelo_NF")),
              (QStringList{"Quintaro", "Orvel", "Montelavra", "N.Varzena -Qui", "NFe"}));
    EXPECT_EQ(items(box("NFE")), (QStringList{"Sim", "Não"}));
    // The window opens with the parameter row in Edit state.
    EXPECT_EQ(dm->Parametro().state(), data::DatasetState::Edit);
}

TEST_P(TFParametroTest, StoresWhatIsTypedThroughCaseAndMasks) {
    open();
    // Each mask is given in its own notation and converted with toQtInputMask; a QLineEdit given
    // the converted mask shows the form Qt keeps, which the box must match.
    for (const auto& [name, mask] : {std::pair{"END_CEP", "!99\\.999\\-999;0; "},
                                     std::pair{"END_EMPRESA_TELEFONE", "!\\(99\\)0000-0000;0;_"}}) {
        QLineEdit expected;
        expected.setInputMask(common::toQtInputMask(mask));
        EXPECT_EQ(edit(name)->inputMask(), expected.inputMask()) << name;
    }
    const struct {
        const char* box;
        const char* typed;
        const char* shown;
        const char* stored;
    } cases[] = {
        {"NOM_EMPRESA", "siderurgica sao jose", "SIDERURGICA SAO JOSE", "SIDERURGICA SAO JOSE"},
        {"END_EMPRESA_BAIRRO", "distrito industrial", "DISTRITO INDUSTRIAL", "DISTRITO INDUSTRIAL"},
        {"END_EMPRESA_COMPLEMENTO", "sala 2", "sala 2", "sala 2"},
        {"END_CEP", "35702383", "35.702-383", "35702383"},
        {"END_EMPRESA_TELEFONE", "3137790000", "(31)3779-0000", "3137790000"},
    };
    for (const auto& c : cases) {
        typeInto(edit(c.box), c.typed);
        EXPECT_EQ(edit(c.box)->text(), c.shown) << c.box;
    }
    // "NF" picks "NFe": "N.Varzena -Qui" begins with "N." and is passed over.
    chooseInList(box("Modelo_NF"), "NF");
    EXPECT_EQ(box("Modelo_NF")->currentText(), "NFe");
    focusOn(edit("NOM_EMPRESA"));
    // Closing posts what was typed and hides the window.
    window->close();
    EXPECT_FALSE(window->isVisible());
    for (const auto& c : cases)
        EXPECT_EQ(stored(c.box).toString(), c.stored) << c.box;
    EXPECT_EQ(stored("Modelo_NF").toString(), "NFe");
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.texts().join('|').toStdString();
}

TEST_P(TFParametroTest, LeavingTheCountryFillsTheCodeOfBrazilOnly) {
    open();
    const struct {
        const char* country;
        const char* code;
    } cases[] = {{"brasil", "1058"}, {"Brasil", "1058"}, {" brasil", "9999"}, {"BRASA", "9999"}};
    for (const auto& c : cases) {
        // The code is reset to 9999 before each case, so a filled-in code shows.
        typeInto(edit("END_EMPRESA_PAIS_COD"), "9999");
        typeInto(edit("END_EMPRESA_PAIS"), c.country);
        // Leaving the country box triggers the fill.
        focusOn(edit("END_EMPRESA_PAIS_COD"));
        EXPECT_EQ(edit("END_EMPRESA_PAIS_COD")->text(), c.code) << c.country;
    }
}

TEST_P(TFParametroTest, AStateAndMunicipalityThatDoNotMatchKeepTheWindowOpen) {
    const struct {
        const char* name;
        bool chooseSaoPaulo;
        const char* municipality; // typed; empty keeps the stored one
        bool valid;
    } cases[] = {
        {"municipality of another state typed", false, "Campinas", false},
        {"state changed, municipality kept", true, "", false},
        {"state and municipality chosen", true, "Campinas", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        open();
        if (c.chooseSaoPaulo) {
            focusOn(box("END_EMPRESA_UF"));
            // Down moves the state from MG to SP, and the municipality list is refilled with SP's
            // only.
            QTest::keyClick(box("END_EMPRESA_UF"), Qt::Key_Down);
            EXPECT_EQ(items(box("END_EMPRESA_nom_MUNIC")), QStringList{"Campinas"});
        }
        if (*c.municipality) {
            typeIntoList(box("END_EMPRESA_nom_MUNIC"), c.municipality);
            // Leaving the list commits the typed municipality.
            focusOn(edit("END_CEP"));
        }
        window->close();
        // Lets the close handling finish before the checks.
        QApplication::processEvents();
        if (c.valid) {
            EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.texts().join('|').toStdString();
            EXPECT_FALSE(window->isVisible());
            EXPECT_EQ(stored("END_EMPRESA_UF").toString(), "SP");
            EXPECT_EQ(stored("END_EMPRESA_nom_MUNIC").toString(), "Campinas");
            // Shared with the other windows: left open, nothing pending.
            for (const char* table : {"Parametro", "UF", "Municipio"}) {
                EXPECT_TRUE(dm->table(table).isOpen()) << table;
                EXPECT_FALSE(dm->table(table).isEditing()) << table;
            }
        } else {
            EXPECT_EQ(dialogs.messages,
                      (QList<Message>{{MessageKind::Warning, "Estado/Municipio invalido"}}));
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(dm->Parametro().state(), data::DatasetState::Edit);
            // After the warning the focus is put on the state box.
            EXPECT_EQ(QApplication::focusWidget(), box("END_EMPRESA_UF"));
            EXPECT_EQ(stored("END_EMPRESA_UF").toString(), "MG");
            EXPECT_EQ(stored("END_EMPRESA_nom_MUNIC").toString(), "Sete Lagoas");
            // Drops the pending edit before the window is destroyed.
            dm->Parametro().cancel();
        }
        // The window is destroyed before the next case opens a new one.
        window.reset();
    }
}

TEST_P(TFParametroTest, TheMainWindowShowsTheNewCompanyNameAfterTheWindowCloses) {
    reference::registerPriceWindows();
    // The main window on the same context shows the stored company name in its NomEmpresa label.
    shell::TFMain main(*context);
    auto* name = main.findChild<QLabel*>("NomEmpresa");
    EXPECT_EQ(name->text(), "SIDERURGICA PADRAO");
    // The parameters entry is looked up among the menu entries and opened through the main window,
    // as from its menu.
    const auto& entries = shell::mainMenuEntries();
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [](const shell::MenuEntry& e) { return e.className == "TFParametro"; });
    ASSERT_NE(entry, entries.end());
    QPointer<QWidget> opened = main.openWindow(*entry);
    ASSERT_TRUE(opened);
    activate(*opened);
    typeInto(opened->findChild<QLineEdit*>("NOM_EMPRESA"), "carvao nobre");
    opened->close();
    // Runs deferred deletions so the closed window is destroyed and the guarded pointer reads as
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(opened);
    // The label now shows the typed name, upper-cased by the box.
    EXPECT_EQ(name->text(), "CARVAO NOBRE");
}

BRASALIS_INSTANTIATE_BACKENDS(TFParametroTest);

} // namespace
