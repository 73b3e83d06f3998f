#pragma once
// When a field is entered and left. Only a move the user makes inside a window counts: the focus
// going to a message box, a popup or another window and coming back to the same widget is neither
// a leave nor an entry, so a rule that shows a message on entering a field runs once, not forever.
//
//   forms::FocusFlow& flow = forms::FocusFlow::of(window);
//   connect(&flow, &forms::FocusFlow::entered, window, [](QWidget* w, QWidget* from) { ... });
//
// On a move from A to B inside the window: the binding of A writes what was typed (a refused value
// puts the cursor back in A, and nothing else happens), then left(A, B), then, unless a rule moved
// the cursor elsewhere, entered(B, A). Bindings also report their own entered()/left().
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace brasalis::forms {

class FocusFlow : public QObject {
    Q_OBJECT
  public:
    // The flow of the window that holds widget (created on first use, lives as long as the window).
    static FocusFlow& of(QWidget* widget);
    // Starts following the program's focus changes (done by the first binding or flow).
    static void followProgram();

    // The window's own jumps (the cursor put back after a refused value, a rule sending it on): the
    // focus goes to widget without any leave or entry.
    void moveQuietly(QWidget* widget);
    static void focusQuietly(QWidget* widget) { of(widget).moveQuietly(widget); }

    // A region (a group of fields, a grid): onEnter when the focus moves into it from elsewhere in the
    // window, onLeave when it moves out of it to elsewhere in the window.
    void watchRegion(QWidget* region, std::function<void(QWidget* from)> onEnter,
                     std::function<void(QWidget* to)> onLeave);

  signals:
    void left(QWidget* widget, QWidget* to);
    void entered(QWidget* widget, QWidget* from);

  private:
    explicit FocusFlow(QWidget* window);
    void focusChanged(QWidget* old, QWidget* now);

    QWidget* m_window;
    QPointer<QWidget> m_current;
    bool m_quiet = false;
};

// True when widget is region or lies inside it.
bool inside(const QWidget* widget, const QWidget* region);

} // namespace brasalis::forms
