#pragma once
// Windows opened from the main menu are found here by class name, so each subsystem plugs its
// windows in without the main window knowing them. An entry without a registered window opens a
// placeholder.
#include "shell/appcontext.h"

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace brasalis::shell {

class WindowRegistry {
  public:
    // Creates the window anew for each menu choice; parent is the main window.
    using Factory = std::function<QWidget*(AppContext& context, QWidget* parent)>;

    static void registerWindow(const QString& className, Factory factory);
    static void unregisterWindow(const QString& className);
    static Factory factory(const QString& className); // empty when nothing is registered
    static QStringList classNames();                  // sorted
};

// Registers Window, built from the context and the main window; OnClose::Delete frees it when it closes.
enum class OnClose { Keep, Delete };
template <class Window> void registerWindowClass(const QString& className, OnClose onClose) {
    WindowRegistry::registerWindow(className, [onClose](AppContext& context, QWidget* parent) -> QWidget* {
        auto* window = new Window(context, parent);
        if (onClose == OnClose::Delete) window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
}

// Shows a window modally and returns once it is closed (or destroyed). A QDialog runs its own exec().
void execModal(QWidget& window);
// Runs a local event loop while the shown window stays open; returns at once when it is already closed.
void waitUntilClosed(QWidget& window);

} // namespace brasalis::shell
