#include "platform/processrunner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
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
