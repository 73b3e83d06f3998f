/*
 * A test base for the dispatch (sale) windows, run once for each backend name. The constructor
 * fills the lookup rows that sales refer to: states, municipalities of MG and SP, a class and a
 * deposit. insertExit and setParameters add sale rows and the company row. showWindow sets
 * current, and every move helper (widget, type, enter, choose, click) looks up children of current
 * by object name, so showWindow must come before any move. stored reads a saved column back.
 */
#pragma once
// The data module on a test database with the rows a sale needs, and the clerk's moves in a window.
#include "data/database.h"
#include "data/tdm.h"
#include "support/builders.h"
#include "support/fakes.h"
#include "support/modulefixture.h"
#include "support/testdb.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

namespace brasalis::test {

// The CIC_PRODUTOR of every exit that insertExit writes, which gives them all a buyer of person
// type "J".
inline const QString kBuyerCnpj = "11222333000181";
inline const QString kValidCpf = "11144477735";

// The fixed clock stands on 01/06/2026.
class DispatchFixture : public ::testing::TestWithParam<std::string>, protected ModuleFixture {
  protected:
    QWidget* current = nullptr; // the window the moves act in

    // ModuleFixture receives the backend name from GetParam(). The two municipalities match
    // insertExit, which uses CURVELO for MG and CAMPINAS for any other state.
    DispatchFixture() : ModuleFixture(GetParam()) {
        insertState(t.db(), "MG", "MINAS GERAIS");
        insertState(t.db(), "SP", "SAO PAULO");
        insertState(t.db(), "TO", "TOCANTINS");
        insertMunicipality(t.db(), "MG", "CURVELO", "3120904");
        insertMunicipality(t.db(), "SP", "CAMPINAS", "3509502");
        insertRow(t.db(), "classe", {{"DES_CLASSE", "EUCALIPTO"}, {"Vlr_taxa", 2.5}});
        insertRow(t.db(), "deposito", {{"DES_DEPOSITO", "GERAL"}});
    }

    // The company's own row (the database may hold it already).
    static void setParameters(const QSqlDatabase& db, const QVariantMap& values) {
        // With no row present, the values become a new row. Otherwise, each key runs its own
        // UPDATE on every row of parametro. The keys are pasted into the SQL, so they must be
        // column names.
        if (countRows(db, "parametro") == 0) {
            insertRow(db, "parametro", values);
            return;
        }
        for (auto it = values.begin(); it != values.end(); ++it)
            data::exec(db, "UPDATE parametro SET " + it.key() + " = ?", {it.value()});
    }

    static data::CompanySettings settings() {
        data::CompanySettings s;
        s.produtosCodCarvao = "000123";
        s.produtosCodMuda = "000200";
        s.produtosCodOutro = "000300";
        s.serie = "1";
        return s;
    }

    // An exit with every column a sale needs, bought by a company of that state.
    void insertExit(int number, const QString& uf = "MG", const QVariantMap& extra = {}) {
        // Defaults for every column a sale needs; the entries in extra replace a default of the
        // same key or add a new column before the row is inserted.
        QVariantMap values{{"DES_CLASSE", "EUCALIPTO"},
                           {"DES_DEPOSITO", "GERAL"},
                           {"Cod_uf_produtor", uf},
                           {"Nom_munic_produtor", uf == "MG" ? "CURVELO" : "CAMPINAS"},
                           {"TIPO_PESS_PRODUTOR", "J"},
                           {"CIC_PRODUTOR", kBuyerCnpj},
                           {"Nom_produtor", "SIDERURGICA COMPRADORA"},
                           {"NOM_MOTORISTA", "JOAO MOTORISTA"},
                           {"NRO_PLACA", "ABC1234"},
                           {"QTD_M3", 30.0},
                           {"VLR_M3", 150.0},
                           {"Vlr_frete", 12.0},
                           {"nom_Produto", "CARVAO VEGETAL - PLANTADA"},
                           {"DAT_ENTRADA", QDateTime(QDate(2026, 6, 1), QTime())},
                           {"Hora_Entrada", "08:30"}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            values[it.key()] = it.value();
        insertEntry(t.db(), number, "SC", values);
    }

    void showWindow(QWidget* window) {
        current = window;
        window->show();
        QApplication::setActiveWindow(window);
        // A window that never becomes active marks the test as failed, but the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }

    // Finds a child of current by type T and object name; when none matches, the failure message
    // names the widget.
    template <typename T = QLineEdit> T* widget(const QString& name) {
        T* w = current->findChild<T*>(name);
        EXPECT_TRUE(w) << name.toStdString();
        return w;
    }
    // Focus into the box, replace its text, and leave it with Tab.
    void type(const QString& name, const QString& text) {
        QLineEdit* e = widget(name);
        e->setFocus();
        // Ctrl+A followed by Delete clears any earlier text, so the box holds only the new text.
        // Tab then leaves the box the way a clerk would, and processEvents lets the handlers that
        // react run first.
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    void enter(const QString& name) {
        widget<QWidget>(name)->setFocus();
        QCoreApplication::processEvents();
    }
    void choose(const QString& name, const QString& item) {
        auto* box = widget<QComboBox>(name);
        box->setFocus();
        // MatchStartsWith lets a prefix choose an item. setCurrentIndex does not emit activated,
        // so the signal is emitted by hand to run the handlers that react to a user's choice.
        const int index = box->findText(item, Qt::MatchStartsWith);
        ASSERT_GE(index, 0) << item.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
        QTest::keyClick(box, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    void click(const QString& name) {
        auto* button = widget<QAbstractButton>(name);
        // Every scroll area that encloses the button is scrolled to it, so the mouse click lands
        // on a visible widget.
        for (QWidget* w = button->parentWidget(); w; w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w)) area->ensureWidgetVisible(button);
        // A radio button is clicked 6 pixels in from its left edge at half its height; other
        // buttons are clicked at the default point, which QTest takes as the centre.
        const QPoint at = qobject_cast<QRadioButton*>(button) ? QPoint(6, button->height() / 2) : QPoint();
        QTest::mouseClick(button, Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }
    QVariant stored(const QString& table, int number, const QString& column, const QString& fato = "SC") {
        // Only ent_carvao spells the key NRO_ENTRADA. For example, stored("nfe", 5, "Nro_nfe")
        // runs SELECT Nro_nfe FROM nfe WHERE Nro_entrada = 5 AND Fato = 'SC'.
        const QString key = table == "ent_carvao" ? "NRO_ENTRADA" : "Nro_entrada";
        return scalar(t.db(), "SELECT " + column + " FROM " + table + " WHERE " + key + " = ? AND Fato = ?",
                      {number, fato});
    }
};

} // namespace brasalis::test
