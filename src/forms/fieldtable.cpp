/*
 * Builds bound line edits from Field descriptions, places them with their captions into grid or
 * form layouts, and records each edit's caption, its binding by column, and the tab order in the
 * order make is called. Once every field is placed, applyTabOrder chains the focus and refresh
 * reloads all the boxes.
 */
#include "forms/fieldtable.h"

#include "forms/window.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace brasalis::forms {

FieldTable::FieldTable(QObject* owner, data::Dataset& table, platform::Dialogs& dialogs)
    : m_owner(owner), m_table(table), m_dialogs(dialogs) {}

FieldEdit* FieldTable::make(QWidget* parent, const Field& field) {
    // A field may name its own dataset; otherwise the table given to the constructor is used.
    data::Dataset& table = field.table ? *field.table : m_table;
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(field.name.isEmpty() ? field.column : field.name);
    auto* binding = new FieldEdit(edit, table, field.column, m_dialogs, m_owner);
    const data::Field& column = table.field(field.column);
    // Upper case is never applied to a Float column.
    binding->setUpperCase(field.upper && column.def().type != data::ColumnType::Float);
    // A mask or length given here replaces the one FieldEdit derived from the column. Fitting
    // comes after, so it measures the final mask.
    if (!field.mask.isEmpty()) edit->setInputMask(field.mask);
    if (field.maxLength > 0) edit->setMaxLength(field.maxLength);
    if (field.fit > 0) binding->fitToColumn(field.fit);
    if (field.chars > 0) showChars(edit, field.chars);
    if (!field.hint.isEmpty()) edit->setToolTip(field.hint);
    // When lookups are set to be shown only, a lookup column is read-only and stays out of the tab
    // order.
    const bool shownOnly = m_lookupsShownOnly && column.isLookup();
    if (field.readOnly || shownOnly) binding->setReadOnly(true);
    // A field left out of the tab order gets NoFocus, so it cannot take focus by click either.
    if (field.tab && !shownOnly)
        m_tabOrder << edit;
    else
        edit->setFocusPolicy(Qt::NoFocus);
    // Bindings are keyed by column, so a second field on the same column replaces the first in the
    // map.
    m_bindings.insert(field.column, binding);
    return binding;
}

QLabel* FieldTable::addCaption(QWidget* parent, QGridLayout* grid, const Field& field, QWidget* box) {
    auto* label = new QLabel(field.caption, parent);
    label->setObjectName(field.column + QStringLiteral("Label"));
    label->setBuddy(box);
    grid->addWidget(label, field.row, field.col, 1, field.captionSpan);
    m_captions.insert(box, label);
    return label;
}

FieldEdit* FieldTable::place(QWidget* parent, QGridLayout* grid, const Field& field) {
    FieldEdit* binding = make(parent, field);
    if (!field.caption.isEmpty()) addCaption(parent, grid, field, binding->edit());
    // A caption beside the box puts the box on the same row, after the caption's columns;
    // otherwise the box goes on the row below. For example, row 2, column 0, captionSpan 1 places
    // it at (2,1) beside, or at (3,0) below.
    if (field.beside)
        grid->addWidget(binding->edit(), field.row, field.col + field.captionSpan, 1, field.span);
    else
        grid->addWidget(binding->edit(), field.row + 1, field.col, 1, field.span);
    return binding;
}

QList<FieldEdit*> FieldTable::place(QWidget* parent, QGridLayout* grid, std::initializer_list<Field> fields) {
    QList<FieldEdit*> placed;
    for (const Field& field : fields)
        placed << place(parent, grid, field);
    return placed;
}

QList<FieldEdit*> FieldTable::place(QWidget* parent, QFormLayout* form, std::initializer_list<Field> fields) {
    QList<FieldEdit*> placed;
    for (const Field& field : fields) {
        FieldEdit* binding = make(parent, field);
        form->addRow(field.caption, binding->edit());
        // addRow creates the label itself, so it is looked up afterwards to be recorded as the
        // caption.
        m_captions.insert(binding->edit(), qobject_cast<QLabel*>(form->labelForField(binding->edit())));
        placed << binding;
    }
    return placed;
}

void FieldTable::applyTabOrder() const {
    // Links each box to the next in the order they were made; fewer than two boxes sets nothing.
    for (int i = 1; i < m_tabOrder.size(); ++i)
        QWidget::setTabOrder(m_tabOrder[i - 1], m_tabOrder[i]);
}

void FieldTable::refresh() const {
    for (Binding* binding : m_bindings)
        binding->refresh();
}

} // namespace brasalis::forms
