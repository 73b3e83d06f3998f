#pragma once
// What the form kit's tests share: a table object over a whole table, and a shown, active window
// holding the widgets under test, so that focus moves as it does for the user.
#include "data/dataset.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace brasalis::test {

inline data::DatasetOptions view(const QString& table, const QStringList& order, bool readOnly = false) {
    data::DatasetOptions o;
    o.name = table;
    o.table = table;
    o.order = order;
    o.readOnly = readOnly;
    return o;
}

class Form : public QWidget {
  public:
    Form() { new QVBoxLayout(this); }
    // Adds widget, named when a name is given (the focus tests report moves by name).
    template <class W> W* add(W* widget, const char* name = nullptr) {
        if (name) widget->setObjectName(QLatin1String(name));
        layout()->addWidget(widget);
        return widget;
    }
    void activate() {
        show();
        activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(this));
    }
};

} // namespace brasalis::test
