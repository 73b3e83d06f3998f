#pragma once
// The charcoal price table: validity periods (date and time, humidity tolerance) with their price
// per m3 by weight band.
#include "shell/appcontext.h"

#include <QStringList>
#include <QTableView>
#include <QWidget>
#include <functional>

class QLineEdit;

namespace brasalis::data {
class Dataset;
class DatasetModel;
} // namespace brasalis::data

namespace brasalis::shell {
class DbNavigator;
class FieldEdit;
} // namespace brasalis::shell

namespace brasalis::reference {

// Helpers shared by the price, income-tax and parameters windows.
void centreOnScreen(QWidget& window);
// Runs a write through the table objects: the data layer's refusal is shown, an event's abort is silent.
bool attemptWrite(platform::Dialogs& dialogs, const std::function<void()>& write);

// An editable grid over a detail table object, keyed like the system's grids: Insert adds a row,
// Down on the last row appends one, Ctrl+Delete removes the current row after the standard question,
// Escape outside a cell editor cancels the row's changes. Refusals reach the user through Dialogs.
// entered()/left() report focus moving into or out of the grid (its cell editors included) within
// its window.
class DetailGrid : public QTableView {
    Q_OBJECT
  public:
    DetailGrid(data::Dataset& dataset, platform::Dialogs& dialogs, const QStringList& columns,
               const QStringList& titles, QWidget* parent = nullptr);

    data::Dataset& dataset() const { return *m_dataset; }
    data::DatasetModel& datasetModel() const { return *m_model; }
    bool contains(const QWidget* widget) const;
    // Writes the cell being edited to its field; false (editor kept open) when the text was refused.
    bool commitEditor();
    void discardEditor();

  signals:
    void entered();
    void left();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

  private:
    void appendRow();
    void showCurrentRow(int row);
    void focusMoved(QWidget* old, QWidget* now);

    data::Dataset* m_dataset;
    platform::Dialogs& m_dialogs;
    data::DatasetModel* m_model;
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
