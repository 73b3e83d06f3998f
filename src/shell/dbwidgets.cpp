/*
 * Binds Qt widgets to data::Dataset rows. DbNavigator drives moves and edits of one dataset
 * through eight tool buttons. FieldEdit keeps a QLineEdit in step with one field, and FieldLookup
 * does the same for a QComboBox whose items come from a column of another dataset. Each bound box
 * carries dynamic properties naming its binding and its dataset, so a navigator click can first
 * write the focused box of its own dataset. Both bindings hold an m_updating flag while they write
 * or refresh, so the signals their own changes raise cannot re-enter them.
 */
#include "shell/dbwidgets.h"

#include "common/editmask.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolButton>

namespace brasalis::shell {

namespace {

// The binding of a box and its table object, so that the navigator can write the focused box before it acts.
constexpr const char* kBindingProperty = "brasalisFieldBinding";
// This property names the dataset of the binding, so commitFocusedBinding can tell apart a box
// that belongs to another dataset.
constexpr const char* kDatasetProperty = "brasalisFieldDataset";

// Both values are stored as QObject* inside the QVariant, so they must be read back as QObject*,
// as commitFocusedBinding does.
void markBound(QWidget* box, QObject* binding, data::Dataset* dataset) {
    box->setProperty(kBindingProperty, QVariant::fromValue(binding));
    box->setProperty(kDatasetProperty, QVariant::fromValue(static_cast<QObject*>(dataset)));
}

struct ButtonLook {
    const char* name;
    const char* glyph;
    const char* hint;
};

// The constructor indexes these entries by Button value from First to Cancel, so their order must
// follow the enum.
const ButtonLook kLooks[] = {
    {"First", "|<", "Primeiro "},
    {"Prior", "<", "Anterior"},
    {"Next", ">", "Proximo "},
    {"Last", ">|", "Ultimo "},
    {"Insert", "+", "Inserir "},
    {"Delete", "-", "Excluir "},
    {"Post", "\u2714", "Confirmar operação"},
    {"Cancel", "\u2716", "Cancelar operação"},
};

bool isNumeric(data::ColumnType type) {
    return type == data::ColumnType::Integer || type == data::ColumnType::Float ||
           type == data::ColumnType::Money;
}

// A value as plain text, the way Field::asString writes it (no display mask).
QString plainText(const data::ColumnDef& column, const QVariant& value) {
    data::ColumnDef plain = column;
    plain.displayMask.clear();
    plain.editFormat.clear();
    return data::displayText(plain, value);
}

// Puts the focus back once the focus change under way has finished.
void keepFocus(QWidget* widget) {
    // The timer is tied to the widget, so the refocus is dropped if the widget is destroyed first.
    QTimer::singleShot(0, widget, [widget] { widget->setFocus(Qt::OtherFocusReason); });
}

// Writes the box that has the focus when it is bound to a field of the dataset.
bool commitFocusedBinding(const data::Dataset* dataset) {
    // The walk climbs from the focused widget through its parents up to its window, because the
    // tagged box may be a parent of the focused widget, as with a combo box and its line edit.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        QObject* binding = w->property(kBindingProperty).value<QObject*>();
        // When the focus is in a box of another dataset, that counts as success, so an unrelated
        // form never holds up this navigator.
        if (binding && w->property(kDatasetProperty).value<QObject*>() != dataset) return true;
        // A commit that returns false, meaning the value was refused, stops the navigator action.
        if (auto* edit = qobject_cast<FieldEdit*>(binding)) return edit->commit();
        if (auto* lookup = qobject_cast<FieldLookup*>(binding)) return lookup->commit();
        if (w->isWindow()) break;
    }
    // With no focus, or no bound box above it, there is nothing to write, so the action goes
    // ahead.
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// DbNavigator

DbNavigator::DbNavigator(platform::Dialogs& dialogs, QWidget* parent) : QWidget(parent), m_dialogs(dialogs) {
    // Zero margins and zero spacing pack the buttons edge to edge.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Buttons are appended in enum order, so m_buttons[i] is the button of Button value i.
    for (int i = First; i <= Cancel; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(kLooks[i].name));
        b->setText(QString::fromUtf8(kLooks[i].glyph));
        b->setToolTip(QString::fromUtf8(kLooks[i].hint));
        b->setMinimumWidth(25);
        // NoFocus leaves the focus on the box being typed in, where commitFocusedBinding can find
        // it when a button is clicked.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, [this, i] { click(Button(i)); });
        layout->addWidget(b);
        m_buttons << b;
    }
    // Sets the first enabled state. With no dataset, updateButtons disables every button.
    updateButtons();
}

void DbNavigator::setDataset(data::Dataset* dataset) {
    // Every connection from the old dataset to this navigator is removed, so the former dataset no
    // longer drives the buttons. Passing nullptr detaches and disables everything.
    if (m_dataset) disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = dataset;
    if (dataset) {
        connect(dataset, &data::Dataset::stateChanged, this, &DbNavigator::updateButtons);
        connect(dataset, &data::Dataset::currentChanged, this, &DbNavigator::updateButtons);
        connect(dataset, &data::Dataset::rowsReset, this, &DbNavigator::updateButtons);
        // This connection is queued, so the refresh runs later from the event loop instead of
        // during the destruction.
        connect(dataset, &QObject::destroyed, this, &DbNavigator::updateButtons, Qt::QueuedConnection);
    }
    updateButtons();
}

void DbNavigator::setVisibleButtons(const QList<Button>& buttons) {
    // Buttons missing from the list are hidden but keep their enabled state. An empty list hides
    // all of them.
    for (int i = First; i <= Cancel; ++i)
        m_buttons[i]->setVisible(buttons.contains(Button(i)));
}

void DbNavigator::setHint(Button button, const QString& hint) {
    // The button is indexed directly, so the value must be a real Button.
    m_buttons[button]->setToolTip(hint);
}

QToolButton* DbNavigator::button(Button button) const {
    // An out-of-range value gives nullptr instead of failing.
    return m_buttons.value(button);
}

void DbNavigator::click(Button button) {
    data::Dataset* ds = m_dataset;
    // Clicks, including calls made from code, do nothing while the dataset is absent or closed.
    if (!ds || !ds->isOpen()) return;
    // A box being typed in is written first, as leaving it would.
    if (!commitFocusedBinding(ds)) return;
    // beforeAction, when set, runs after the commit and can veto the action. A veto also skips
    // updateButtons and the clicked signal.
    if (beforeAction && !beforeAction(button)) return;
    // A DataError is shown as a message and an Abort stays silent. In both cases the buttons are
    // refreshed and clicked is still emitted.
    try {
        switch (button) {
        case First:
            ds->first();
            break;
        case Prior:
            ds->prior();
            break;
        case Next:
            ds->next();
            break;
        case Last:
            ds->last();
            break;
        case Insert:
            ds->insert();
            break;
        case Delete:
            // The row is removed only if the user confirms. A "no" leaves it in place.
            if (m_dialogs.question(QStringLiteral("Excluir o registro?"))) ds->remove();
            break;
        case Post:
            ds->post();
            break;
        case Cancel:
            ds->cancel();
            break;
        }
    } catch (const data::DataError& e) {
        m_dialogs.error(e.message());
    } catch (const data::Abort&) {
        // The table event has said what it had to.
    }
    updateButtons();
    emit clicked(button);
}

// Like the system's navigator: moves are offered until the ends are reached, changes while editing.
void DbNavigator::updateButtons() {
    // For example, an open read-only dataset still gets its move buttons from bof and eof, while
    // Insert, Delete, Post and Cancel stay disabled.
    data::Dataset* ds = m_dataset;
    const bool active = ds && ds->isOpen();
    const bool canModify = active && !ds->options().readOnly;
    const bool editing = active && ds->isEditing();
    const bool up = active && !ds->bof();
    const bool down = active && !ds->eof();
    m_buttons[First]->setEnabled(up);
    m_buttons[Prior]->setEnabled(up);
    m_buttons[Next]->setEnabled(down);
    m_buttons[Last]->setEnabled(down);
    m_buttons[Insert]->setEnabled(canModify);
    // Delete also needs at least one row.
    m_buttons[Delete]->setEnabled(canModify && !ds->isEmpty());
    m_buttons[Post]->setEnabled(canModify && editing);
    m_buttons[Cancel]->setEnabled(canModify && editing);
}

// ---------------------------------------------------------------------------------------------------------
// FieldEdit

FieldEdit::FieldEdit(QLineEdit* edit, data::Dataset& dataset, const QString& field,
                     platform::Dialogs& dialogs, QObject* parent)
    : QObject(parent ? parent : edit), m_edit(edit), m_dataset(&dataset), m_field(field), m_dialogs(dialogs) {
    // m_field takes the field name as the dataset spells it, and the later lookups and
    // fieldChanged comparisons use that spelling.
    const data::Field& f = dataset.field(field);
    m_field = f.name();
    const data::ColumnDef& def = f.def();
    // An edit mask takes priority. Only string or char columns with a positive length and no mask
    // get a maximum length.
    if (!def.editMask.isEmpty()) {
        const common::EditMask mask = common::parseEditMask(def.editMask);
        m_edit->setInputMask(mask.qtMask);
    } else if ((def.type == data::ColumnType::String || def.type == data::ColumnType::Char) &&
               def.length > 0) {
        m_edit->setMaxLength(def.length);
    }
    if (isNumeric(def.type)) m_edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Lookup fields and read-only datasets make the box read-only, and commit then writes nothing.
    if (f.isLookup() || dataset.options().readOnly) m_edit->setReadOnly(true);
    markBound(m_edit, this, &dataset);
    m_edit->installEventFilter(this);

    // editingFinished, raised by Enter or by leaving with acceptable input, writes the text.
    connect(m_edit, &QLineEdit::editingFinished, this, [this] { commit(); });
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_updating) return;
        // m_updating is held through ds->edit(), so refresh returns early and the row's signals
        // cannot overwrite what was just typed.
        QScopedValueRollback guard(m_updating, true);
        // The text is uppercased while the cursor stays in place. setText clears the modified
        // flag, so the flag is set again and commit still writes.
        if (m_upper && text != text.toUpper()) {
            const int pos = m_edit->cursorPosition();
            m_edit->setText(text.toUpper());
            m_edit->setCursorPosition(pos);
            m_edit->setModified(true);
        }
        // Typing starts the editing of the row, as in every data-aware box of the system.
        data::Dataset* ds = m_dataset;
        if (ds && ds->isOpen() && !ds->isEditing() && !ds->options().readOnly) {
            try {
                ds->edit();
            } catch (const data::DataError& e) {
                m_dialogs.error(e.message());
            } catch (const data::Abort&) {
            }
        }
    });
    // The box is refreshed when the row moves, and when its own field changes, matched regardless
    // of case.
    connect(&dataset, &data::Dataset::currentChanged, this, &FieldEdit::refresh);
    connect(&dataset, &data::Dataset::fieldChanged, this, [this](const QString& name) {
        if (name.compare(m_field, Qt::CaseInsensitive) == 0) refresh();
    });
    refresh();
}

void FieldEdit::setUpperCase(bool upper) {
    m_upper = upper;
}

void FieldEdit::setReadOnly(bool readOnly) {
    m_edit->setReadOnly(readOnly);
}

void FieldEdit::refresh() {
    if (m_updating) return;
    QScopedValueRollback guard(m_updating, true);
    data::Dataset* ds = m_dataset;
    // A closed or missing dataset blanks the box.
    if (!ds || !ds->isOpen()) {
        m_edit->setText(QString());
        return;
    }
    const data::Field& f = ds->field(m_field);
    // A focused box that can be typed in shows the field's edit text, and any other box shows its
    // display text. setText also clears the modified flag.
    m_edit->setText(m_edit->hasFocus() && !m_edit->isReadOnly() ? f.editText() : f.displayText());
}

bool FieldEdit::commit() {
    data::Dataset* ds = m_dataset;
    // Nothing to write (closed dataset, read-only box, unchanged text, or the binding's own
    // update) counts as success.
    if (!ds || !ds->isOpen() || m_edit->isReadOnly() || !m_edit->isModified() || m_updating) return true;
    QString text = m_edit->text();
    // With a mask, the value written is derived from displayText through storedValue and the
    // column's parsed mask, not taken from the raw text().
    if (!m_edit->inputMask().isEmpty()) {
        const data::ColumnDef& def = ds->field(m_field).def();
        text = common::storedValue(common::parseEditMask(def.editMask), m_edit->displayText());
    }
    if (m_upper) text = text.toUpper();
    try {
        // The flag is held during the write, so the field's own change signal does not refresh the
        // box in the middle of it.
        QScopedValueRollback guard(m_updating, true);
        ds->field(m_field).setAsString(text);
    } catch (const data::DataError& e) {
        // On refusal the modified flag stays set, so the refused text remains in the box and the
        // focus returns to it.
        m_dialogs.error(e.message());
        keepFocus(m_edit);
        return false;
    } catch (const data::Abort&) {
        keepFocus(m_edit);
        return false;
    }
    // After a successful write, refresh shows the value as stored, for example uppercased or
    // reformatted.
    m_edit->setModified(false);
    refresh();
    emit committed();
    return true;
}

// Every event is passed on, since the filter always returns false.
bool FieldEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_edit) return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        // A refused text stays in the box until it is corrected or abandoned.
        if (!m_edit->isModified()) refresh();
        break;
    case QEvent::FocusOut:
        // An incomplete masked text does not finish the editing in QLineEdit; it is written all the same.
        if (!m_edit->hasAcceptableInput()) commit();
        // If the commit was refused, the flag is still set, so the delayed refresh is skipped and
        // the refused text stays visible.
        if (!m_edit->isModified()) {
            // Shown as displayed once the line edit has finished with the focus change.
            QTimer::singleShot(0, this, [this] {
                if (!m_edit->hasFocus() && !m_edit->isModified()) refresh();
            });
        }
        break;
    case QEvent::KeyPress:
        // Escape drops the typed change and shows the field's value again. The row stays in its
        // editing state.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && m_edit->isModified()) {
            m_edit->setModified(false);
            refresh();
        }
        break;
    default:
        break;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// FieldLookup

namespace {

// Leaving an editable list, or pressing Enter in it, writes what was typed.
class LookupKeys : public QObject {
  public:
    // The filter is parented to the box, so it is deleted with it, and it never consumes an event.
    LookupKeys(QComboBox* box, std::function<void()> leave) : QObject(box), m_leave(std::move(leave)) {
        box->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusOut) {
            // Enter followed by leaving calls this twice. The second call writes nothing, because
            // FieldLookup::commit finds the text already equal to the field's.
            m_leave();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) m_leave();
        }
        return false;
    }

  private:
    std::function<void()> m_leave;
};

} // namespace

FieldLookup::FieldLookup(QComboBox* box, data::Dataset& dataset, const QString& field,
                         data::Dataset& listDataset, const QString& listField, platform::Dialogs& dialogs,
                         QObject* parent)
    : QObject(parent ? parent : box), m_box(box), m_dataset(&dataset), m_field(field), m_list(&listDataset),
      m_listField(listField), m_dialogs(dialogs) {
    // Both names take the spelling their datasets use.
    m_field = dataset.field(field).name();
    m_listField = listDataset.field(listField).name();
    // NoInsert keeps typed text from becoming a new item, so the items only ever come from the
    // list dataset.
    m_box->setInsertPolicy(QComboBox::NoInsert);
    markBound(m_box, this, &dataset);
    // Editable boxes write when left or on Enter. Boxes that cannot be typed in write through
    // activated.
    new LookupKeys(m_box, [this] {
        if (m_box->isEditable()) commit();
    });
    connect(m_box, &QComboBox::activated, this, [this] {
        if (!m_updating) commit();
    });
    connect(&dataset, &data::Dataset::currentChanged, this, &FieldLookup::refresh);
    connect(&dataset, &data::Dataset::fieldChanged, this, [this](const QString& name) {
        if (name.compare(m_field, Qt::CaseInsensitive) == 0) refresh();
    });
    // The items are rebuilt whenever the list dataset resets its rows.
    connect(&listDataset, &data::Dataset::rowsReset, this, &FieldLookup::reloadItems);
    reloadItems();
}

void FieldLookup::reloadItems() {
    if (m_updating) return;
    QStringList items;
    // Items are read from the cached rows of the list column, and null values are skipped. A
    // closed list gives no items.
    if (data::Dataset* list = m_list; list && list->isOpen()) {
        const data::ColumnDef& def = list->field(m_listField).def();
        const int rows = list->cachedRowCount();
        for (int r = 0; r < rows; ++r) {
            const QVariant v = list->cachedValue(r, m_listField);
            if (!v.isNull()) items << plainText(def, v);
        }
    }
    // What is being typed survives the new list.
    const bool keepTyped = m_box->isEditable() && m_box->lineEdit()->isModified();
    // The typed text is read before clear() discards it.
    const QString typed = m_box->currentText();
    {
        QScopedValueRollback guard(m_updating, true);
        m_box->clear();
        m_box->addItems(items);
    }
    // refresh selects the item that matches the field's current value.
    refresh();
    // Text that was being typed is put back and marked modified, so leaving the box still writes
    // it.
    if (keepTyped) {
        QScopedValueRollback guard(m_updating, true);
        m_box->setEditText(typed);
        m_box->lineEdit()->setModified(true);
    }
}

void FieldLookup::refresh() {
    if (m_updating) return;
    QScopedValueRollback guard(m_updating, true);
    data::Dataset* ds = m_dataset;
    const QString value = ds && ds->isOpen() ? ds->field(m_field).asString() : QString();
    // findText gives -1 when the value is not among the items, which clears the selection. An
    // editable box still shows the value as text.
    m_box->setCurrentIndex(m_box->findText(value, Qt::MatchExactly));
    if (m_box->isEditable()) m_box->setEditText(value);
}

// Writes the chosen or typed text when it differs from the field's; a list that cannot be typed in and
// shows no item (a stored value missing from the list) writes nothing.
bool FieldLookup::commit() {
    data::Dataset* ds = m_dataset;
    if (m_updating || !ds || !ds->isOpen()) return true;
    if (!m_box->isEditable() && m_box->currentIndex() < 0) return true;
    const QString text = m_box->currentText();
    data::Field& f = ds->field(m_field);
    // Equal text writes nothing and succeeds, which also makes a repeated commit harmless.
    if (text == f.asString()) return true;
    try {
        QScopedValueRollback guard(m_updating, true);
        f.setAsString(text);
    } catch (const data::DataError& e) {
        // On refusal the error is shown and the focus goes back to the box. The typed text is left
        // as it is.
        m_dialogs.error(e.message());
        keepFocus(m_box);
        return false;
    } catch (const data::Abort&) {
        keepFocus(m_box);
        return false;
    }
    // After the write, the box shows the field's value as stored.
    refresh();
    emit committed();
    return true;
}

} // namespace brasalis::shell
