#pragma once
#include <QString>
#include <QStringList>

namespace brasalis::platform {

// Starts an external program and waits for it while the user interface stays responsive.
class ProcessRunner {
  public:
    virtual ~ProcessRunner() = default;
    // Arguments are passed as a list, never through a shell. Returns the exit code,
    // or -1 when the program could not be started or crashed.
    virtual int run(const QString& program, const QStringList& args, const QString& workingDir) = 0;
};

class QtProcessRunner : public ProcessRunner {
  public:
    int run(const QString& program, const QStringList& args, const QString& workingDir) override;
};

} // namespace brasalis::platform
