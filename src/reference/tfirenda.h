#pragma once
// The income-tax table: a reference date with its deductions and social-security rates, and its brackets.
#include "data/tdm.h"
#include "forms/fieldtable.h"
#include "shell/appcontext.h"

#include <QWidget>

class QLineEdit;

namespace brasalis::forms {
class DetailGrid;
} // namespace brasalis::forms

namespace brasalis::reference {

class TFIrenda : public QWidget {
    Q_OBJECT
  public:
    explicit TFIrenda(shell::AppContext& context, QWidget* parent = nullptr);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void enterBrackets();
    void leaveBrackets();

    shell::AppContext& m_context;
    data::Dataset& m_tables;
    data::Dataset& m_brackets;
    forms::FieldTable m_fieldTable;
    data::TableLease m_tablesLease, m_bracketsLease; // shared with other windows: never closed here
    QLineEdit* m_date = nullptr;
    forms::DetailGrid* m_grid;
};

} // namespace brasalis::reference
