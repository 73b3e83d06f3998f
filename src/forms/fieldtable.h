#pragma once
// A window's edit boxes as a table: each row names the caption, the column it binds, where it stands
// and how wide it is; the kit creates the box, lays it out, sizes it and binds it, and keeps the
// bindings and the tab order for the window's own rules.
//
//   m_fieldTable.place(group, grid, {
//       {.caption = "Nome", .column = "Nom_produtor", .row = 2, .chars = 30, .upper = true},
//       {.caption = "CEP", .column = "CEP_produtor", .row = 2, .col = 1, .chars = 9},
//   });
#include "forms/binding.h"

#include <QHash>
#include <QList>
#include <QString>
#include <initializer_list>

class QFormLayout;
class QGridLayout;
class QLabel;
class QLineEdit;

namespace brasalis::forms {

struct Field {
    QString caption{}; // shown above the box (beside it in a form); none when empty
    QString column{};  // the column bound; also the box's object name
    QString name{};    // the box's object name when it is not the column's
    int row = 0;       // the caption's row in the grid; the box stands in the next one
    int col = 0;
    int span = 1;                   // grid columns taken by the box
    int captionSpan = 1;            // and by its caption
    bool beside = false;            // the caption left of the box, in the same row
    int chars = 0;                  // wide enough for that many characters of the font
    int fit = 0;                    // wide enough for the column's declared length, at most fit chars
    int maxLength = 0;              // characters typed at most (0: the column's length)
    bool upper = false;             // typed in capitals (never numbers)
    bool readOnly = false;          // shown, never typed
    QString mask{};                 // input mask (empty: the column's edit mask)
    QString hint{};                 // tool tip
    bool tab = true;                // reached by Tab
    data::Dataset* table = nullptr; // another table than the kit's
};

class FieldTable {
  public:
    FieldTable(QObject* owner, data::Dataset& table, platform::Dialogs& dialogs);

    // Columns shown from another table (municipality codes) are read-only and out of the tab order.
    void setLookupsShownOnly(bool shownOnly) { m_lookupsShownOnly = shownOnly; }

    // Each field's caption in its cell of grid and the box below it, created under parent.
    QList<FieldEdit*> place(QWidget* parent, QGridLayout* grid, std::initializer_list<Field> fields);
    FieldEdit* place(QWidget* parent, QGridLayout* grid, const Field& field);
    // Each field as a row of form: caption, box.
    QList<FieldEdit*> place(QWidget* parent, QFormLayout* form, std::initializer_list<Field> fields);
    // The box alone, for a window that places it itself.
    FieldEdit* make(QWidget* parent, const Field& field);

    // Every binding of the window by column (the window adds its lists and choices here too).
    QHash<QString, Binding*>& bindings() { return m_bindings; }
    Binding* binding(const QString& column) const { return m_bindings.value(column); }
    FieldEdit* edit(const QString& column) const { return qobject_cast<FieldEdit*>(binding(column)); }
    // The boxes in the order Tab reaches them (the window adds its other widgets in their place).
    QList<QWidget*>& tabOrder() { return m_tabOrder; }
    // Chains the tab order through the widgets, in their order.
    void applyTabOrder() const;
    // The caption of each box (the window adds those of its other widgets).
    QHash<QWidget*, QLabel*>& captions() { return m_captions; }
    void refresh() const;

  private:
    QLabel* addCaption(QWidget* parent, QGridLayout* grid, const Field& field, QWidget* box);
    QObject* m_owner;
    data::Dataset& m_table;
    platform::Dialogs& m_dialogs;
    bool m_lookupsShownOnly = false;
    QHash<QString, Binding*> m_bindings;
    QList<QWidget*> m_tabOrder;
    QHash<QWidget*, QLabel*> m_captions;
};

} // namespace brasalis::forms
