#pragma once
// The charcoal price table: validity periods (date and time, humidity tolerance) with their price
// per m3 by weight band.
#include "shell/appcontext.h"

#include "reference/listwindow.h"

#include <QStringList>
#include <QWidget>
#include <functional>

class QLineEdit;

namespace brasalis::forms {
class DbNavigator;
class FieldEdit;
} // namespace brasalis::forms

namespace brasalis::reference {

using forms::DetailGrid;

class TFPreco : public QWidget {
    Q_OBJECT
  public:
    explicit TFPreco(shell::AppContext& context, QWidget* parent = nullptr);

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void startNewPeriod();
    void cancelChanges();
    void enterBands();
    void leaveBands();
    bool commitTypedFields();

    shell::AppContext& m_context;
    data::Dataset& m_periods;
    data::Dataset& m_bands;
    forms::DbNavigator* m_navigator;
    QLineEdit* m_start;
    QList<forms::FieldEdit*> m_fields;
    DetailGrid* m_grid;
};

} // namespace brasalis::reference
