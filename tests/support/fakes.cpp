/*
 * Stands in for the program's dialogs, printer and process runner in tests, recording each call
 * for later checks. Every message or question goes through record, which appends it to messages
 * and only then calls the optional onMessage hook. Questions and file dialogs take their replies
 * from queues and fall back to fixed defaults once those run dry. The process runner logs each
 * call and lets a callback decide its exit code or outcome.
 */
#include "support/fakes.h"

#include <ostream>

namespace brasalis::test {

void PrintTo(const Message& message, std::ostream* os) {
    // Indexed by the enum's underlying value, so the order must match MessageKind's declaration:
    // Information, Warning, Error, Question.
    static const char* kinds[] = {"information", "warning", "error", "question"};
    *os << kinds[int(message.kind)] << ": \"" << message.text.toStdString() << '"';
}

void FakeDialogs::record(MessageKind kind, const QString& text) {
    messages.append({kind, text});
    // The hook runs after the append, so by then messages already ends with the message it is
    // given.
    if (onMessage) onMessage(messages.last());
}

void FakeDialogs::information(const QString& text) {
    record(MessageKind::Information, text);
}
void FakeDialogs::warning(const QString& text) {
    record(MessageKind::Warning, text);
}
void FakeDialogs::error(const QString& text) {
    record(MessageKind::Error, text);
}

bool FakeDialogs::question(const QString& text) {
    return question(text, QString());
}

bool FakeDialogs::question(const QString& text, const QString& caption) {
    // The caption is stored before the text, so questionCaptions keeps one entry per Question
    // entry in messages; the one-argument overload stores an empty caption.
    questionCaptions.append(caption);
    record(MessageKind::Question, text);
    // With answers {false}, three questions return false, then defaultAnswer twice.
    return answers.isEmpty() ? defaultAnswer : answers.dequeue();
}

QString FakeDialogs::nextFile(const QString& caption) {
    fileCaptions.append(caption);
    // Once fileChoices is used up, every dialog returns an empty name, which callers read as
    // cancelled.
    return fileChoices.isEmpty() ? QString() : fileChoices.dequeue();
}

QString FakeDialogs::openFileName(const QString& caption, const QString&, const QString&) {
    return nextFile(caption);
}

QString FakeDialogs::saveFileName(const QString& caption, const QString&, const QString&) {
    return nextFile(caption);
}

QString FakeDialogs::saveFileName(const QString& caption, const QString& filter, QString* chosenFilter,
                                  const QString&) {
    // With no scripted filter, the first entry of the ";;" list is chosen: "PDF (*.pdf);;CSV
    // (*.csv)" gives "PDF (*.pdf)". The filter queue is consumed before the file queue.
    const QString chosen = filterChoices.isEmpty() ? filter.section(";;", 0, 0) : filterChoices.dequeue();
    if (chosenFilter) *chosenFilter = chosen;
    return nextFile(caption);
}

QStringList FakeDialogs::texts() const {
    QStringList result;
    for (const Message& m : messages)
        result.append(m.text);
    return result;
}

// defaultAnswer and onMessage are kept, so a test's scripting of them survives a clear.
void FakeDialogs::clear() {
    messages.clear();
    questionCaptions.clear();
    answers.clear();
    fileChoices.clear();
    filterChoices.clear();
    fileCaptions.clear();
}

void CapturingTextPrinter::print(const QStringList& lines, const QString& font, int pointSize) {
    jobs.append({lines, font, pointSize});
}

int FakeProcessRunner::run(const QString& program, const QStringList& args, const QString& workingDir) {
    calls.append({program, args, workingDir});
    return onRun ? onRun(calls.last()) : exitCode;
}

platform::ProcessOutcome FakeProcessRunner::runWatched(const QString& program, const QStringList& args,
                                                       const QString& workingDir,
                                                       const platform::WaitOptions& options) {
    waits.append(options);
    // Without onWatch the base implementation handles the run and the call is not added to calls
    // here, though its options are still logged in waits.
    if (!onWatch) return platform::ProcessRunner::runWatched(program, args, workingDir, options);
    calls.append({program, args, workingDir});
    return onWatch(calls.last());
}

} // namespace brasalis::test
