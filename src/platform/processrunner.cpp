#include "platform/processrunner.h"

#include <QCoreApplication>
#include <QProcess>

namespace brasalis::platform {

int QtProcessRunner::run(const QString& program, const QStringList& args, const QString& workingDir) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    if (!workingDir.isEmpty()) process.setWorkingDirectory(workingDir);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted()) return -1;
    // Polled every 50 ms so windows keep repainting and taking input meanwhile.
    while (process.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (process.waitForFinished(50)) break;
    }
    if (process.exitStatus() != QProcess::NormalExit) return -1;
    return process.exitCode();
}

} // namespace brasalis::platform
