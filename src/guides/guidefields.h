#pragma once
// Two field bindings the guide windows need beside the form kit's own:
//  - FieldItems: a list the user may also type in, whose items the window changes (the document types
//    follow the lot's state); it writes only what the user chose or typed, so a text the window shows
//    in place of a blank value ("Não utilizada") is never stored by leaving the list;
//  - MaskedFieldEdit: an edit box whose mask the window sets while the cursor is in it (the
//    authorisation number's mask depends on the document type); literals are stored with the digits.
#include "forms/binding.h"

class QComboBox;
class QLineEdit;

namespace brasalis::guides {

class FieldItems : public forms::Binding {
    Q_OBJECT
  public:
    FieldItems(QComboBox* box, data::Dataset& dataset, const QString& field, const QStringList& items,
               platform::Dialogs& dialogs, QObject* parent = nullptr);
    QComboBox* box() const { return m_box; }
    // Replaces the items; the text shown stays.
    void setItems(const QStringList& items);
    // Shows text instead of the field's value until the field changes or the user types.
    void showInstead(const QString& text);
    bool commit() override;
    void refresh() override;

  private:
    void selectWhenFocused();
    QComboBox* m_box;
    bool m_touched = false;
};

class MaskedFieldEdit : public forms::FieldEdit {
    Q_OBJECT
  public:
    MaskedFieldEdit(QLineEdit* edit, data::Dataset& dataset, const QString& field, platform::Dialogs& dialogs,
                    QObject* parent = nullptr);
    // A mask of the system's language ("9999999\-\A"); empty removes it. The box shows the field again.
    void setEditMask(const QString& mask);
    bool commit() override;

  private:
    QString m_mask;
};

} // namespace brasalis::guides
