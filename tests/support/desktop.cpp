#include "support/desktop.h"

#include "support/databasehold.h"
#include "support/deadline.h"

#include "backoffice/registration.h"
#include "consultation/windows/registration.h"
#include "data/demo.h"
#include "dispatch/dispatchrules.h"
#include "dispatch/registration.h"
#include "documents/registration.h"
#include "environment/windows/registration.h"
#include "guides/guiderules.h"
#include "guides/registration.h"
#include "invoicing/registration.h"
#include "nfe/registration.h"
#include "receiving/receivingrules.h"
#include "receiving/registration.h"
#include "reference/referencerules.h"
#include "reference/registration.h"
#include "reports/windows/registration.h"
#include "shell/desktop.h"
#include "shell/mainmenu.h"
#include "shell/tfselempresa.h"
#include "shell/windowregistry.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHash>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <gtest/gtest.h>
#include <mutex>
#include <ostream>
#include <thread>

namespace brasalis::test {

namespace {

using Clock = std::chrono::steady_clock;

// Thrown in the script's thread to end the script after a failure was recorded.
struct ScriptAborted {};

// The harness looks at the program each time its event loop goes idle; this timer only wakes the
// loop when nothing else would, so that deadlines are noticed.
constexpr int kHeartbeatMs = 20;
// A box not given the focus by then is answered anyway (a platform that never activates it).
constexpr int kBoxActivationMs = 200;

QString plain(const QString& caption) {
    return QString(caption).remove(QLatin1Char('&'));
}

// A real keyboard sends a character's text with its key; Qt's key codes are the upper-case Latin-1 codes.
Qt::Key keyOf(QChar c) {
    const char16_t code = c.toUpper().unicode();
    return code < 0x100 ? Qt::Key(code) : Qt::Key_unknown;
}

QString textOf(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return {};
    const char ascii = QTest::keyToAscii(key);
    return ascii ? QString(QChar::fromLatin1(ascii)) : QString();
}

bool isBox(const QWidget* w) {
    return w && w->isVisible() &&
           (qobject_cast<const QMessageBox*>(w) || qobject_cast<const QFileDialog*>(w));
}

// A window the window manager may give the focus to (not a popup, tooltip or the like).
bool isActivatable(const QWindow* w) {
    return w && w->isVisible() && (w->type() == Qt::Window || w->type() == Qt::Dialog);
}

// Blocked by the topmost modal window, unless it is that window or one opened from it.
bool isBlocked(QWindow* w) {
    QWindow* modal = QGuiApplication::modalWindow();
    return modal && modal != w && !modal->isAncestorOf(w, QWindow::IncludeTransients);
}

QWidget* visibleWidget(const QString& objectName) {
    QList<QWidget*> windows{QApplication::activeWindow()};
    windows += QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (!window || !window->isVisible()) continue;
        if (window->objectName() == objectName) return window;
        for (QWidget* w : window->findChildren<QWidget*>(objectName))
            if (w->isVisible()) return w;
        for (QToolButton* b : window->findChildren<QToolButton*>())
            if (b->isVisible() && b->defaultAction() && b->defaultAction()->objectName() == objectName)
                return b;
    }
    return nullptr;
}

} // namespace

void PrintTo(const Desktop::Box& box, std::ostream* os) {
    *os << (box.kind == Desktop::Box::File ? "file dialog \"" : "box \"") << box.text.toStdString()
        << "\" -> " << box.answer.toStdString() << (box.expected ? "" : " (not expected)");
}

struct Desktop::State {
    struct Answer {
        Box::Kind kind;
        QString text;
        QString answer;
        QString browse; // a file dialog: the folder opened, and listed, before the answer
    };

    // Shared with the script's thread.
    mutable std::mutex mutex;
    QList<Box> boxes;
    std::deque<Answer> answers;
    std::optional<int> exitCode;
    std::atomic<bool> ended{false};

    // Counted on the main thread, read by the script's thread under the mutex: each time the event
    // loop goes idle, and how many of those in a row found the program quiet.
    std::condition_variable idleChanged;
    qulonglong idleCount = 0;
    int calm = 0;

    // Main thread only.
    bool stopped = false;
    bool forced = false;
    bool windowShown = false; // since the last idle: its activation may still be on its way
    int boxesInARow = 0;
    int maxBoxesInARow = 4;
    std::function<void(QWidget*)> onBox;
    QPointer<QWidget> answering;
    QPointer<QWidget> waitingBox; // shown, not yet active
    QElapsedTimer waitingSince;
    QList<QPointer<QWindow>> focusHistory; // newest first
    qulonglong mouseTime = 0;

    QWidget* visibleBox() const {
        if (QWidget* modal = QApplication::activeModalWidget(); isBox(modal)) return modal;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (isBox(w)) return w;
        return nullptr;
    }

    // Idle as far as the user can tell: no box waiting for an answer, no button still going down
    // (a shortcut clicks it 100 ms later), a window to type in.
    bool quiet() const {
        if (visibleBox()) return false;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
                    if (b->isDown() && b->isVisible()) return false;
        if (QWindow* focus = QGuiApplication::focusWindow(); focus && focus->isVisible()) return true;
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (isActivatable(w)) return false;
        return true;
    }

    void focusChanged(QWindow* w) {
        if (!w) return;
        focusHistory.removeAll(QPointer<QWindow>(w));
        focusHistory.prepend(w);
    }

    // As a window manager does: when the focused window goes, the focus returns to the window that
    // had it before, unless a modal window blocks that one. Asked for at the moment the window hides,
    // the activation reaches the window system before that of a window the same event goes on to
    // open, so the newer window keeps the focus.
    void restoreFocus() {
        if (QWindow* focus = QGuiApplication::focusWindow(); focus && focus->isVisible()) return;
        QList<QWindow*> candidates;
        for (const QPointer<QWindow>& w : focusHistory)
            if (w) candidates << w.data();
        candidates += QGuiApplication::topLevelWindows();
        for (QWindow* w : candidates) {
            if (isActivatable(w) && !isBlocked(w)) {
                w->requestActivate();
                return;
            }
        }
    }

    void windowHidden(QWindow* w) {
        if (stopped || w != QGuiApplication::focusWindow()) return;
        restoreFocus();
    }

    // Each time the event loop is about to wait: what a user would notice now.
    void idle() {
        {
            std::lock_guard lock(mutex);
            ++idleCount;
            calm = quiet() ? calm + 1 : 0;
        }
        idleChanged.notify_all();
        if (stopped) return;
        QWidget* box = visibleBox();
        if (!box) {
            answering = waitingBox = nullptr;
            // A window shown since the last look may have its activation still queued.
            if (!std::exchange(windowShown, false)) restoreFocus();
            return;
        }
        if (box == answering) return;
        if (!box->isActiveWindow()) {
            if (box != waitingBox) {
                waitingBox = box;
                waitingSince.start();
            }
            if (!waitingSince.hasExpired(scaledMs(kBoxActivationMs))) {
                box->windowHandle()->requestActivate();
                return;
            }
        }
        waitingBox = nullptr;
        answering = box;
        handle(box);
    }

    void handle(QWidget* widget) {
        auto* message = qobject_cast<QMessageBox*>(widget);
        Box seen;
        seen.kind = message ? Box::Message : Box::File;
        seen.text = message ? message->text() : widget->windowTitle();
        if (++boxesInARow > maxBoxesInARow) {
            ADD_FAILURE() << "the program showed " << boxesInARow
                          << " boxes in a row with no input between them;"
                          << " the last one: \"" << seen.text.toStdString() << "\"";
            stopped = forced = true;
            QCoreApplication::exit(2);
            return;
        }
        if (onBox) onBox(widget);
        std::optional<Answer> answer;
        {
            std::lock_guard lock(mutex);
            if (!answers.empty()) {
                const Answer& next = answers.front();
                if (next.kind == seen.kind && (seen.kind == Box::File || next.text == seen.text)) {
                    answer = next;
                    answers.pop_front();
                }
            }
            seen.expected = answer.has_value();
            seen.answer = answer ? answer->answer : QStringLiteral("Escape");
            boxes << seen;
        }
        if (!answer) ADD_FAILURE() << "unexpected " << ::testing::PrintToString(seen);
        // The answer is typed from the event queue, so that a box it opens in turn (a file that
        // exists, say) finds this timer free to answer it.
        QPointer<QWidget> target(widget);
        const QString text = seen.answer;
        const bool expected = seen.expected;
        const QString browse = answer ? answer->browse : QString();
        QMetaObject::invokeMethod(
            qApp,
            [target, text, expected, browse] {
                if (!target || !target->isVisible()) return;
                if (!expected)
                    click(target, Qt::Key_Escape);
                else if (auto* message = qobject_cast<QMessageBox*>(target.data()))
                    press(message, text);
                else if (!browse.isEmpty())
                    browseThenType(target, browse, text);
                else
                    typePath(target, text);
            },
            Qt::QueuedConnection);
    }

    static void send(QWidget* window, bool press, Qt::Key key, Qt::KeyboardModifiers modifiers = {},
                     const QString& text = {}) {
        if (window && window->windowHandle())
            qt_handleKeyEvent(window->windowHandle(), press ? QEvent::KeyPress : QEvent::KeyRelease, key,
                              modifiers, text);
    }
    static void click(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QPointer<QWidget> guard(window);
        const QString text = textOf(key, modifiers);
        send(window, true, key, modifiers, text);
        if (guard) send(window, false, key, modifiers, text);
    }

    // Tab to the button, then Space, as a user who does not reach for the mouse.
    static void press(QMessageBox* box, const QString& caption) {
        QAbstractButton* button = nullptr;
        for (QAbstractButton* b : box->buttons())
            if (plain(b->text()) == plain(caption)) button = b;
        if (!button) {
            QStringList captions;
            for (QAbstractButton* b : box->buttons())
                captions << plain(b->text());
            ADD_FAILURE() << "the box \"" << box->text().toStdString() << "\" has no button \""
                          << caption.toStdString() << "\" (it has " << captions.join(", ").toStdString()
                          << ")";
            click(box, Qt::Key_Escape);
            return;
        }
        QPointer<QMessageBox> guard(box);
        for (int i = 0; guard && i <= 2 * box->buttons().size() + 2; ++i) {
            if (box->focusWidget() == button) {
                click(box, Qt::Key_Space);
                return;
            }
            click(box, Qt::Key_Tab);
        }
        if (guard)
            ADD_FAILURE() << "the button \"" << caption.toStdString() << "\" could not be reached by Tab";
    }

    // Types a folder and Enter, as a user going to it; once the dialog has listed it, the answer.
    static void browseThenType(QWidget* dialog, const QString& folder, const QString& path) {
        auto* model = dialog->findChild<QFileSystemModel*>();
        if (!model) {
            ADD_FAILURE() << "the file dialog \"" << dialog->windowTitle().toStdString()
                          << "\" lists no folder";
            click(dialog, Qt::Key_Escape);
            return;
        }
        QPointer<QWidget> guard(dialog);
        auto* deadline = new QTimer(dialog);
        deadline->setSingleShot(true);
        auto listed = std::make_shared<QMetaObject::Connection>();
        *listed = QObject::connect(model, &QFileSystemModel::directoryLoaded, dialog,
                                   [guard, folder, path, listed, deadline](const QString& loaded) {
                                       if (QDir(loaded) != QDir(folder)) return;
                                       QObject::disconnect(*listed);
                                       deadline->stop();
                                       QMetaObject::invokeMethod(
                                           qApp,
                                           [guard, path] {
                                               if (guard) typePath(guard, path);
                                           },
                                           Qt::QueuedConnection);
                                   });
        QObject::connect(deadline, &QTimer::timeout, dialog, [guard, folder, listed] {
            QObject::disconnect(*listed);
            ADD_FAILURE() << "the file dialog did not list " << folder.toStdString();
            if (guard) click(guard, Qt::Key_Escape);
        });
        deadline->start(scaledMs(Desktop::kTimeoutMs));
        typeInto(dialog, folder);
        QWidget* popup = QApplication::activePopupWidget();
        if (popup) click(popup, Qt::Key_Escape); // the completer's list
        if (guard) click(guard, Qt::Key_Return);
    }

    // Replaces the text of the dialog's file name field, key by key.
    static void typeInto(QWidget* dialog, const QString& text) {
        QPointer<QWidget> guard(dialog);
        click(dialog, Qt::Key_A, Qt::ControlModifier);
        for (QChar c : text) {
            if (!guard) return;
            send(dialog, true, keyOf(c), {}, QString(c));
            send(dialog, false, keyOf(c), {}, QString(c));
        }
    }

    static void typePath(QWidget* dialog, const QString& path) {
        if (path.isEmpty()) {
            click(dialog, Qt::Key_Escape);
            return;
        }
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!edit || dialog->focusWidget() != edit) {
            ADD_FAILURE() << "the file dialog \"" << dialog->windowTitle().toStdString()
                          << "\" does not have its file name field focused";
            click(dialog, Qt::Key_Escape);
            return;
        }
        QPointer<QWidget> guard(dialog);
        typeInto(dialog, path);
        // The completer's list, when it shows, takes the first Enter.
        for (int i = 0; i < 2 && guard && guard->isVisible(); ++i) {
            QWidget* popup = QApplication::activePopupWidget();
            click(popup ? popup : dialog, Qt::Key_Return);
        }
    }
};

namespace {

// Sees every window of the program show and hide, as the window manager does.
class WindowWatch : public QObject {
  public:
    explicit WindowWatch(Desktop::State& state) : m_state(state) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            if (auto* window = qobject_cast<QWindow*>(watched)) {
                if (event->type() == QEvent::Show)
                    m_state.windowShown = true;
                else
                    m_state.windowHidden(window);
            }
        return false;
    }

  private:
    Desktop::State& m_state;
};

} // namespace

Desktop::Desktop() : m_demoDir(std::make_unique<QTemporaryDir>()), d(std::make_unique<State>()) {
    m_installDir = m_demoDir->path();
    data::writeDemoInstallation(m_installDir);
}

Desktop::Desktop(const QString& installDir) : m_installDir(installDir), d(std::make_unique<State>()) {}

Desktop::~Desktop() = default;

void Desktop::run(const std::function<void()>& script) {
    // The windows of every subsystem, as main() registers them; the test's own stay as they are,
    // and the others go again afterwards, for the tests that run next in this program.
    const QStringList registered = shell::WindowRegistry::classNames();
    QHash<QString, shell::WindowRegistry::Factory> own;
    for (const QString& name : registered)
        own.insert(name, shell::WindowRegistry::factory(name));
    reference::registerWindows();
    receiving::registerWindows();
    consultation::registerWindows();
    documents::registerWindows();
    guides::registerWindows();
    invoicing::registerWindows();
    dispatch::registerWindows();
    reports::registerReports();
    environment::registerEnvironment();
    nfe::registerWindows();
    backoffice::registerWindows();
    reference::registerRules();
    receiving::registerRules();
    dispatch::registerRules();
    guides::registerRules();
    for (auto it = own.cbegin(); it != own.cend(); ++it)
        shell::WindowRegistry::registerWindow(it.key(), it.value());

    // A quit left in the queue by an earlier run would end this one at once.
    QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
    QList<QPointer<QWidget>> before;
    for (QWidget* w : QApplication::topLevelWidgets())
        before << w;
    d->stopped = d->forced = false;
    d->ended = false;
    {
        std::lock_guard lock(d->mutex);
        d->boxes.clear();
        d->exitCode.reset();
    }
    d->maxBoxesInARow = maxBoxesInARow;
    d->onBox = onBox;
    d->focusHistory.clear();

    // Wakes the event loop now and then, so that deadlines are looked at when nothing else happens.
    QTimer heartbeat;
    heartbeat.start(kHeartbeatMs);
    WindowWatch watch(*d);
    qApp->installEventFilter(&watch);
    const QMetaObject::Connection focus = QObject::connect(qApp, &QGuiApplication::focusWindowChanged,
                                                           [this](QWindow* w) { d->focusChanged(w); });
    const QMetaObject::Connection idle = QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [this] { d->idle(); });

    auto program = std::make_unique<shell::DesktopProgram>(shell::DesktopOptions{m_installDir, &clock});
    d->focusChanged(program->selectionWindow().windowHandle());

    // Set on the main thread, so that nothing the script posted is left for the next run.
    bool scriptDone = false;
    std::thread worker([&] {
        try {
            script();
        } catch (const ScriptAborted&) {
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the script threw: " << e.what();
        }
        QMetaObject::invokeMethod(
            qApp,
            [this, &scriptDone] {
                scriptDone = true;
                if (d->ended) return;
                d->forced = true;
                QCoreApplication::exit(0);
            },
            Qt::QueuedConnection);
    });

    const int code = QApplication::exec();
    expectDatabasesHeld();
    {
        std::lock_guard lock(d->mutex);
        d->exitCode = d->forced ? std::nullopt : std::optional<int>(code);
        d->ended = true;
    }
    d->idleChanged.notify_all();
    while (!scriptDone)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    worker.join();

    heartbeat.stop();
    qApp->removeEventFilter(&watch);
    QObject::disconnect(focus);
    QObject::disconnect(idle);
    program.reset();
    // Windows left by the run (a parentless one outlives the program) must not reach the next test.
    QList<QPointer<QWidget>> left;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!w->parentWidget() && !before.contains(w)) left << w;
    for (const QPointer<QWidget>& w : left)
        delete w.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
    for (const QString& name : shell::WindowRegistry::classNames())
        if (!own.contains(name)) shell::WindowRegistry::unregisterWindow(name);
    for (auto it = own.cbegin(); it != own.cend(); ++it)
        shell::WindowRegistry::registerWindow(it.key(), it.value());

    std::lock_guard lock(d->mutex);
    for (const State::Answer& a : d->answers)
        ADD_FAILURE() << (a.kind == Box::File ? "no file dialog was shown for "
                                              : "the box was never shown: \"")
                      << a.text.toStdString() << (a.kind == Box::File ? "" : "\"");
    d->answers.clear();
}

void Desktop::abort(const QString& why) {
    ADD_FAILURE() << why.toStdString();
    throw ScriptAborted{};
}

void Desktop::callOnGui(const std::function<void()>& f) {
    if (QThread::currentThread() == qApp->thread()) {
        f();
        return;
    }
    struct Call {
        std::mutex mutex;
        std::condition_variable done;
        bool started = false, finished = false, abandoned = false;
    };
    auto call = std::make_shared<Call>();
    QMetaObject::invokeMethod(
        qApp,
        [call, &f] {
            {
                std::lock_guard lock(call->mutex);
                if (call->abandoned) return;
                call->started = true;
            }
            f();
            std::lock_guard lock(call->mutex);
            call->finished = true;
            call->done.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(call->mutex);
    if (call->done.wait_for(lock, std::chrono::milliseconds(scaledMs(kTimeoutMs)),
                            [&] { return call->finished; }))
        return;
    call->abandoned = true;
    const bool started = call->started;
    lock.unlock();
    abort(started ? QStringLiteral("a call on the main thread did not return (did it open a window?)")
                  : QStringLiteral("the main thread did not answer: the program is busy"));
}

void Desktop::post(std::function<void()> f) {
    QMetaObject::invokeMethod(qApp, std::move(f), Qt::QueuedConnection);
}

void Desktop::settle() {
    const auto deadline = Clock::now() + std::chrono::milliseconds(scaledMs(kTimeoutMs));
    // Counted from here, on the main thread, after everything posted before.
    gui([this] {
        std::lock_guard lock(d->mutex);
        d->calm = 0;
    });
    {
        std::unique_lock lock(d->mutex);
        // Twice in a row, so that what the last event queued (a zero timer, a focus change) has run too.
        if (d->idleChanged.wait_until(lock, deadline, [this] { return d->ended || d->calm >= 2; })) return;
    }
    const QString state = gui([this] {
        QWidget* box = d->visibleBox();
        return box ? QStringLiteral("a box is up: ") + box->windowTitle()
                   : QStringLiteral("focus window: ") + (QGuiApplication::focusWindow()
                                                             ? QGuiApplication::focusWindow()->objectName()
                                                             : QStringLiteral("none"));
    });
    abort(QStringLiteral("the program did not become idle (%1)").arg(state));
}

void Desktop::keyEvent(bool press, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
    post([this, press, key, modifiers, text] {
        d->boxesInARow = 0;
        QWindow* window = QGuiApplication::focusWindow();
        if (!window) {
            // A key let go after its press closed the last window reaches nobody, as on a desktop.
            if (press)
                ADD_FAILURE() << "no window has the focus for the key "
                              << QKeySequence(key).toString().toStdString();
            return;
        }
        qt_handleKeyEvent(window, press ? QEvent::KeyPress : QEvent::KeyRelease, key, modifiers, text);
    });
}

void Desktop::expectRunning() {
    if (programEnded()) abort(QStringLiteral("the program has ended"));
}

void Desktop::key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    expectRunning();
    // Modifier keys go down before the key and up after it, each an event of its own carrying the
    // modifiers held before it, as X reports them.
    static const std::pair<Qt::KeyboardModifier, Qt::Key> kModifiers[] = {
        {Qt::ShiftModifier, Qt::Key_Shift},
        {Qt::ControlModifier, Qt::Key_Control},
        {Qt::AltModifier, Qt::Key_Alt},
        {Qt::MetaModifier, Qt::Key_Meta}};
    Qt::KeyboardModifiers held;
    for (const auto& [modifier, modifierKey] : kModifiers) {
        if (!(modifiers & modifier)) continue;
        keyEvent(true, modifierKey, held, {});
        held |= modifier;
    }
    const QString text = textOf(key, modifiers);
    keyEvent(true, key, held, text);
    keyEvent(false, key, held, text);
    for (auto it = std::rbegin(kModifiers); it != std::rend(kModifiers); ++it) {
        if (!(held & it->first)) continue;
        keyEvent(false, it->second, held, {});
        held &= ~it->first;
    }
    settle();
}

QStringList Desktop::openEveryMenuWindow(
    const std::function<void(const QString& className, const QString& window)>& visit) {
    QStringList opened;
    for (const shell::MenuEntry& entry : shell::mainMenuEntries()) {
        if (entry.action != shell::MenuAction::OpenWindow) continue;
        if (!shell::WindowRegistry::factory(entry.className)) continue;
        SCOPED_TRACE(entry.className.toStdString());
        menu(entry.className);
        if (!waitFor([&] { return focusWindowName() != QLatin1String("TFMain"); })) {
            ADD_FAILURE() << "the window did not take the focus";
            break;
        }
        const QString window = focusWindowName();
        opened << entry.className;
        visit(entry.className, window);
        if (!waitForWindow(QStringLiteral("TFMain"))) {
            ADD_FAILURE() << window.toStdString() << " stayed open";
            break;
        }
    }
    return opened;
}

void Desktop::retype(const QString& text) {
    key(Qt::Key_A, Qt::ControlModifier);
    type(text);
}

void Desktop::tabTo(const QString& objectName, bool back) {
    for (int i = 0; i < 80 && focusWidgetName() != objectName; ++i)
        key(back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
    ASSERT_EQ(focusWidgetName(), objectName);
}

void Desktop::type(const QString& text) {
    for (QChar c : text) {
        expectRunning();
        keyEvent(true, keyOf(c), {}, QString(c));
        keyEvent(false, keyOf(c), {}, QString(c));
        settle();
    }
}

void Desktop::click(const QString& objectName) {
    expectRunning();
    struct Target {
        QPointer<QWindow> window;
        QPoint at;
    };
    const Target target = gui([&] {
        QWidget* w = visibleWidget(objectName);
        if (!w || !w->window()->windowHandle()) return Target{};
        return Target{w->window()->windowHandle(), w->mapTo(w->window(), w->rect().center())};
    });
    if (!target.window) abort(QStringLiteral("no visible widget is named %1").arg(objectName));
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        post([this, target, type] {
            d->boxesInARow = 0;
            if (!target.window) return;
            d->mouseTime += 1000; // far apart: never a double click
            const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            qt_handleMouseEvent(target.window, target.at, target.window->mapToGlobal(target.at), buttons,
                                Qt::LeftButton, type, Qt::NoModifier, int(d->mouseTime));
        });
    }
    settle();
}

void Desktop::menu(const QString& actionName) {
    struct Path {
        int menu = -1;  // among the menu bar's entries
        int entry = -1; // among the menu's selectable entries; -1 for an entry of the menu bar
        QString error;
    };
    const Path path = gui([&] {
        Path p;
        auto* main = qobject_cast<QMainWindow*>(QApplication::activeWindow());
        if (!main) {
            p.error = QStringLiteral("the main window does not have the focus");
            return p;
        }
        const QList<QAction*> bar = main->menuBar()->actions();
        for (int i = 0; i < bar.size() && p.menu < 0; ++i) {
            if (bar[i]->objectName() == actionName) {
                p.menu = i;
                break;
            }
            QMenu* menu = bar[i]->menu();
            if (!menu) continue;
            int selectable = 0;
            for (QAction* a : menu->actions()) {
                if (a->objectName() == actionName && a->isVisible() && a->isEnabled()) {
                    p.menu = i;
                    p.entry = selectable;
                    break;
                }
                if (!a->isSeparator() && a->isVisible() && a->isEnabled()) ++selectable;
            }
        }
        if (p.menu < 0) p.error = QStringLiteral("the main menu has no entry %1").arg(actionName);
        return p;
    });
    if (!path.error.isEmpty()) abort(path.error);
    expectRunning();

    // Alt alone puts the menu bar under the keyboard, on its first entry.
    keyEvent(true, Qt::Key_Alt, Qt::NoModifier, {});
    keyEvent(false, Qt::Key_Alt, Qt::AltModifier, {});
    settle();
    for (int i = 0; i < path.menu; ++i)
        key(Qt::Key_Right);
    key(Qt::Key_Return); // opens the menu on its first entry, or runs an entry of the bar
    if (path.entry < 0) return;
    for (int i = 0; i < path.entry; ++i)
        key(Qt::Key_Down);
    key(Qt::Key_Return);
}

void Desktop::act(std::function<void()> f) {
    expectRunning();
    post([this, f = std::move(f)] {
        d->boxesInARow = 0;
        f();
    });
    settle();
}

void Desktop::closeBox(const QString& windowName) {
    const QPointer<QWindow> window = gui([&] {
        QWidget* w = visibleWidget(windowName);
        return QPointer<QWindow>(w && w->isWindow() ? w->windowHandle() : nullptr);
    });
    if (!window) abort(QStringLiteral("no window is named %1").arg(windowName));
    // QWindow::close() goes through the platform's close event, where modality applies.
    act([window] {
        if (window) window->close();
    });
}

void Desktop::activate(const QString& windowName) {
    const QString error = gui([&] {
        QWidget* window = visibleWidget(windowName);
        if (!window || !window->isWindow()) return QStringLiteral("no window is named %1").arg(windowName);
        if (isBlocked(window->windowHandle()))
            return QStringLiteral("the window %1 is blocked").arg(windowName);
        window->windowHandle()->requestActivate();
        return QString();
    });
    if (!error.isEmpty()) abort(error);
    if (!waitForWindow(windowName))
        abort(QStringLiteral("the window %1 did not take the focus").arg(windowName));
}

void Desktop::enterCompany(int row) {
    if (!waitForWindow(QStringLiteral("TFSelEmpresa")))
        abort(QStringLiteral("the company selection is not shown"));
    key(Qt::Key_Home);
    for (int i = 0; i < row; ++i)
        key(Qt::Key_Down);
    key(Qt::Key_Space); // the first company is current when the list opens, but not chosen
    key(Qt::Key_Return);
    if (!waitForWindow(QStringLiteral("TFMain"))) abort(QStringLiteral("the main window did not open"));
}

void Desktop::expectBox(const QString& text, const QString& button) {
    std::lock_guard lock(d->mutex);
    d->answers.push_back({Box::Message, text, button});
}

void Desktop::expectFileDialog(const QString& path, const QString& browseFirst) {
    std::lock_guard lock(d->mutex);
    d->answers.push_back({Box::File, path, path, browseFirst});
}

bool Desktop::waitFor(const std::function<bool()>& condition, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(scaledMs(timeoutMs));
    while (!gui(condition)) {
        if (Clock::now() > deadline) return false;
        // Looked at again once the program has handled what it had to do.
        std::unique_lock lock(d->mutex);
        const qulonglong seen = d->idleCount;
        d->idleChanged.wait_until(lock,
                                  std::min(deadline, Clock::now() + std::chrono::milliseconds(kHeartbeatMs)),
                                  [&] { return d->idleCount != seen; });
    }
    return true;
}

bool Desktop::waitForWindow(const QString& objectName, int timeoutMs) {
    const bool shown = waitFor(
        [&] {
            QWidget* active = QApplication::activeWindow();
            return active && active->objectName() == objectName && !d->visibleBox();
        },
        timeoutMs);
    if (shown) settle();
    return shown;
}

bool Desktop::waitForExit(int timeoutMs) {
    std::unique_lock lock(d->mutex);
    if (!d->idleChanged.wait_for(lock, std::chrono::milliseconds(scaledMs(timeoutMs)),
                                 [this] { return d->ended.load(); }))
        return false;
    return d->exitCode.has_value();
}

QString Desktop::focusWindowName() {
    return gui([] {
        QWidget* active = QApplication::activeWindow();
        return active ? active->objectName() : QString();
    });
}

QString Desktop::focusWidgetName() {
    return gui([] {
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus->objectName() : QString();
    });
}

QList<Desktop::Box> Desktop::boxes() const {
    std::lock_guard lock(d->mutex);
    return d->boxes;
}

QStringList Desktop::boxTexts() const {
    QStringList texts;
    for (const Box& b : boxes())
        texts << b.text;
    return texts;
}

bool Desktop::programEnded() const {
    return d->ended;
}

std::optional<int> Desktop::exitCode() const {
    std::lock_guard lock(d->mutex);
    return d->exitCode;
}

} // namespace brasalis::test
