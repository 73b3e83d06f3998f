#pragma once
// Where a window opens and what it does with its keys: wholly on the screen, centred; a form taller
// than the screen scrolls and keeps the focused field in view; keys of the whole window.
#include <QKeySequence>
#include <QScrollArea>
#include <functional>

class QAbstractButton;
class QWidget;

namespace brasalis::forms {

// The largest window we open: a 1024x768 screen less the window manager's frame and a task bar.
inline constexpr QSize kLargestWindow{1000, 700};

// Centres window on the available screen, shrinking it first when it is larger.
void centreOnScreen(QWidget& window);
// Gives window the size its contents ask for, within the available screen, and centres it.
void openOnScreen(QWidget& window);
// Centres window (sized to its contents first with resize) the first time it is shown, whoever shows it.
enum class Placement { Centre, SizeAndCentre };
void placeWhenShown(QWidget& window, Placement placement = Placement::Centre);

// Wide enough to show that many characters of its font at a glance (names, addresses, numbers).
void showChars(QWidget* widget, int chars);

// The window's key: acts wherever the focus is in the window, before the focused widget sees it
// (Enter that starts a new row wherever the cursor stands, Escape that drops the changes).
void onWindowKey(QWidget* window, const QKeySequence& key, std::function<void()> action);

// A form that scrolls when the screen is smaller than it, following the focus from field to field.
class ScrollForm : public QScrollArea {
    Q_OBJECT
  public:
    explicit ScrollForm(QWidget* content, QWidget* parent = nullptr);
    QSize sizeHint() const override;
};

// Once per program: Enter on a focused button presses it, as the clerks are used to, and in a field of a
// window that gives Enter no meaning of its own moves on as Tab does; Escape that no
// field of a window takes closes the window, asking first when it has changes not saved; a masked box
// entered by Tab has its content selected, so what is typed replaces it.
void installKeyboardHabits();
// The field does something of its own on Enter (a search box): Enter is left to it.
void answersEnter(QWidget* field);
// Enter on a field moves to the next one, as Tab does; on the last field before button it presses
// button, and on a button it presses that button.
void enterMovesThenPresses(QWidget* window, QAbstractButton* button);
// What Escape does in a window where no field takes it: closes it, asking first about unsaved changes.
void closeAsEscapeDoes(QWidget* window);
// The window asks about its unsaved changes on closing by itself: Escape just closes it.
void asksBeforeClosing(QWidget* window);

} // namespace brasalis::forms
