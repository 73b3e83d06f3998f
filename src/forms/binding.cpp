/*
 * Binds Qt widgets to a field of a data::Dataset. Each binding reloads its widget whenever the
 * dataset opens, closes, changes row or changes that field (refresh). It writes the widget's value
 * back on Enter, on a choice or click, or when asked (commit), always through Binding::write,
 * which runs the setter under guard, marks the row as written by the user and puts focus back on a
 * refusal. The shared m_updating flag stops programmatic widget changes from firing a second
 * commit or refresh. A property on each bound widget lets Binding::of and commitFocused find the
 * binding behind the focused widget.
 */
#include "forms/binding.h"

#include "common/editmask.h"
#include "forms/focusflow.h"
#include "forms/guard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTimer>
#include <QValidator>

namespace brasalis::forms {

namespace {

// Dynamic property on the bound widget that holds the binding as a QObject*; Binding::of reads it
// back with qobject_cast.
constexpr const char* kBindingProperty = "brasalisBinding";
// Item data role that FieldLookup::refresh sets on the item it appends for a stored value the list
// does not offer, so it can find that item and remove it later.
constexpr int kExtraItemRole = Qt::UserRole + 7;

// These types get right alignment and, without an edit mask, a ColumnNumberValidator.
bool isNumeric(data::ColumnType type) {
    return type == data::ColumnType::Integer || type == data::ColumnType::Float ||
           type == data::ColumnType::Money;
}

// A value as plain text, the way Field::asString writes it (no display mask).
QString plainText(const data::ColumnDef& column, const QVariant& value) {
    // The column is copied and both masks are cleared, so the caller's definition is untouched.
    // Item texts built this way can be compared directly with Field::asString in
    // FieldLookup::refresh and commit.
    data::ColumnDef plain = column;
    plain.displayMask.clear();
    plain.editFormat.clear();
    return data::displayText(plain, value);
}

// A number box takes no keystroke that would make its text more than its column holds (a text set
// beyond it, an old value, can still be edited: the line edit undoes only a change from a valid text).
class ColumnNumberValidator : public QValidator {
  public:
    ColumnNumberValidator(const data::ColumnDef& column, QObject* parent)
        : QValidator(parent), m_column(column) {}
    // There is no Intermediate state: a keystroke that leaves text numberTextFits rejects is
    // refused whole. The cursor position is ignored.
    State validate(QString& input, int&) const override {
        return data::numberTextFits(m_column, input) ? Acceptable : Invalid;
    }

  private:
    data::ColumnDef m_column;
};

// Upper case without accents: "São João" and "SAO JOAO" are found by the same typing.
QString folded(const QString& text) {
    // NFD splits an accented letter into its base letter and a combining mark (Mark_NonSpacing),
    // and the loop drops the mark. For example, "São" becomes S, a, combining tilde, o, which
    // gives "SAO".
    QString result;
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    result.reserve(decomposed.size());
    for (QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing) result += c.toUpper();
    return result;
}

// Type-ahead in a list that cannot be edited: the letters typed within the keyboard interval, blanks
// included, choose the first item that starts with them, at once, as the arrows do (a letter that
// continues no item starts a new search); nothing opens the popup but Alt+Down or F4.
class TypeAhead : public QObject {
  public:
    // The filter is a child of the box, so it is deleted with it.
    explicit TypeAhead(QComboBox* box) : QObject(box), m_box(box) { box->installEventFilter(this); }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // An editable box's keys go to its line edit unchanged.
        if (event->type() != QEvent::KeyPress || m_box->isEditable()) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Shortcuts pass through, so Alt+Down still opens the popup.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
        // The timer is invalid before the first key. A pause longer than the platform's keyboard
        // interval starts a fresh search.
        if (!m_typed.isValid() || m_typed.elapsed() > QApplication::keyboardInputInterval()) m_search.clear();
        if (key->key() == Qt::Key_Backspace && !m_search.isEmpty()) {
            m_search.chop(1);
        } else {
            const QString text = key->text();
            // Keys with no printable text (arrows, Enter, Escape, Backspace on an empty search)
            // are left to the box.
            if (text.isEmpty() || !text.at(0).isPrint()) return false;
            // A blank that starts nothing is the list's own key (it opens the popup): keep it out.
            if (m_search.isEmpty() && text.trimmed().isEmpty()) return true;
            m_search += text;
        }
        // Each accepted key restarts the interval.
        m_typed.start();
        // A letter that continues no item starts a new search.
        if (m_search.size() > 1 && find(m_search) < 0) m_search = m_search.right(1);
        // When even the single last letter matches nothing, i is -1 and the current item stays.
        const int i = find(m_search);
        // The item found is chosen as a click or the arrows choose it.
        if (i >= 0 && i != m_box->currentIndex()) {
            m_box->setCurrentIndex(i);
            // setCurrentIndex alone does not emit activated. Emitting it here makes FieldLookup
            // and FieldChoice commit, exactly as a click would.
            emit m_box->activated(i);
            emit m_box->textActivated(m_box->itemText(i));
        }
        // Every printable key is consumed, even when nothing matched, so the box's own key search
        // never runs.
        return true;
    }

  private:
    // Linear scan that folds every item text on each key; the first match in list order wins.
    int find(const QString& search) const {
        const QString wanted = folded(search);
        for (int i = 0; i < m_box->count(); ++i)
            if (folded(m_box->itemText(i)).startsWith(wanted)) return i;
        return -1;
    }

    QComboBox* m_box;
    QString m_search;
    QElapsedTimer m_typed;
};

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Binding

Binding::Binding(QWidget* widget, data::Dataset& dataset, const QString& field, platform::Dialogs& dialogs,
                 QObject* parent)
    : QObject(parent ? parent : widget), m_widget(widget), m_dataset(&dataset),
      m_field(dataset.field(field).name()), m_dialogs(dialogs) {
    // The binding is stored as a QObject* so that of() can cast it back.
    widget->setProperty(kBindingProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    FocusFlow::followProgram();
    // Each of these dataset signals reloads the widget from the field.
    connect(&dataset, &data::Dataset::currentChanged, this, [this] { refresh(); });
    connect(&dataset, &data::Dataset::closed, this, [this] { refresh(); });
    connect(&dataset, &data::Dataset::opened, this, [this] { refresh(); });
    connect(&dataset, &data::Dataset::fieldChanged, this, [this](const QString& name) {
        // Field names are matched without case, so fieldChanged with "NOME" also refreshes a
        // binding of "Nome".
        if (name.compare(m_field, Qt::CaseInsensitive) == 0) refresh();
    });
}

// Walks up from the widget to its window, so the line edit inside a bound combo box finds the
// box's binding. It stops at the window, so a widget never reaches a binding in an outer window.
Binding* Binding::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* binding = qobject_cast<Binding*>(w->property(kBindingProperty).value<QObject*>()))
            return binding;
        if (w->isWindow()) break;
    }
    return nullptr;
}

// Returns true whenever there is nothing of its concern to write: no focus, focus in another
// window, an unbound widget, or one bound to another dataset. It returns false only when the
// binding's commit was refused.
bool Binding::commitFocused(const QWidget* window, const data::Dataset* dataset) {
    QWidget* focused = QApplication::focusWidget();
    if (!focused || (window && focused->window() != window->window())) return true;
    Binding* binding = of(focused);
    if (!binding || (dataset && binding->dataset() != dataset)) return true;
    return binding->commit();
}

namespace {
// Dynamic properties on the dataset. The first flags a row the user wrote into; the second records
// that the stateChanged handler is already connected, so it is connected only once per dataset.
constexpr const char* kUserWrote = "brasalisUserWrote";
constexpr const char* kUserWroteFollowed = "brasalisUserWroteFollowed";

// The row the user wrote into stays marked until it is saved or dropped.
void markUserWrote(data::Dataset& dataset) {
    // Writes made while the row is not being edited do not mark it.
    if (!dataset.isEditing()) return;
    dataset.setProperty(kUserWrote, true);
    if (dataset.property(kUserWroteFollowed).toBool()) return;
    dataset.setProperty(kUserWroteFollowed, true);
    // The dataset is the connection's context, so the handler goes away with it. The flag is
    // cleared as soon as editing ends, whether the row is posted or cancelled.
    QObject::connect(&dataset, &data::Dataset::stateChanged, &dataset, [ds = &dataset] {
        if (!ds->isEditing()) ds->setProperty(kUserWrote, false);
    });
}
} // namespace

// Only writes made through Binding::write set the flag, so values a window's rules set directly on
// the dataset do not count.
bool userWrote(const data::Dataset& dataset) {
    return dataset.isOpen() && dataset.isEditing() && dataset.isModified() &&
           dataset.property(kUserWrote).toBool();
}

bool Binding::write(const std::function<void()>& action) {
    bool ok = false;
    {
        // While the action runs, m_updating makes refresh return early, so dataset signals raised
        // by the write do not redraw the widget mid-write. Callers refresh afterwards.
        QScopedValueRollback updating(m_updating, true);
        ok = guard(m_dialogs, action);
    }
    // The row is marked only after the field accepted the value.
    if (ok && m_dataset) markUserWrote(*m_dataset);
    // On a refusal the cursor is sent back to the widget through FocusFlow, unless it is already
    // there or the widget is hidden.
    if (!ok && QApplication::focusWidget() != m_widget && m_widget->isVisible())
        FocusFlow::of(m_widget).moveQuietly(m_widget);
    return ok;
}

// Called on the first keystroke. It does nothing when the dataset is closed, already editing or
// read-only; a failing edit() goes through guard.
void Binding::startEditing() {
    data::Dataset* ds = m_dataset;
    if (!ds || !ds->isOpen() || ds->isEditing() || ds->options().readOnly) return;
    guard(m_dialogs, [ds] { ds->edit(); });
}

// ---------------------------------------------------------------------------------------------------------
// FieldEdit

FieldEdit::FieldEdit(QLineEdit* edit, data::Dataset& dataset, const QString& field,
                     platform::Dialogs& dialogs, QObject* parent)
    : Binding(edit, dataset, field, dialogs, parent), m_edit(edit) {
    const data::Field& f = dataset.field(field);
    const data::ColumnDef& def = f.def();
    // An edit mask takes precedence over the text length as a limit. The number validator is added
    // only when there is no mask.
    if (!def.editMask.isEmpty()) {
        m_edit->setInputMask(common::parseEditMask(def.editMask).qtMask);
    } else if (data::isText(def.type) && def.length > 0) {
        m_edit->setMaxLength(def.length);
    }
    if (isNumeric(def.type)) {
        m_edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (def.editMask.isEmpty()) m_edit->setValidator(new ColumnNumberValidator(def, m_edit));
    }
    // Lookup fields and read-only datasets give a box that can be read but not typed in.
    if (f.isLookup() || dataset.options().readOnly) m_edit->setReadOnly(true);
    m_edit->installEventFilter(this);

    connect(m_edit, &QLineEdit::returnPressed, this, [this] { commit(); });
    // textEdited fires only on user input, not on setText.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_updating) return;
        QScopedValueRollback guard(m_updating, true);
        if (m_upper && text != text.toUpper()) {
            const int pos = m_edit->cursorPosition();
            // setText moves the cursor to the end and clears the modified flag. Both are restored,
            // so commit still sees the box as modified.
            m_edit->setText(text.toUpper());
            m_edit->setCursorPosition(pos);
            m_edit->setModified(true);
        }
        // The first keystroke puts the row into editing.
        startEditing();
    });
    refresh();
}

void FieldEdit::setUpperCase(bool upper) {
    m_upper = upper;
}

void FieldEdit::setReadOnly(bool readOnly) {
    m_edit->setReadOnly(readOnly);
}

void FieldEdit::fitToColumn(int maxChars) {
    const data::ColumnDef& def = dataset()->field(field()).def();
    const bool text = data::isText(def.type);
    // Twelve characters is used when there is no mask, no text length and no display mask. For
    // example, a text column of length 40 with maxChars 45 gives 40 times the width of 'N', plus
    // the margins and 16.
    int chars = 12;
    if (!m_edit->inputMask().isEmpty())
        chars = m_edit->displayText().size() + 1; // the mask's literals included
    else if (text && def.length > 0)
        chars = def.length;
    else if (!def.displayMask.isEmpty())
        chars = def.displayMask.size() + 1;
    chars = qMin(chars, maxChars);
    const QFontMetrics metrics(m_edit->font());
    // Names are typed in capitals; a capital N is about as wide as the average capital.
    const int sample = metrics.horizontalAdvance(text ? QLatin1Char('N') : QLatin1Char('9'));
    const QMargins margins = m_edit->textMargins();
    m_edit->setMinimumWidth(chars * sample + margins.left() + margins.right() + 16);
}

void FieldEdit::refresh() {
    // Re-entry is ignored. A closed dataset shows an empty box.
    if (m_updating) return;
    QScopedValueRollback guard(m_updating, true);
    if (!isOpen()) {
        m_edit->setText(QString());
        return;
    }
    const data::Field& f = dataset()->field(field());
    // Edit text is shown only to a focused box that can be typed in; a read-only box always shows
    // display text.
    const bool editing = m_edit->hasFocus() && !m_edit->isReadOnly();
    m_edit->setText(editing ? f.editText() : f.displayText());
    // A name longer than the box is read from its start.
    if (!editing) m_edit->setCursorPosition(0);
}

void FieldEdit::revert() {
    m_edit->setModified(false);
    refresh();
}

bool FieldEdit::commit() {
    // Returns true (nothing to write) when the dataset is closed, the box is read-only, nothing
    // was typed, or a write is already under way.
    if (!isOpen() || m_edit->isReadOnly() || !m_edit->isModified() || m_updating) return true;
    QString text = m_edit->text();
    if (!m_edit->inputMask().isEmpty()) {
        const data::ColumnDef& def = dataset()->field(field()).def();
        // With a mask, the shown text, literals included, is turned into the stored value by the
        // column's own edit mask.
        text = common::storedValue(common::parseEditMask(def.editMask), m_edit->displayText());
    }
    if (m_upper) text = text.toUpper();
    // On a refusal the typed text stays in the box and stays modified, so FocusIn will not
    // overwrite it.
    if (!write([&] { dataset()->field(field()).setAsString(text); })) return false;
    // Clearing the modified flag lets the next focus change refresh the box again.
    m_edit->setModified(false);
    refresh();
    emit committed();
    return true;
}

// Focused, the box shows the value as it is typed; otherwise as it is displayed.
bool FieldEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_edit) return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        // A refused text stays in the box until it is corrected or abandoned.
        if (!m_edit->isModified()) refresh();
        break;
    case QEvent::FocusOut:
        if (!m_edit->isModified())
            QTimer::singleShot(0, this, [this] {
                if (!m_edit->hasFocus() && !m_edit->isModified()) refresh();
            });
        break;
    case QEvent::KeyPress:
        // The first Escape drops what was typed; the next one is the window's.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && m_edit->isModified()) {
            revert();
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// FieldLookup

FieldLookup::FieldLookup(QComboBox* box, data::Dataset& dataset, const QString& field,
                         data::Dataset& listDataset, const QString& listField, platform::Dialogs& dialogs,
                         QObject* parent)
    : Binding(box, dataset, field, dialogs, parent), m_box(box), m_list(&listDataset),
      m_listField(listDataset.field(listField).name()) {
    // With NoInsert, Enter in an editable box does not add the typed text to the list.
    m_box->setInsertPolicy(QComboBox::NoInsert);
    new TypeAhead(m_box);
    // Both a click and TypeAhead emit activated, which commits the choice.
    connect(m_box, &QComboBox::activated, this, [this] {
        if (!m_updating) commit();
    });
    if (m_box->isEditable()) {
        connect(m_box->lineEdit(), &QLineEdit::returnPressed, this, [this] { commit(); });
        connect(m_box->lineEdit(), &QLineEdit::textEdited, this, [this] {
            if (!m_updating) startEditing();
        });
    }
    // The items follow the list dataset whenever it is reset, opened or closed.
    connect(&listDataset, &data::Dataset::rowsReset, this, &FieldLookup::reloadItems);
    connect(&listDataset, &data::Dataset::opened, this, &FieldLookup::reloadItems);
    connect(&listDataset, &data::Dataset::closed, this, &FieldLookup::reloadItems);
    reloadItems();
}

// Reads only the list's cached rows and skips null values. Texts are plain, with no display mask,
// to match asString.
QStringList FieldLookup::listItems() const {
    QStringList items;
    if (data::Dataset* list = m_list; list && list->isOpen()) {
        const data::ColumnDef& def = list->field(m_listField).def();
        const int rows = list->cachedRowCount();
        for (int r = 0; r < rows; ++r) {
            const QVariant v = list->cachedValue(r, m_listField);
            if (!v.isNull()) items << plainText(def, v);
        }
    }
    return items;
}

// Ignored during a write or refresh. The typed text is read before clear() discards it.
void FieldLookup::reloadItems() {
    if (m_updating) return;
    // What is being typed survives the new list.
    const bool keepTyped = m_box->isEditable() && m_box->lineEdit()->isModified();
    const QString typed = m_box->currentText();
    {
        // clear() and addItems() emit the box's signals; m_updating keeps them from committing.
        // m_extraItem is reset because clear() removed that item.
        QScopedValueRollback guard(m_updating, true);
        m_box->clear();
        m_box->addItems(listItems());
        m_extraItem.clear();
    }
    // Called outside the guard because refresh returns early while m_updating is set.
    refresh();
    if (keepTyped) {
        QScopedValueRollback guard(m_updating, true);
        m_box->setEditText(typed);
        m_box->lineEdit()->setModified(true);
    }
}

void FieldLookup::refresh() {
    if (m_updating) return;
    QScopedValueRollback guard(m_updating, true);
    const QString value = isOpen() ? dataset()->field(field()).asString() : QString();
    // An extra item left from an earlier value is removed once the field changes. The loop runs
    // backwards so a removal does not shift indexes still to be checked.
    if (!m_extraItem.isEmpty() && value != m_extraItem) {
        for (int i = m_box->count() - 1; i >= 0; --i)
            if (m_box->itemData(i, kExtraItemRole).toBool()) m_box->removeItem(i);
        m_extraItem.clear();
    }
    int index = m_box->findText(value, Qt::MatchExactly);
    // Only a box that cannot be edited needs the appended item; an editable one shows the value as
    // its edit text. An empty value selects nothing.
    if (index < 0 && !value.isEmpty() && !m_box->isEditable()) {
        m_box->addItem(value);
        index = m_box->count() - 1;
        m_box->setItemData(index, true, kExtraItemRole);
        m_extraItem = value;
    }
    m_box->setCurrentIndex(index);
    if (m_box->isEditable()) {
        m_box->setEditText(value);
        // The modified flag is reset so reloadItems does not treat the shown value as typed.
        m_box->lineEdit()->setModified(false);
    }
}

// Writes the chosen or typed text when it differs from the field's; a list that cannot be typed in and
// shows no item writes nothing.
bool FieldLookup::commit() {
    if (m_updating || !isOpen()) return true;
    // An editable box with no matching item still writes its typed text.
    if (!m_box->isEditable() && m_box->currentIndex() < 0) return true;
    const QString text = m_box->currentText();
    // Text equal to the stored value writes nothing and emits no committed.
    if (text == dataset()->field(field()).asString()) return true;
    if (!write([&] { dataset()->field(field()).setAsString(text); })) return false;
    if (m_box->isEditable()) m_box->lineEdit()->setModified(false);
    refresh();
    emit committed();
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// FieldChoice

FieldChoice::FieldChoice(QComboBox* box, data::Dataset& dataset, const QString& field,
                         const QStringList& texts, const QVariantList& values, platform::Dialogs& dialogs,
                         QObject* parent)
    : Binding(box, dataset, field, dialogs, parent), m_box(box), m_values(values) {
    // When values is empty, each text is also its stored value. An index beyond the values list
    // commits nothing.
    if (m_values.isEmpty())
        for (const QString& t : texts)
            m_values << t;
    {
        // Filling the box fires no commit.
        QScopedValueRollback guard(m_updating, true);
        m_box->clear();
        m_box->addItems(texts);
    }
    new TypeAhead(m_box);
    connect(m_box, &QComboBox::activated, this, [this] {
        if (!m_updating) commit();
    });
    refresh();
}

// The first equal value wins. A value that no item stores, or a closed dataset, leaves the box
// blank (index -1).
void FieldChoice::refresh() {
    if (m_updating) return;
    QScopedValueRollback guard(m_updating, true);
    int index = -1;
    if (isOpen()) {
        const QString value = dataset()->field(field()).asString();
        for (int i = 0; i < m_values.size() && index < 0; ++i)
            if (m_values.at(i).toString() == value) index = i;
    }
    m_box->setCurrentIndex(index);
}

bool FieldChoice::commit() {
    const int index = m_box->currentIndex();
    if (m_updating || !isOpen() || index < 0 || index >= m_values.size()) return true;
    const QVariant value = m_values.at(index);
    // Values are compared as text, so 1 and "1" count as equal.
    if (value.toString() == dataset()->field(field()).asString()) return true;
    // setValue receives the item's QVariant itself, not its text.
    if (!write([&] { dataset()->setValue(field(), value); })) return false;
    emit committed();
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// FieldRadio

FieldRadio::FieldRadio(QWidget* group, const QList<QPair<QAbstractButton*, QVariant>>& buttons,
                       data::Dataset& dataset, const QString& field, platform::Dialogs& dialogs,
                       QObject* parent)
    : Binding(group, dataset, field, dialogs, parent), m_buttons(buttons) {
    for (const auto& [button, value] : m_buttons) {
        connect(button, &QAbstractButton::clicked, this, [this] {
            if (!m_updating) commit();
        });
    }
    refresh();
}

void FieldRadio::setFallback(const QVariant& value) {
    m_fallback = value;
    refresh();
}

QAbstractButton* FieldRadio::checkedButton() const {
    for (const auto& [button, value] : m_buttons)
        if (button->isChecked()) return button;
    return nullptr;
}

void FieldRadio::refresh() {
    if (m_updating) return;
    QScopedValueRollback guard(m_updating, true);
    // An empty dataset is treated like an absent value, so only the fallback, if any, is checked.
    QString value = isOpen() && !dataset()->isEmpty() ? dataset()->field(field()).asString() : QString();
    bool known = false;
    for (const auto& [button, v] : m_buttons)
        known = known || v.toString() == value;
    // The fallback applies only when no button stores the current value.
    if (!known && m_fallback.isValid()) value = m_fallback.toString();
    // No value of a button: none is checked.
    for (const auto& [button, v] : m_buttons)
        button->setAutoExclusive(false);
    for (const auto& [button, v] : m_buttons)
        button->setChecked(v.toString() == value);
    for (const auto& [button, v] : m_buttons)
        button->setAutoExclusive(true);
}

bool FieldRadio::commit() {
    if (m_updating || !isOpen()) return true;
    // Only the first checked button is considered. With none checked, nothing is written.
    for (const auto& [button, value] : m_buttons) {
        if (!button->isChecked()) continue;
        if (value.toString() == dataset()->field(field()).asString()) return true;
        if (!write([&, value = value] {
                // A click goes through no startEditing, so the write puts the row into editing
                // itself.
                if (!dataset()->isEditing()) dataset()->edit();
                dataset()->setValue(field(), value);
            }))
            return false;
        emit committed();
        return true;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// FieldCheck

FieldCheck::FieldCheck(QCheckBox* box, data::Dataset& dataset, const QString& field,
                       const QVariant& checkedValue, const QVariant& uncheckedValue,
                       platform::Dialogs& dialogs, QObject* parent)
    : Binding(box, dataset, field, dialogs, parent), m_box(box), m_checked(checkedValue),
      m_unchecked(uncheckedValue) {
    connect(m_box, &QCheckBox::clicked, this, [this] {
        if (!m_updating) commit();
    });
    refresh();
}

void FieldCheck::refresh() {
    if (m_updating) return;
    QScopedValueRollback guard(m_updating, true);
    // Any value other than the checked value, or a closed dataset, shows the box unchecked.
    m_box->setChecked(isOpen() && dataset()->field(field()).asString() == m_checked.toString());
}

bool FieldCheck::commit() {
    if (m_updating || !isOpen()) return true;
    const QVariant value = m_box->isChecked() ? m_checked : m_unchecked;
    if (value.toString() == dataset()->field(field()).asString()) return true;
    if (!write([&] { dataset()->setValue(field(), value); })) return false;
    emit committed();
    return true;
}

QHash<QString, Binding*> bindByName(QWidget* root, data::Dataset& dataset, platform::Dialogs& dialogs,
                                    const QVariant& checkedValue, const QVariant& uncheckedValue) {
    QHash<QString, Binding*> bindings;
    // Each binding is a child of root. A later widget naming the same column replaces the earlier
    // entry in the hash, though both widgets stay bound.
    for (QLineEdit* edit : root->findChildren<QLineEdit*>()) {
        // A combo box's internal line edit is skipped: its object name is not a column, and the
        // box is bound separately.
        if (qobject_cast<QComboBox*>(edit->parentWidget())) continue; // a list's own box
        if (const data::Field* f = dataset.findField(edit->objectName()))
            bindings.insert(f->name(), new FieldEdit(edit, dataset, f->name(), dialogs, root));
    }
    for (QCheckBox* box : root->findChildren<QCheckBox*>()) {
        if (const data::Field* f = dataset.findField(box->objectName()))
            bindings.insert(f->name(), new FieldCheck(box, dataset, f->name(), checkedValue, uncheckedValue,
                                                      dialogs, root));
    }
    return bindings;
}

} // namespace brasalis::forms
