/*
 * Tests the process runner. run returns a program's exit code, or -1 when the program crashes or
 * cannot start. It passes arguments as they are, in the given working folder, and keeps timers
 * running while it waits, yet drops clicks and keys until the program ends. runWatched reports how
 * the program ended as a ProcessOutcome and shows a wait box named "EsperaPrograma" whose
 * "Cancelar" button is the only input taken. On timeout it stops the program together with the
 * children the program started.
 */
#include "platform/processrunner.h"
#include "support/deadline.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace brasalis::platform;

namespace {

// Returns an empty string when the file can't be opened, so a missing output file fails the
// comparison instead of throwing.
QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

TEST(QtProcessRunner, ReturnsTheExitCodeOrMinusOne) {
    struct Case {
        const char* name;
        QString program;
        QStringList args;
        int expected;
    };
    // kill -SEGV $$ makes the shell kill itself, so that case ends by a signal with no exit code,
    // and the nonexistent path never starts; both are expected to give -1.
    const Case cases[] = {
        {"success", QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 0")}, 0},
        {"exit code", QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")}, 3},
        {"crash", QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("kill -SEGV $$")}, -1},
        {"missing program", QStringLiteral("/nonexistent/EmissorNFE.exe"), {}, -1},
    };
    QtProcessRunner runner;
    for (const Case& c : cases)
        EXPECT_EQ(runner.run(c.program, c.args, QDir::tempPath()), c.expected) << c.name;
}

TEST(QtProcessRunner, PassesArgumentsLiterallyInTheWorkingFolder) {
    QTemporaryDir dir;
    // Spaces, #, ;, $(...) and quotes would each change the command if a shell parsed this text;
    // it must reach the program as one untouched argument.
    const QString argument = QStringLiteral("CHAVE 1#1; $(rm -rf x) \"a\"");
    QtProcessRunner runner;
    // With sh -c, the word after the script becomes $0 and the next one $1, so the script writes
    // the argument to arg.txt and the working folder to pwd.txt, both relative to the folder given
    // to run.
    const int code =
        runner.run(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"), QStringLiteral("printf '%s' \"$1\" > arg.txt; pwd > pwd.txt"),
                    QStringLiteral("sh"), argument},
                   dir.path());
    EXPECT_EQ(code, 0);
    EXPECT_EQ(readText(dir.filePath(QStringLiteral("arg.txt"))), argument);
    // Canonical paths are compared so that a temporary folder reached through a symlink still
    // matches.
    EXPECT_EQ(QDir(readText(dir.filePath(QStringLiteral("pwd.txt"))).trimmed()).canonicalPath(),
              QDir(dir.path()).canonicalPath());
}

TEST(QtProcessRunner, KeepsProcessingEventsWhileWaiting) {
    bool handled = false;
    // This zero-delay timer can only fire if run keeps the event loop going during the 0.3 s
    // sleep.
    QTimer::singleShot(0, [&] { handled = true; });
    QtProcessRunner runner;
    runner.run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 0.3")},
               QDir::tempPath());
    EXPECT_TRUE(handled);
}

// A click or a key while the emitter runs must not act on the window (a second emission, a row
// changed under the program); once it has ended the window answers again.
TEST(QtProcessRunner, DropsUserInputUntilTheProgramEnds) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("Emitir"), &window);
    auto* edit = new QLineEdit(&window);
    layout->addWidget(button);
    layout->addWidget(edit);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });

    bool painted = false;
    // Fires 50 ms into the 0.4 s run, while the program is still going.
    QTimer::singleShot(50, [&] {
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClicks(edit, QStringLiteral("abc"));
        painted = true; // timers, and so repaints, still run
    });
    QtProcessRunner runner;
    runner.run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 0.4")},
               QDir::tempPath());
    EXPECT_TRUE(painted);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(edit->text(), QString());

    // After run returns, the same input must reach the widgets, so the blocking ends together with
    // the program.
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClicks(edit, QStringLiteral("abc"));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));
}

TEST(QtProcessRunner, AWatchedRunTellsHowTheProgramEnded) {
    using End = ProcessOutcome::End;
    struct Case {
        const char* name;
        QString program;
        QStringList args;
        int timeoutSeconds;
        End end;
        int exitCode;
    };
    const QString sh = QStringLiteral("/bin/sh");
    // Only the never-ending case sets a timeout, of 1 s; exec replaces the shell with sleep, so
    // the process watched is sleep itself.
    const Case cases[] = {
        {"success", sh, {"-c", "exit 0"}, 0, End::Exited, 0},
        {"exit code", sh, {"-c", "exit 3"}, 0, End::Exited, 3},
        {"crash", sh, {"-c", "kill -SEGV $$"}, 0, End::Crashed, -1},
        {"missing program", QStringLiteral("/nonexistent/EmissorNFE"), {}, 0, End::NotStarted, -1},
        {"never ends", sh, {"-c", "exec sleep 600"}, 1, End::TimedOut, -1},
    };
    QtProcessRunner runner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessOutcome outcome = runner.runWatched(
            c.program, c.args, QDir::tempPath(), {"Emissão da NFe", "Aguardando...", c.timeoutSeconds});
        EXPECT_EQ(outcome.end, c.end);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
    }
}

// A program that never ends: the wait box offers "Cancelar", which stops it; every other click and key
// is dropped meanwhile.
// A program given up is stopped with what it started: the emitter behind a script must not go on
// and write an answer for an emission already told as not issued.
TEST(QtProcessRunner, AProgramGivenUpIsStoppedWithTheProgramsItStarted) {
    QTemporaryDir dir;
    const QString pidFile = dir.filePath("child.pid");
    QtProcessRunner runner;
    const ProcessOutcome outcome =
        runner.runWatched("/bin/sh", {"-c", "sleep 600 & echo $! > \"$0\"; wait", pidFile}, dir.path(),
                          {"Emissão da NFe", "Aguardando...", 1});
    EXPECT_EQ(outcome.end, ProcessOutcome::End::TimedOut);
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray child = file.readAll().trimmed();
    ASSERT_FALSE(child.isEmpty());
    // Gone, or a zombie waiting for its new parent: either way it no longer runs.
    const auto running = [&] {
        QFile stat("/proc/" + child + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) return false;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        return close >= 0 && line.mid(close + 2, 1) != "Z";
    };
    // Polls for up to the scaled 10 s, since the child may take a moment to stop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !running(); }, brasalis::test::scaledMs(10000)));
}

TEST(QtProcessRunner, TheWaitBoxCancelsAndIsTheOnlyInputTaken) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("Emitir"), &window);
    layout->addWidget(button);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });

    QString title, text, cancelText;
    // A 10 ms repeating timer, because the box comes up some time after runWatched starts and a
    // single shot could miss it.
    QTimer watch;
    // Waits for the box the run shows, then acts as the user does.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* box = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "EsperaPrograma" && w->isVisible()) box = w;
        if (!box) return;
        watch.stop();
        title = box->windowTitle();
        text = box->findChild<QLabel*>("Texto")->text();
        auto* cancel = box->findChild<QPushButton*>("Cancelar");
        cancelText = cancel->text();
        // A click and a space key on the window's button while the box is up; clicks stays 0 only
        // if both are dropped.
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(button, Qt::Key_Space);
        // This click is the one input taken, and it ends the run as Cancelled.
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    watch.start(10);
    QtProcessRunner runner;
    // The timeout only bounds the test should the box never come.
    const ProcessOutcome outcome =
        runner.runWatched(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec sleep 600")},
                          QDir::tempPath(), {"Emissão da NFe", "Aguardando o emissor da NFe...", 60});
    EXPECT_EQ(outcome.end, ProcessOutcome::End::Cancelled);
    EXPECT_EQ(title, "Emissão da NFe");
    EXPECT_EQ(text, "Aguardando o emissor da NFe...");
    EXPECT_EQ(cancelText, "Cancelar");
    EXPECT_EQ(clicks, 0);
    // The box is gone and the window answers again.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->objectName() == "EsperaPrograma" && w->isVisible());
    // Once the run has ended, the window takes input again.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}
