/*
 * Holds the class-name-to-factory map behind WindowRegistry and shows windows modally. execModal
 * runs a QDialog's own exec(). Any other window is made application-modal, shown and passed to
 * waitUntilClosed, whose local event loop ends when the window is hidden by a close or is
 * destroyed.
 */
#include "shell/windowregistry.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace brasalis::shell {

namespace {

// The map is a function-local static, so it is built on first use whatever the order in which
// static registrations run.
QHash<QString, WindowRegistry::Factory>& factories() {
    static QHash<QString, WindowRegistry::Factory> map;
    return map;
}

// Ends the local loop when the window is hidden by closing; a minimised window stays in it.
class CloseWatcher : public QObject {
  public:
    explicit CloseWatcher(QEventLoop& loop) : m_loop(loop) {}
    bool eventFilter(QObject*, QEvent* event) override {
        // A spontaneous Hide, such as minimising, leaves the loop running. Returning false lets
        // the window still handle every event.
        if (event->type() == QEvent::Hide && !event->spontaneous()) m_loop.quit();
        return false;
    }

  private:
    QEventLoop& m_loop;
};

} // namespace

void WindowRegistry::registerWindow(const QString& className, Factory factory) {
    // insert replaces any factory already registered under the same name.
    factories().insert(className, std::move(factory));
}

void WindowRegistry::unregisterWindow(const QString& className) {
    factories().remove(className);
}

WindowRegistry::Factory WindowRegistry::factory(const QString& className) {
    // value() gives a default-constructed, empty function for an unknown name.
    return factories().value(className);
}

QStringList WindowRegistry::classNames() {
    QStringList names = factories().keys();
    names.sort();
    return names;
}

void execModal(QWidget& window) {
    if (auto* dialog = qobject_cast<QDialog*>(&window)) {
        dialog->exec();
        return;
    }
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
    waitUntilClosed(window);
}

void waitUntilClosed(QWidget& window) {
    if (!window.isVisible()) return;
    // The window may be deleted during the loop, for instance by WA_DeleteOnClose; the guard then
    // becomes null, and no filter is removed from a freed object.
    QPointer<QWidget> guard(&window);
    QEventLoop loop;
    CloseWatcher watcher(loop);
    window.installEventFilter(&watcher);
    // Destruction also ends the loop, even when no Hide event arrived first.
    QObject::connect(&window, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::DialogExec);
    if (guard) guard->removeEventFilter(&watcher);
}

} // namespace brasalis::shell
