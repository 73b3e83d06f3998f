/*
 * A test fixture, run once for each backend name that GetParam passes to ModuleFixture, whose
 * constructor seeds three states before any test body runs. Tests write lots and guides straight
 * to the tables with insertLot and insertGuide. They open a window with open, which keeps it in
 * window, and then drive it with type, focus, key and click. They read the results back through
 * shown, focusName and guideValue. Because widget searches only inside window, open must come
 * before any gesture, and each gesture processes pending events so the window has reacted before
 * the test checks it.
 */
#pragma once
// A data module on a fresh database with states, lots and guides written straight to it, and the
// clerk's gestures on a guide window.
#include "support/builders.h"
#include "support/modulefixture.h"
#include "support/testdb.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace brasalis::test {

class GuideWindowTest : public ::testing::TestWithParam<std::string>, protected ModuleFixture {
  protected:
    // Owns the window under test; resetting it destroys the window, and open resets it too when it
    // replaces one.
    std::unique_ptr<QWidget> window;

    GuideWindowTest() : ModuleFixture(GetParam()) {
        insertState(db(), "MG", "MINAS GERAIS");
        insertState(db(), "SP", "SAO PAULO");
        insertState(db(), "BA", "BAHIA");
    }

    // A registered guide, as the receipt window leaves it, with further columns in extra.
    qint64 insertGuide(const QString& uf, int number, const QVariantMap& extra = {}) {
        // Midnight of 1900-01-01 fills both date columns in place of a real date.
        const QDateTime zero(QDate(1900, 1, 1), QTime(0, 0));
        QVariantMap values{{"COD_UF", uf},       {"NRO_GUIA", number},   {"LOTE", 1.0},
                           {"STATUS", " "},      {"NOM_MOTORISTA", " "}, {"DAT_ENT_MOTORISTA", zero},
                           {"DAT_CANCEL", zero}, {"Serie_GCA_GC", "C"}};
        // A key of extra overwrites the default of the same name and any other key adds a column;
        // e.g. {STATUS: Cancelada} replaces the blank status but keeps LOTE 1.0.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            values[it.key()] = it.value();
        return insertRow(db(), "guia", values);
    }
    qint64 insertLot(int lote, const QString& uf = "MG") {
        return insertRow(db(), "gca", {{"Lote", lote}, {"Estado", uf}});
    }
    // column is pasted into the SQL text while uf and number are bound, so it must be a column
    // name of guia; a guide with no row gives an invalid QVariant.
    QVariant guideValue(const QString& uf, int number, const QString& column) {
        return scalar(db(), "SELECT " + column + " FROM guia WHERE COD_UF = ? AND NRO_GUIA = ?",
                      {uf, number});
    }

    // A failed activation is recorded as a test failure, but the reference is still returned so
    // the test can go on.
    template <typename W> W& open() {
        auto* w = new W(openModule());
        window.reset(w);
        w->show();
        QApplication::setActiveWindow(w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return *w;
    }
    // A missing name fails the test, reports the name and returns null.
    template <typename T = QLineEdit> T* widget(const QString& name) {
        T* w = window->findChild<T*>(name);
        EXPECT_TRUE(w) << name.toStdString();
        return w;
    }
    // Into the field, its text replaced by what is typed, then Tab.
    void type(const QString& name, const QString& text) {
        QWidget* w = widget<QWidget>(name);
        w->setFocus();
        // Focus events are handled first, so the keys go to whatever widget then has focus.
        QCoreApplication::processEvents();
        if (auto* box = qobject_cast<QComboBox*>(w); box && !box->isEditable()) {
            // A list searches what is typed within the keyboard interval: a new search, as a clerk's.
            QTest::qWait(QApplication::keyboardInputInterval() + 50);
        } else {
            // Ctrl+A then Delete empties the field, so an empty text leaves it blank before Tab,
            // which is how tests blank a field.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        }
        QTest::keyClicks(QApplication::focusWidget(), text);
        // Tab leaves the field, so the checks the window runs on exit fire, and focus goes
        // wherever the window then sends it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    void focus(const QString& name) {
        widget<QWidget>(name)->setFocus();
        QCoreApplication::processEvents();
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        QCoreApplication::processEvents();
    }
    void click(const QString& name) {
        QTest::mouseClick(widget<QAbstractButton>(name), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    // Returns an empty string for any widget that is neither a combo box nor a line edit.
    QString shown(const QString& name) {
        QWidget* w = widget<QWidget>(name);
        if (auto* box = qobject_cast<QComboBox*>(w)) return box->currentText();
        if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
        return {};
    }
    QString focusName() const {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName() : QString();
    }
};

} // namespace brasalis::test
