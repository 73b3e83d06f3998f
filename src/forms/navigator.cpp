/*
 * DbNavigator builds one tool button per Button value from kLooks, each with a hint and a
 * shortcut, and every path goes through click(). click() writes whatever the focused box or grid
 * cell holds, asks beforeAction, runs the table object's call inside guard(), refreshes the
 * buttons and emits clicked(). updateButtons() sets each button's enabled state from the table
 * object and runs on each of its state, row, open and close signals. kLooks is indexed by the enum
 * value, so its entries must stay in the enum's order.
 */
#include "forms/navigator.h"

#include "forms/binding.h"
#include "forms/grid.h"
#include "forms/guard.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QShortcut>
#include <QToolButton>

namespace brasalis::forms {

namespace {

// One entry per button: object name, text shown, hint and Alt key.
struct ButtonLook {
    const char* name;
    const char* glyph;
    const char* hint;
    QKeyCombination key;
};

const ButtonLook kLooks[] = {
    {"First", "|<", "Primeiro ", Qt::ALT | Qt::Key_Home},
    {"Prior", "<", "Anterior", Qt::ALT | Qt::Key_PageUp},
    {"Next", ">", "Proximo ", Qt::ALT | Qt::Key_PageDown},
    {"Last", ">|", "Ultimo ", Qt::ALT | Qt::Key_End},
    {"Insert", "+", "Inserir ", Qt::ALT | Qt::Key_Insert},
    {"Delete", "-", "Excluir ", Qt::ALT | Qt::Key_Delete},
    {"Edit", "\u25b2", "Alterar ", Qt::ALT | Qt::Key_F2},
    {"Post", "\u2714", "Confirmar operação", Qt::ALT | Qt::Key_Return},
    {"Cancel", "\u2716", "Cancelar operação", Qt::ALT | Qt::Key_Backspace},
    {"Refresh", "\u21bb", "Atualizar ", Qt::ALT | Qt::Key_F5},
};

} // namespace

QKeySequence DbNavigator::key(Button button) {
    return QKeySequence(kLooks[button].key);
}

DbNavigator::DbNavigator(platform::Dialogs& dialogs, QWidget* parent) : QWidget(parent), m_dialogs(dialogs) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Looping First..Refresh makes the index of m_buttons and m_hints equal the enum value.
    for (int i = First; i <= Refresh; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(kLooks[i].name));
        b->setText(QString::fromUtf8(kLooks[i].glyph));
        b->setMinimumWidth(25);
        // A button that never takes the focus leaves the box being typed focused, so click() can
        // still write it.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, [this, i] { click(Button(i)); });
        layout->addWidget(b);
        m_buttons << b;
        m_hints << QString::fromUtf8(kLooks[i].hint);
        setHint(Button(i), m_hints.last());
    }
    // Edit and Refresh are hidden unless setVisibleButtons shows them.
    m_buttons[Edit]->hide();
    m_buttons[Refresh]->hide();
    buildKeys(this);
    updateButtons();
}

void DbNavigator::buildKeys(QWidget* scope) {
    // Old shortcuts are deleted so setKeyScope can be called again without keys firing twice.
    qDeleteAll(m_keys);
    m_keys.clear();
    for (int i = First; i <= Refresh; ++i) {
        auto* shortcut = new QShortcut(key(Button(i)), scope);
        // Keys act in the whole window when the scope is the navigator, and only within scope and
        // its children otherwise.
        shortcut->setContext(scope == this ? Qt::WindowShortcut : Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, i] {
            // A hidden or disabled button's key does nothing.
            if (m_buttons[i]->isVisibleTo(this) && m_buttons[i]->isEnabled()) click(Button(i));
        });
        m_keys << shortcut;
        // The keypad's Enter posts as well.
        if (i == Post) {
            auto* enter = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Enter), scope);
            enter->setContext(shortcut->context());
            // Enter reuses the Post shortcut's slot, and with it the same visibility and enabled
            // checks.
            connect(enter, &QShortcut::activated, shortcut, &QShortcut::activated);
            m_keys << enter;
        }
    }
}

void DbNavigator::setKeyScope(QWidget* scope) {
    buildKeys(scope ? scope : this);
}

void DbNavigator::setDataset(data::Dataset* dataset) {
    // Every connection from the old table object to this navigator is dropped.
    if (m_dataset) disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = dataset;
    if (dataset) {
        connect(dataset, &data::Dataset::stateChanged, this, &DbNavigator::updateButtons);
        connect(dataset, &data::Dataset::currentChanged, this, &DbNavigator::updateButtons);
        connect(dataset, &data::Dataset::rowsReset, this, &DbNavigator::updateButtons);
        connect(dataset, &data::Dataset::opened, this, &DbNavigator::updateButtons);
        connect(dataset, &data::Dataset::closed, this, &DbNavigator::updateButtons);
        // Queued, so the update runs after the table object is gone, when m_dataset reads null and
        // every button is disabled.
        connect(dataset, &QObject::destroyed, this, &DbNavigator::updateButtons, Qt::QueuedConnection);
    }
    updateButtons();
}

void DbNavigator::setVisibleButtons(const QList<Button>& buttons) {
    for (int i = First; i <= Refresh; ++i)
        m_buttons[i]->setVisible(buttons.contains(Button(i)));
}

void DbNavigator::setHint(Button button, const QString& hint) {
    m_hints[button] = hint;
    // For example, Insert gets "Inserir (Alt+Insert)" on most platforms; the key text follows the
    // native naming.
    m_buttons[button]->setToolTip(hint.trimmed() + QStringLiteral(" (") +
                                  key(button).toString(QKeySequence::NativeText) + QLatin1Char(')'));
}

QToolButton* DbNavigator::button(Button button) const {
    return m_buttons.value(button);
}

void DbNavigator::click(Button button) {
    data::Dataset* ds = m_dataset;
    // With no open table object, nothing happens, and clicked() is not emitted.
    if (!ds || !ds->isOpen()) return;
    // A box or a grid cell being typed in is written first, as leaving it would.
    if (!Binding::commitFocused(window(), ds)) return;
    // The loop walks up from the focused widget to any grid over the same table object, so a cell
    // being typed is written too.
    for (QWidget* w = QApplication::focusWidget(); w && w->window() == window(); w = w->parentWidget()) {
        auto* grid = qobject_cast<DbGrid*>(w);
        if (grid && &grid->dataset() == ds && !grid->commitEditor()) return;
    }
    if (beforeAction && !beforeAction(button)) return;
    // A failure shows its message; the buttons are still updated and clicked() is still emitted.
    guard(m_dialogs, [&] {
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
            // The row is removed only after a yes.
            if (m_dialogs.question(QStringLiteral("Excluir o registro?"))) ds->remove();
            break;
        case Edit:
            ds->edit();
            break;
        case Post:
            ds->post();
            break;
        case Cancel:
            ds->cancel();
            break;
        case Refresh:
            // A row being edited is posted when changed, or else cancelled, before the reload.
            if (ds->isEditing()) {
                if (ds->isModified())
                    ds->post();
                else
                    ds->cancel();
            }
            ds->refresh();
            break;
        }
    });
    updateButtons();
    emit clicked(button);
}

// Moves are offered until the ends are reached, changes while editing.
void DbNavigator::updateButtons() {
    data::Dataset* ds = m_dataset;
    const bool active = ds && ds->isOpen();
    const bool canModify = active && !ds->options().readOnly;
    const bool editing = active && ds->isEditing();
    // The moves toward the start are off at the beginning, and those toward the end are off at the
    // end.
    const bool up = active && !ds->bof();
    const bool down = active && !ds->eof();
    m_buttons[First]->setEnabled(up);
    m_buttons[Prior]->setEnabled(up);
    m_buttons[Next]->setEnabled(down);
    m_buttons[Last]->setEnabled(down);
    m_buttons[Insert]->setEnabled(canModify);
    // Delete needs a row; Edit also needs the row not to be in editing already.
    m_buttons[Delete]->setEnabled(canModify && !ds->isEmpty());
    m_buttons[Edit]->setEnabled(canModify && !editing && !ds->isEmpty());
    m_buttons[Post]->setEnabled(canModify && editing);
    m_buttons[Cancel]->setEnabled(canModify && editing);
    m_buttons[Refresh]->setEnabled(active);
}

} // namespace brasalis::forms
