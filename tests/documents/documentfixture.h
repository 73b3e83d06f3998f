#pragma once
// A document window of an entry on a fresh database with scripted seams, driven as the clerk does:
// focus into a field, type, leave it with Tab; buttons clicked with the mouse.
#include "data/database.h"
#include "data/tdm.h"
#include "support/builders.h"
#include "support/modulefixture.h"
#include "support/testdb.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace brasalis::test {

class DocumentTest : public ::testing::TestWithParam<std::string>, protected ModuleFixture {
  protected:
    std::unique_ptr<QWidget> window;

    DocumentTest() : ModuleFixture(GetParam()) {}

    void setParameter(const QString& column, const QVariant& value) {
        data::exec(db(), "UPDATE parametro SET " + column + " = ?", {value});
    }
    // Opens the module on the entry, as the entry window leaves it current.
    void openModuleOn(int ticket, const data::CompanySettings& settings = {}) {
        openModule(settings);
        ASSERT_TRUE(dm->Ent_carvao().locate({"NRO_ENTRADA", "Fato"}, {ticket, "EF"}));
    }
    template <typename W> W& show(std::unique_ptr<W> w) {
        W& ref = *w;
        window = std::move(w);
        window->show();
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return ref;
    }
    template <typename T = QLineEdit> T* widget(const QString& name) {
        T* w = window->findChild<T*>(name);
        EXPECT_TRUE(w) << name.toStdString();
        return w;
    }
    void enter(const QString& name) {
        widget<QWidget>(name)->setFocus();
        QCoreApplication::processEvents();
    }
    // Focus into the box, replace its text, and leave it with Tab.
    void type(const QString& name, const QString& text) {
        QLineEdit* e = widget(name);
        e->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    void click(const QString& name) {
        QTest::mouseClick(widget<QAbstractButton>(name), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    QString text(const QString& name) { return widget(name)->text(); }
    QString focusWidgetName() const {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName() : QString();
    }
};

} // namespace brasalis::test
