#include "platform/processrunner.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>
#include <csignal>
#include <memory>
#include <sys/types.h>
#include <unistd.h>

namespace brasalis::platform {

namespace {

// While an external program runs the windows keep painting, but what the user types or clicks is
// dropped: a click on the button that started the program must not start it again, nor change the
// row the program is working on. A busy cursor says why nothing answers. Only the wait box, when there
// is one, still takes input: its "Cancelar" is the way out of a program that never ends.
class InputExclusion : public QObject {
  public:
    explicit InputExclusion(QWidget* allowed = nullptr) : m_allowed(allowed) {
        QCoreApplication::instance()->installEventFilter(this);
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
            m_cursor = true;
        }
    }
    ~InputExclusion() override {
        if (m_cursor) QGuiApplication::restoreOverrideCursor();
    }

    static bool isUserInput(const QEvent& event) {
        switch (event.type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::ContextMenu:
            return true;
        case QEvent::Close:
            // The title bar's close box; a window the program closes itself still closes.
            return event.spontaneous();
        default:
            return false;
        }
    }

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (!isUserInput(*event) || isAllowed(receiver)) return false;
        event->ignore();
        return true;
    }

  private:
    bool isAllowed(QObject* receiver) const {
        if (!m_allowed) return false;
        if (auto* window = qobject_cast<QWindow*>(receiver)) return window == m_allowed->windowHandle();
        auto* widget = qobject_cast<QWidget*>(receiver);
        return widget && (widget == m_allowed || m_allowed->isAncestorOf(widget));
    }

    QPointer<QWidget> m_allowed;
    bool m_cursor = false;
};

// The box shown while a watched program runs; closing it is cancelling.
std::unique_ptr<QDialog> waitBox(const WaitOptions& options, bool& cancelled) {
    auto box = std::make_unique<QDialog>(QApplication::activeWindow(), Qt::Dialog);
    box->setObjectName(QStringLiteral("EsperaPrograma"));
    box->setWindowTitle(options.title);
    box->setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(box.get());
    auto* text = new QLabel(options.text, box.get());
    text->setObjectName(QStringLiteral("Texto"));
    layout->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(kCancelWait, box.get());
    cancel->setObjectName(QStringLiteral("Cancelar"));
    cancel->setDefault(true);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, box.get(), &QDialog::reject);
    QObject::connect(box.get(), &QDialog::rejected, box.get(), [&cancelled] { cancelled = true; });
    return box;
}

// One argument list, never a shell; the program's output goes where ours goes. The program leads a
// process group of its own, so that stopping it stops whatever it started too.
bool start(QProcess& process, const QString& program, const QStringList& args, const QString& workingDir) {
    process.setProgram(program);
    process.setArguments(args);
    if (!workingDir.isEmpty()) process.setWorkingDirectory(workingDir);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start();
    return process.waitForStarted();
}

// A program given up is stopped with everything it started: a child left running (the emitter behind
// a script) could still write its answer for an emission already told as not issued.
void stop(QProcess& process) {
    if (const qint64 pid = process.processId(); pid > 0) ::kill(-pid_t(pid), SIGKILL);
    process.kill();
    process.waitForFinished(-1);
}

} // namespace

ProcessOutcome ProcessRunner::runWatched(const QString& program, const QStringList& args,
                                         const QString& workingDir, const WaitOptions&) {
    const int code = run(program, args, workingDir);
    if (code < 0) return {ProcessOutcome::End::NotStarted, code};
    return {ProcessOutcome::End::Exited, code};
}

int QtProcessRunner::run(const QString& program, const QStringList& args, const QString& workingDir) {
    QProcess process;
    if (!start(process, program, args, workingDir)) return -1;
    InputExclusion exclusion;
    // Polled every 50 ms so windows keep repainting meanwhile.
    while (process.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (process.waitForFinished(50)) break;
    }
    if (process.exitStatus() != QProcess::NormalExit) return -1;
    return process.exitCode();
}

ProcessOutcome QtProcessRunner::runWatched(const QString& program, const QStringList& args,
                                           const QString& workingDir, const WaitOptions& options) {
    using End = ProcessOutcome::End;
    QProcess process;
    if (!start(process, program, args, workingDir)) return {End::NotStarted, -1};

    bool cancelled = false;
    std::unique_ptr<QDialog> box;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        box = waitBox(options, cancelled);
        box->show();
    }
    InputExclusion exclusion(box.get());
    const QDeadlineTimer deadline = options.timeoutSeconds > 0
                                        ? QDeadlineTimer(qint64(options.timeoutSeconds) * 1000)
                                        : QDeadlineTimer(QDeadlineTimer::Forever);
    while (process.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (process.waitForFinished(50)) break;
        if (cancelled || deadline.hasExpired()) {
            stop(process);
            return {cancelled ? End::Cancelled : End::TimedOut, -1};
        }
    }
    if (process.exitStatus() != QProcess::NormalExit) return {End::Crashed, -1};
    return {End::Exited, process.exitCode()};
}

} // namespace brasalis::platform
