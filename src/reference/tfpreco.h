#pragma once
// The charcoal price table: validity periods (date and time, humidity tolerance) with their price
// per m3 by weight band.
#include "data/tdm.h"
#include "forms/fieldtable.h"
#include "shell/appcontext.h"

#include <QList>
#include <QWidget>

class QLineEdit;

namespace brasalis::forms {
class DbNavigator;
class DetailGrid;
class FieldEdit;
} // namespace brasalis::forms

namespace brasalis::reference {

class TFPreco : public QWidget {
    Q_OBJECT
  public:
    explicit TFPreco(shell::AppContext& context, QWidget* parent = nullptr);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void startNewPeriod();
    void cancelChanges();
    void enterBands();
    void leaveBands();

    shell::AppContext& m_context;
    data::Dataset& m_periods;
    data::Dataset& m_bands;
    forms::FieldTable m_fieldTable;
    data::TableLease m_periodsLease, m_bandsLease; // shared with other windows: never closed here
    forms::DbNavigator* m_navigator;
    QLineEdit* m_start;
    QList<forms::FieldEdit*> m_fields;
    forms::DetailGrid* m_grid;
};

} // namespace brasalis::reference
