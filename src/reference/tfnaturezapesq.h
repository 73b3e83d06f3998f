#pragma once
// The search of a nature of operation for another window: a filter by code or by name and a list to
// pick from.
#include "reference/naturezafilter.h"
#include "shell/appcontext.h"

#include <QDialog>

class QLineEdit;
class QRadioButton;
class QStandardItemModel;
class QTableView;
class QPushButton;

namespace brasalis::reference {

class TFNaturezaPesq : public QDialog {
    Q_OBJECT
  public:
    TFNaturezaPesq(shell::AppContext& context, QWidget* parent = nullptr);

    // Shows a search modally and returns the code chosen with "&Sair"; empty when the list was empty
    // or the window was closed otherwise.
    static QString pick(shell::AppContext& context, QWidget* parent = nullptr);

    QString chosenCode() const { return m_chosen; }
    QLineEdit* filterBox() const { return m_filter; }
    QTableView* grid() const { return m_grid; }

  protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

  private:
    void fill(const QString& text); // rereads the natures and keeps those the text selects
    void choose();

    shell::AppContext& m_context;
    QLineEdit* m_filter;
    QRadioButton* m_byCodigo;
    QRadioButton* m_byNome;
    QTableView* m_grid;
    QStandardItemModel* m_model;
    QPushButton* m_exit;
    QString m_chosen;
};

} // namespace brasalis::reference
