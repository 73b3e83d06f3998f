/*
 * Binds a combo box to a dataset field, and separately a line edit whose mask can change.
 * FieldItems keeps m_touched to know whether the user chose or typed something, so commit writes
 * only then, and refresh clears the flag. The m_updating flag makes the handlers ignore the
 * signals the code itself causes while changing a box. MaskedFieldEdit turns the system mask into
 * a Qt input mask and rereads the field. On commit it stores the displayed text through the parsed
 * mask, and falls back to FieldEdit's commit when no mask is set.
 */
#include "guides/guidefields.h"

#include "common/editmask.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScopedValueRollback>

namespace brasalis::guides {

FieldItems::FieldItems(QComboBox* box, data::Dataset& dataset, const QString& field, const QStringList& items,
                       platform::Dialogs& dialogs, QObject* parent)
    : Binding(box, dataset, field, dialogs, parent), m_box(box) {
    // The box is editable so the user can type, but NoInsert keeps typed text out of the item
    // list.
    m_box->setEditable(true);
    m_box->setInsertPolicy(QComboBox::NoInsert);
    const data::ColumnDef& def = dataset.field(field).def();
    // A column length of zero or less sets no limit on the box.
    if (def.length > 0) m_box->lineEdit()->setMaxLength(def.length);
    // Choosing an item writes at once; typing only starts the edit and waits for Return or a
    // commit from outside.
    connect(m_box, &QComboBox::activated, this, [this] {
        if (m_updating) return;
        m_touched = true;
        startEditing();
        commit();
    });
    connect(m_box->lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (m_updating) return;
        m_touched = true;
        startEditing();
    });
    connect(m_box->lineEdit(), &QLineEdit::returnPressed, this, [this] { commit(); });
    setItems(items);
}

void FieldItems::setItems(const QStringList& items) {
    const QString shown = m_box->currentText();
    {
        // Clearing and refilling the box emit its signals; with m_updating set, the handlers
        // ignore them.
        QScopedValueRollback updating(m_updating, true);
        m_box->clear();
        m_box->addItems(items);
        m_box->setCurrentIndex(-1);
        // clear() also empties the edit text, so the text shown before is put back.
        m_box->setEditText(shown);
        selectWhenFocused();
    }
    // This runs after the block so that m_updating is false again; otherwise refresh would return
    // at once. Text the user typed but has not committed stays shown.
    if (!m_touched) refresh();
}

void FieldItems::showInstead(const QString& text) {
    QScopedValueRollback updating(m_updating, true);
    m_box->setEditText(text);
    // The flag is cleared so that leaving the box does not store the shown text, because commit
    // returns at once while m_touched is false.
    m_touched = false;
}

void FieldItems::refresh() {
    if (m_updating) return;
    QScopedValueRollback updating(m_updating, true);
    const QString value = isOpen() ? dataset()->field(field()).asString() : QString();
    // findText gives -1 for a value not in the list, which selects no item; the edit text still
    // shows the value.
    m_box->setCurrentIndex(m_box->findText(value, Qt::MatchExactly));
    m_box->setEditText(value);
    selectWhenFocused();
    m_touched = false;
}

// What the box shows is typed over, as when the cursor came into it.
void FieldItems::selectWhenFocused() {
    if (m_box->hasFocus()) m_box->lineEdit()->selectAll();
}

bool FieldItems::commit() {
    // Nothing chosen or typed since the last refresh counts as success, so the focus can move on.
    if (m_updating || !isOpen() || !m_touched) return true;
    const QString text = m_box->currentText();
    // An unchanged text is not written but still counts as committed. A refused write returns
    // false and keeps m_touched, so the text stays for another try.
    if (text != dataset()->field(field()).asString() &&
        !write([&] { dataset()->field(field()).setAsString(text); }))
        return false;
    m_touched = false;
    refresh();
    emit committed();
    return true;
}

MaskedFieldEdit::MaskedFieldEdit(QLineEdit* edit, data::Dataset& dataset, const QString& field,
                                 platform::Dialogs& dialogs, QObject* parent)
    : FieldEdit(edit, dataset, field, dialogs, parent) {}

void MaskedFieldEdit::setEditMask(const QString& mask) {
    m_mask = mask;
    {
        QScopedValueRollback updating(m_updating, true);
        edit()->setInputMask(mask.isEmpty() ? QString() : common::toQtInputMask(mask));
        // Without a mask, the column length limits the box instead.
        if (const int length = dataset()->field(field()).def().length; mask.isEmpty() && length > 0)
            edit()->setMaxLength(length);
        // The box is unmarked so that the mask change itself is not taken by commit as typing.
        edit()->setModified(false);
    }
    refresh();
    // The cursor goes to the start of the mask rather than to its first blank.
    if (!mask.isEmpty()) edit()->setCursorPosition(0);
}

bool MaskedFieldEdit::commit() {
    if (m_mask.isEmpty()) return FieldEdit::commit();
    QLineEdit* box = edit();
    if (!isOpen() || box->isReadOnly() || !box->isModified() || m_updating) return true;
    // The displayed text, literals included, is turned by the parsed mask into the value to store.
    const QString text = common::storedValue(common::parseEditMask(m_mask), box->displayText());
    if (!write([&] { dataset()->field(field()).setAsString(text); })) return false;
    box->setModified(false);
    refresh();
    emit committed();
    return true;
}

} // namespace brasalis::guides
