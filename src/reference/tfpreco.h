#pragma once
// The charcoal price table: validity periods (date and time, humidity tolerance) with their price
// per m3 by weight band.
#include "shell/appcontext.h"

#include "reference/listwindow.h"

#include <QStringList>
#include <QWidget>
#include <functional>

class QLineEdit;

namespace brasalis::shell {
class DbNavigator;
class FieldEdit;
} // namespace brasalis::shell

namespace brasalis::reference {

// Helpers shared by the price, income-tax and parameters windows.
void centreOnScreen(QWidget& window);
// Runs a write through the table objects: the data layer's refusal is shown, an event's abort is silent.
bool attemptWrite(platform::Dialogs& dialogs, const std::function<void()>& write);

// The shared grid with the keys of a detail grid that has no navigator of its own: Down on the last row
// appends a row, typing into an empty grid starts its first row, Ctrl+Delete removes the current row
// after the standard question. entered() reports the focus moving into the grid from another widget
// of its window.
class DetailGrid : public DbGrid {
    Q_OBJECT
  public:
    DetailGrid(data::Dataset& dataset, platform::Dialogs& dialogs, const QList<GridColumn>& columns,
               QWidget* parent = nullptr);

    bool contains(const QWidget* widget) const;
    // Writes the cell being typed to its field; false (the cell still being typed) when it was refused.
    bool commitEditor();

  signals:
    void entered();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void appendRow();

    platform::Dialogs& m_dialogs;
    bool m_refused = false;
};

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
    shell::DbNavigator* m_navigator;
    QLineEdit* m_start;
    QList<shell::FieldEdit*> m_fields;
    DetailGrid* m_grid;
};

} // namespace brasalis::reference
