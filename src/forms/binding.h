#pragma once
// Binding of a window's widgets to the fields of a table object. Every binding shows its field and
// follows the table object's current row (refresh), writes the widget's value into the field when the
// user leaves it or a button acts (commit), and reports the user's own moves into and out of it
// (entered, left; see FocusFlow). A refused value shows the data layer's message and keeps the
// cursor in the widget.
//
//   auto* name = new forms::FieldEdit(ui->Nom_produtor, entries, "Nom_produtor", dialogs, this);
//   connect(name, &forms::Binding::left, this, [this] { ... });
//
// bindByName() binds every edit box and check box of a form whose object name is a column of the
// table object, so a form drawn in Qt Designer needs only its rules written.
#include "data/dataset.h"
#include "platform/dialogs.h"

#include <QHash>
#include <QPointer>
#include <QVariant>
#include <functional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;

namespace brasalis::forms {

class Binding : public QObject {
    Q_OBJECT
  public:
    Binding(QWidget* widget, data::Dataset& dataset, const QString& field, platform::Dialogs& dialogs,
            QObject* parent);

    QWidget* widget() const { return m_widget; }
    data::Dataset* dataset() const { return m_dataset; }
    const QString& field() const { return m_field; }
    platform::Dialogs& dialogs() const { return m_dialogs; }

    // Writes the widget's value now (before a button acts); false when the value was refused.
    virtual bool commit() = 0;
    // Shows the field's value again.
    virtual void refresh() = 0;

    // The binding of widget, or of the bound widget that holds it (a combo box's own line edit).
    static Binding* of(const QWidget* widget);
    // Writes the focused widget of window when it is bound (to dataset, when given).
    static bool commitFocused(const QWidget* window, const data::Dataset* dataset = nullptr);

  signals:
    void committed();            // the field took the widget's value
    void entered(QWidget* from); // the user moved into the widget
    void left(QWidget* to);      // the user moved out of it (after commit)

  protected:
    bool isOpen() const { return m_dataset && m_dataset->isOpen(); }
    // Writes into the field through the guard; a refusal puts the cursor back in the widget.
    bool write(const std::function<void()>& action);
    // Starts the editing of the row, as typing in any data-aware widget does.
    void startEditing();
    bool m_updating = false;

  private:
    QWidget* m_widget;
    QPointer<data::Dataset> m_dataset;
    QString m_field;
    platform::Dialogs& m_dialogs;
};

// An edit box: the field's edit text while focused (display text otherwise), the column's edit mask as
// input mask, its length as maximum. Escape drops what was typed.
class FieldEdit : public Binding {
    Q_OBJECT
  public:
    FieldEdit(QLineEdit* edit, data::Dataset& dataset, const QString& field, platform::Dialogs& dialogs,
              QObject* parent = nullptr);
    void setUpperCase(bool upper);
    void setReadOnly(bool readOnly);
    // Makes the box wide enough for its column's declared length (at most maxChars characters).
    void fitToColumn(int maxChars = 45);
    QLineEdit* edit() const { return m_edit; }
    bool commit() override;
    void refresh() override;
    // Forgets what was typed and shows the field.
    void revert();

  private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    QLineEdit* m_edit;
    bool m_upper = false;
};

// A look-up list: the values of listField in the rows of listDataset (reread with it); the box shows
// and writes the field's value. A stored value that the list does not offer (a municipality of another
// state) is still shown. Typing in a list that cannot be edited searches its items, blanks included,
// and the item found is chosen at once, as the arrows choose it.
class FieldLookup : public Binding {
    Q_OBJECT
  public:
    FieldLookup(QComboBox* box, data::Dataset& dataset, const QString& field, data::Dataset& listDataset,
                const QString& listField, platform::Dialogs& dialogs, QObject* parent = nullptr);
    QComboBox* box() const { return m_box; }
    void reloadItems();
    bool commit() override;
    void refresh() override;

  private:
    QStringList listItems() const;
    QComboBox* m_box;
    QPointer<data::Dataset> m_list;
    QString m_listField;
    QString m_extraItem; // a stored value shown although the list does not offer it
};

// A fixed list: each item's text and the value stored for it (the text itself when values is empty).
class FieldChoice : public Binding {
    Q_OBJECT
  public:
    FieldChoice(QComboBox* box, data::Dataset& dataset, const QString& field, const QStringList& texts,
                const QVariantList& values, platform::Dialogs& dialogs, QObject* parent = nullptr);
    QComboBox* box() const { return m_box; }
    bool commit() override;
    void refresh() override;

  private:
    QComboBox* m_box;
    QVariantList m_values;
};

// A radio group: each button stores its value; a value of no button checks none (or fallback's button
// when a fallback is given). The group's widget (usually its QGroupBox) is what is entered and left.
class FieldRadio : public Binding {
    Q_OBJECT
  public:
    FieldRadio(QWidget* group, const QList<QPair<QAbstractButton*, QVariant>>& buttons,
               data::Dataset& dataset, const QString& field, platform::Dialogs& dialogs,
               QObject* parent = nullptr);
    // The button checked when the field holds no button's value (the row's shown default).
    void setFallback(const QVariant& value);
    QAbstractButton* checkedButton() const;
    bool commit() override;
    void refresh() override;

  private:
    QList<QPair<QAbstractButton*, QVariant>> m_buttons;
    QVariant m_fallback;
};

// A check box storing checkedValue or uncheckedValue.
class FieldCheck : public Binding {
    Q_OBJECT
  public:
    FieldCheck(QCheckBox* box, data::Dataset& dataset, const QString& field, const QVariant& checkedValue,
               const QVariant& uncheckedValue, platform::Dialogs& dialogs, QObject* parent = nullptr);
    bool commit() override;
    void refresh() override;

  private:
    QCheckBox* m_box;
    QVariant m_checked, m_unchecked;
};

// True when the user wrote a field of the row being edited that is not saved yet (what a window's
// own rules filled in does not count).
bool userWrote(const data::Dataset& dataset);

// Binds every QLineEdit under root whose object name is a column of dataset (check boxes too, storing
// checkedValue/uncheckedValue). Returns the bindings by column name.
QHash<QString, Binding*> bindByName(QWidget* root, data::Dataset& dataset, platform::Dialogs& dialogs,
                                    const QVariant& checkedValue = QStringLiteral("S"),
                                    const QVariant& uncheckedValue = QStringLiteral("N"));

} // namespace brasalis::forms
