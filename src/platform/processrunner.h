#pragma once
#include <QString>
#include <QStringList>

namespace brasalis::platform {

// How a watched run ended.
struct ProcessOutcome {
    enum class End { Exited, NotStarted, Crashed, TimedOut, Cancelled };
    End end = End::Exited;
    int exitCode = 0; // when it exited
};

// What a watched run shows while it waits, and how long it waits at most.
struct WaitOptions {
    QString title;          // caption of the wait box
    QString text;           // what is awaited
    int timeoutSeconds = 0; // 0: no limit
};

inline const QString kCancelWait = QStringLiteral("Cancelar");

// Starts an external program and waits for it while the user interface stays responsive.
class ProcessRunner {
  public:
    virtual ~ProcessRunner() = default;
    // Arguments are passed as a list, never through a shell. Returns the exit code,
    // or -1 when the program could not be started or crashed.
    virtual int run(const QString& program, const QStringList& args, const QString& workingDir) = 0;
    // The same, with a box that says what is awaited and offers "Cancelar"; the program is stopped when
    // the user cancels or the timeout passes. Without a box of its own, it tells only start and exit.
    virtual ProcessOutcome runWatched(const QString& program, const QStringList& args,
                                      const QString& workingDir, const WaitOptions& options);
};

class QtProcessRunner : public ProcessRunner {
  public:
    int run(const QString& program, const QStringList& args, const QString& workingDir) override;
    ProcessOutcome runWatched(const QString& program, const QStringList& args, const QString& workingDir,
                              const WaitOptions& options) override;
};

} // namespace brasalis::platform
