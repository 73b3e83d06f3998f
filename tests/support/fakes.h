#pragma once
// Scripted doubles of the platform seams: they record what the system says, prints and runs.
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/processrunner.h"
#include "platform/textprinter.h"
#include "support/printers.h"

#include <QDateTime>
#include <QList>
#include <QQueue>
#include <QStringList>
#include <functional>
#include <iosfwd>

namespace brasalis::test {

enum class MessageKind { Information, Warning, Error, Question };

struct Message {
    MessageKind kind;
    QString text;
    bool operator==(const Message&) const = default;
};
void PrintTo(const Message& message, std::ostream* os);

class FakeDialogs : public platform::Dialogs {
  public:
    QList<Message> messages;     // every message and question, in order
    QQueue<bool> answers;        // answers to the next questions
    bool defaultAnswer = true;   // once the queue is empty
    QQueue<QString> fileChoices; // names returned by the file dialogs; empty means cancelled
    // Filters chosen in the save dialogs that report one; once empty, the first filter offered.
    QQueue<QString> filterChoices;
    QStringList fileCaptions; // captions of the file dialogs opened
    // Runs after each message is recorded, e.g. to act on a window while a flow is under way.
    std::function<void(const Message&)> onMessage;

    void information(const QString& text) override;
    void warning(const QString& text) override;
    void error(const QString& text) override;
    bool question(const QString& text) override;
    bool question(const QString& text, const QString& caption) override;
    QStringList questionCaptions; // the caption of each question, empty for the usual one
    QString openFileName(const QString& caption, const QString& filter, const QString& dir = {}) override;
    QString saveFileName(const QString& caption, const QString& filter, const QString& dir = {}) override;
    QString saveFileName(const QString& caption, const QString& filter, QString* chosenFilter,
                         const QString& dir = {}) override;

    QStringList texts() const;
    void clear();

  private:
    void record(MessageKind kind, const QString& text);
    QString nextFile(const QString& caption);
};

class FixedClock : public platform::Clock {
  public:
    explicit FixedClock(QDateTime now = QDateTime(QDate(2026, 6, 1), QTime(14, 5, 9)))
        : m_now(std::move(now)) {}
    QDate today() const override { return m_now.date(); }
    QDateTime now() const override { return m_now; }
    void setNow(const QDateTime& now) { m_now = now; }

  private:
    QDateTime m_now;
};

class CapturingTextPrinter : public platform::TextPrinter {
  public:
    struct Job {
        QStringList lines;
        QString font;
        int pointSize = 0;
    };
    QList<Job> jobs;
    void print(const QStringList& lines, const QString& font = QStringLiteral("Courier New"),
               int pointSize = 10) override;
};

class FakeProcessRunner : public platform::ProcessRunner {
  public:
    struct Call {
        QString program;
        QStringList args;
        QString workingDir;
    };
    QList<Call> calls;
    // Stands in for the program (e.g. writes its return file); its result is the exit code.
    std::function<int(const Call&)> onRun;
    int exitCode = 0; // when there is no callback
    // How each watched run ends; without it, as run() answers (-1: not started).
    std::function<platform::ProcessOutcome(const Call&)> onWatch;
    QList<platform::WaitOptions> waits; // the options of each watched run

    int run(const QString& program, const QStringList& args, const QString& workingDir) override;
    platform::ProcessOutcome runWatched(const QString& program, const QStringList& args,
                                        const QString& workingDir,
                                        const platform::WaitOptions& options) override;
};

} // namespace brasalis::test
