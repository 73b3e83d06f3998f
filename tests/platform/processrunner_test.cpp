#include "platform/processrunner.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace brasalis::platform;

namespace {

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
    const QString argument = QStringLiteral("CHAVE 1#1; $(rm -rf x) \"a\"");
    QtProcessRunner runner;
    const int code =
        runner.run(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"), QStringLiteral("printf '%s' \"$1\" > arg.txt; pwd > pwd.txt"),
                    QStringLiteral("sh"), argument},
                   dir.path());
    EXPECT_EQ(code, 0);
    EXPECT_EQ(readText(dir.filePath(QStringLiteral("arg.txt"))), argument);
    EXPECT_EQ(QDir(readText(dir.filePath(QStringLiteral("pwd.txt"))).trimmed()).canonicalPath(),
              QDir(dir.path()).canonicalPath());
}

TEST(QtProcessRunner, KeepsProcessingEventsWhileWaiting) {
    bool handled = false;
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

    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClicks(edit, QStringLiteral("abc"));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));
}
