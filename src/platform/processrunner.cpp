#include "platform/processrunner.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QProcess>

namespace brasalis::platform {

namespace {

// While an external program runs the windows keep painting, but what the user types or clicks is
// dropped: a click on the button that started the program must not start it again, nor change the
// row the program is working on. A busy cursor says why nothing answers.
class InputExclusion : public QObject {
  public:
    InputExclusion() {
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
    bool eventFilter(QObject*, QEvent* event) override {
        if (!isUserInput(*event)) return false;
        event->ignore();
        return true;
    }

  private:
    bool m_cursor = false;
};

} // namespace

int QtProcessRunner::run(const QString& program, const QStringList& args, const QString& workingDir) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    if (!workingDir.isEmpty()) process.setWorkingDirectory(workingDir);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted()) return -1;
    InputExclusion exclusion;
    // Polled every 50 ms so windows keep repainting meanwhile.
    while (process.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (process.waitForFinished(50)) break;
    }
    if (process.exitStatus() != QProcess::NormalExit) return -1;
    return process.exitCode();
}

} // namespace brasalis::platform
