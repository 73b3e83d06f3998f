#include "forms/window.h"

#include "forms/binding.h"
#include "forms/focusflow.h"
#include "forms/grid.h"
#include "forms/guard.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <utility>

namespace brasalis::forms {

namespace {

const QScreen* screenOf(const QWidget& window) {
    return window.screen() ? window.screen() : QGuiApplication::primaryScreen();
}

// The size the window itself may take on its screen: the frame of the window manager around it is not
// part of its size.
QSize roomFor(const QWidget& window, const QScreen& screen) {
    return screen.availableGeometry().size() - (window.frameGeometry().size() - window.geometry().size());
}

} // namespace

void centreOnScreen(QWidget& window) {
    const QScreen* screen = screenOf(window);
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    const QSize room = roomFor(window, *screen);
    if (window.width() > room.width() || window.height() > room.height())
        window.resize(window.size().boundedTo(room));
    QRect frame = window.frameGeometry();
    frame.moveCenter(available.center());
    frame.moveTopLeft(QPoint(qMax(frame.left(), available.left()), qMax(frame.top(), available.top())));
    window.move(frame.topLeft());
}

void openOnScreen(QWidget& window) {
    if (const QScreen* screen = screenOf(window))
        window.resize(
            window.sizeHint().expandedTo(window.minimumSizeHint()).boundedTo(roomFor(window, *screen)));
    centreOnScreen(window);
}

namespace {

// Places its window on the first show, then goes.
class FirstShow : public QObject {
  public:
    FirstShow(QWidget& window, Placement placement) : QObject(&window), m_placement(placement) {
        window.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        auto* window = static_cast<QWidget*>(watched);
        if (m_placement == Placement::SizeAndCentre)
            openOnScreen(*window);
        else
            centreOnScreen(*window);
        deleteLater();
        window->removeEventFilter(this);
        return false;
    }

  private:
    Placement m_placement;
};

} // namespace

void placeWhenShown(QWidget& window, Placement placement) {
    new FirstShow(window, placement);
}

namespace {

constexpr const char* kAsksBeforeClosing = "brasalisAsksBeforeClosing";
constexpr const char* kAnswersEnter = "brasalisAnswersEnter";

struct WindowKey {
    QPointer<QWidget> window;
    QKeyCombination key;
    std::function<void()> action;
};

// The kit's one filter over the program's key presses: the window keys and Enter on buttons.
class KeyFilter : public QObject {
  public:
    static KeyFilter& instance() {
        static KeyFilter* filter = [] {
            auto* f = new KeyFilter;
            qApp->installEventFilter(f);
            return f;
        }();
        return *filter;
    }
    QList<WindowKey> keys;
    bool enterPressesButtons = false;
    bool escapeCloses = false;
    bool selectMaskedOnTab = false;
    QPointer<QLineEdit> enteredByTab;

    // Qt puts the cursor of a masked box on its first blank, after the last digit of a full date,
    // where typing is dropped; once the box has taken the focus, its content is selected instead.
    void focusChanged(QWidget* now) {
        QPointer<QLineEdit> edit = std::exchange(enteredByTab, nullptr);
        if (edit && edit == now && edit->hasFocus() && !edit->inputMask().isEmpty() && !edit->isReadOnly())
            edit->selectAll();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && selectMaskedOnTab) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // The style hears of the focus too: only the box itself counts.
            auto* edit = qobject_cast<QLineEdit*>(watched);
            if (edit)
                enteredByTab =
                    reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ? edit : nullptr;
            return false;
        }
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        const QKeyCombination pressed = key->keyCombination();
        const QKeyCombination plain(pressed.keyboardModifiers() & ~Qt::KeypadModifier, pressed.key());
        // Only the widget that has the focus: the event goes on to its parents afterwards.
        if (widget == QApplication::focusWidget() && focusedKey(widget, plain)) return true;
        // An Escape no widget of the window took reaches the window itself.
        if (escapeCloses && widget->isWindow() && plain == QKeyCombination(Qt::Key_Escape))
            return closeOnEscape(widget);
        return false;
    }

  private:
    bool focusedKey(QWidget* widget, QKeyCombination plain) {
        QWidget* window = widget->window();
        keys.removeIf([](const WindowKey& k) { return !k.window; });
        for (const WindowKey& k : std::as_const(keys)) {
            if (k.window == window &&
                (k.key == plain || (k.key.key() == Qt::Key_Return &&
                                    plain == QKeyCombination(k.key.keyboardModifiers(), Qt::Key_Enter)))) {
                const auto action = k.action;
                action();
                return true;
            }
        }
        if (enterPressesButtons && (plain.key() == Qt::Key_Return || plain.key() == Qt::Key_Enter) &&
            plain.keyboardModifiers() == Qt::NoModifier) {
            // Dialogs press their own default buttons.
            auto* button = qobject_cast<QAbstractButton*>(widget);
            if (button && button->isEnabled() && !qobject_cast<QDialog*>(window)) {
                button->click();
                return true;
            }
            if (movesOnEnter(widget)) {
                // As Tab: the field is written on leaving it, and a refused value keeps the cursor.
                QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                QCoreApplication::sendEvent(widget, &tab);
                return true;
            }
        }
        return false;
    }

    // A field of a window that gives Enter no meaning of its own. Dialogs keep Enter for their
    // default button.
    static bool movesOnEnter(QWidget* widget) {
        if (qobject_cast<QDialog*>(widget->window())) return false;
        if (qobject_cast<QComboBox*>(widget->parentWidget())) widget = widget->parentWidget();
        if (widget->property(kAnswersEnter).toBool()) return false;
        return qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
               qobject_cast<QAbstractSpinBox*>(widget);
    }

  public:
    // The window closes; what it has not saved is dropped only when the user says so. Windows
    // that ask on closing themselves, and dialogs with nothing to lose, keep their own way.
    static bool closeOnEscape(QWidget* window) {
        // The main window and the company list are left by their menu, not by a key.
        if (!window->parentWidget() || window->windowType() == Qt::Popup) return false;
        const bool asksItself = window->property(kAsksBeforeClosing).toBool();
        const Unsaved unsaved = asksItself ? Unsaved{} : unsavedIn(window);
        if (unsaved.datasets.isEmpty()) {
            if (qobject_cast<QDialog*>(window)) return false;
            window->close();
            return true;
        }
        if (!unsaved.dialogs->question(QStringLiteral("As alterações não foram gravadas. Abandona?")))
            return true;
        for (data::Dataset* dataset : unsaved.datasets)
            guard(*unsaved.dialogs, [dataset] {
                if (dataset->isEditing()) dataset->cancel();
            });
        window->close();
        return true;
    }

    struct Unsaved {
        QList<data::Dataset*> datasets;
        platform::Dialogs* dialogs = nullptr;
    };

    // The rows being edited with changes: written by the user in a field, or typed in a grid.
    static Unsaved unsavedIn(QWidget* window) {
        Unsaved unsaved;
        const auto add = [&](data::Dataset* dataset, platform::Dialogs& dialogs, bool written) {
            if (!dataset || !written || unsaved.datasets.contains(dataset)) return;
            unsaved.datasets << dataset;
            if (!unsaved.dialogs) unsaved.dialogs = &dialogs;
        };
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (w->window() != window) continue;
            if (auto* grid = qobject_cast<DbGrid*>(w)) {
                const data::Dataset& ds = grid->dataset();
                add(&grid->dataset(), grid->dialogs(), ds.isOpen() && ds.isEditing() && ds.isModified());
            }
            Binding* binding = Binding::of(w);
            if (binding && binding->widget() == w && binding->dataset())
                add(binding->dataset(), binding->dialogs(), userWrote(*binding->dataset()));
        }
        return unsaved;
    }
};

} // namespace

void onWindowKey(QWidget* window, const QKeySequence& key, std::function<void()> action) {
    KeyFilter::instance().keys << WindowKey{window->window(), key[0], std::move(action)};
}

void answersEnter(QWidget* field) {
    field->setProperty(kAnswersEnter, true);
}

void installKeyboardHabits() {
    KeyFilter::instance().enterPressesButtons = true;
    KeyFilter::instance().escapeCloses = true;
    if (KeyFilter::instance().selectMaskedOnTab) return;
    KeyFilter::instance().selectMaskedOnTab = true;
    // After the windows' own rules on entering a field, which may show its value anew.
    FocusFlow::followProgram();
    QObject::connect(qApp, &QApplication::focusChanged, &KeyFilter::instance(),
                     [](QWidget*, QWidget* now) { KeyFilter::instance().focusChanged(now); });
}

void enterMovesThenPresses(QWidget* window, QAbstractButton* button) {
    const QPointer<QAbstractButton> guarded(button);
    onWindowKey(window, QKeySequence(Qt::Key_Return), [window, guarded] {
        QWidget* focused = QApplication::focusWidget();
        // A radio or check box is a field like the others; a push button is pressed.
        if (auto* pressed = qobject_cast<QAbstractButton*>(focused); pressed && !pressed->isCheckable()) {
            if (pressed->isEnabled()) pressed->click();
            return;
        }
        if (!focused) return;
        QWidget* next = focused->nextInFocusChain();
        while (next != focused && !(next->window() == window && (next->focusPolicy() & Qt::TabFocus) &&
                                    next->isEnabled() && next->isVisible() && !next->focusProxy()))
            next = next->nextInFocusChain();
        if (next == guarded && guarded->isEnabled())
            guarded->click();
        else if (next != focused)
            next->setFocus(Qt::TabFocusReason);
    });
}

void closeAsEscapeDoes(QWidget* window) {
    QWidget* w = window->window();
    // A dialog with nothing unsaved is left to its own way of closing.
    if (!KeyFilter::closeOnEscape(w) && qobject_cast<QDialog*>(w)) w->close();
}

void asksBeforeClosing(QWidget* window) {
    window->window()->setProperty(kAsksBeforeClosing, true);
}

ScrollForm::ScrollForm(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setWidget(content);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && widget() && widget()->isAncestorOf(now)) ensureWidgetVisible(now, 16, 16);
    });
}

// As large as the form, within the screen.
QSize ScrollForm::sizeHint() const {
    QSize hint = widget() ? widget()->sizeHint() : QScrollArea::sizeHint();
    hint += QSize(verticalScrollBar()->sizeHint().width(), 0);
    if (const QScreen* s = screen()) hint = hint.boundedTo(s->availableGeometry().size() - QSize(40, 120));
    return hint;
}

void showChars(QWidget* widget, int chars) {
    widget->setMinimumWidth(widget->fontMetrics().averageCharWidth() * chars + 12);
}

} // namespace brasalis::forms
