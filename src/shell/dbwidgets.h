#pragma once
// Data-aware pieces shared by the windows: a record navigator and the binding of an edit box,
// a check box or a look-up list to a field of a table object. Errors reach the user through
// Dialogs; a refused value leaves the focus in the box.
#include "data/dataset.h"
#include "platform/dialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <functional>

class QToolButton;

namespace brasalis::shell {

// The record navigator: first, prior, next, last, insert, delete, post, cancel, with the hints
// "Primeiro ", "Anterior", "Proximo ", "Ultimo ", "Inserir ", "Excluir ", "Confirmar operação",
// "Cancelar operação". Buttons follow the table object's state; delete asks the standard
// confirmation "Excluir o registro?" through Dialogs. DataError shows its message; Abort is silent.
class DbNavigator : public QWidget {
    Q_OBJECT
  public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Post, Cancel };

    DbNavigator(platform::Dialogs& dialogs, QWidget* parent = nullptr);
    void setDataset(data::Dataset* dataset);
    void setVisibleButtons(const QList<Button>& buttons);  // default: all eight
    void setHint(Button button, const QString& hint);
    QToolButton* button(Button button) const;  // objectName "First", "Prior", ... for tests
    // Runs before the button's own action; return false to stop it (the window shows its message).
    std::function<bool(Button)> beforeAction;

  public slots:
    void click(Button button);

  signals:
    void clicked(Button button);  // after the action ran (also when it was refused)

  private:
    void updateButtons();
    platform::Dialogs& m_dialogs;
    QPointer<data::Dataset> m_dataset;
    QList<QToolButton*> m_buttons;
};

// Binds a QLineEdit to a field: shows the field's edit text (display text when not focused), follows
// the table object's current row, uses the column's edit mask as the input mask, and writes the typed
// text on leaving the box (editingFinished) through Field::setAsString. A refused text shows the
// conversion message and keeps the focus. Upper-case boxes convert what is typed.
class FieldEdit : public QObject {
    Q_OBJECT
  public:
    FieldEdit(QLineEdit* edit, data::Dataset& dataset, const QString& field, platform::Dialogs& dialogs,
              QObject* parent = nullptr);
    void setUpperCase(bool upper);
    void setReadOnly(bool readOnly);
    QLineEdit* edit() const { return m_edit; }
    // Writes the box now (e.g. before a button acts); false when the text was refused.
    bool commit();
    void refresh();  // shows the field again

  signals:
    void committed();  // the field took the box's text

  private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    QLineEdit* m_edit;
    QPointer<data::Dataset> m_dataset;
    QString m_field;
    platform::Dialogs& m_dialogs;
    bool m_upper = false;
    bool m_updating = false;
};

// Binds a QComboBox to a field as a look-up list: the items are the values of listField in the rows
// of listDataset (reread when that table object is reread or reopened), the box shows and writes the
// field's value; editable boxes accept any text.
class FieldLookup : public QObject {
    Q_OBJECT
  public:
    FieldLookup(QComboBox* box, data::Dataset& dataset, const QString& field, data::Dataset& listDataset,
                const QString& listField, platform::Dialogs& dialogs, QObject* parent = nullptr);
    void reloadItems();
    void refresh();
    bool commit();

  signals:
    void committed();

  private:
    QComboBox* m_box;
    QPointer<data::Dataset> m_dataset;
    QString m_field;
    QPointer<data::Dataset> m_list;
    QString m_listField;
    platform::Dialogs& m_dialogs;
    bool m_updating = false;
};

}  // namespace brasalis::shell
