/*
 * Checks that the process keeps its SQLite locks on the write-ahead-log databases it has open. It
 * finds those databases through /proc/self/fd, looks for this process's POSIX lock on each in
 * /proc/locks, and runs a separate reader program on each. It then checks that the -wal file is
 * still there after the read.
 */
#include "support/databasehold.h"

#include "support/deadline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <climits>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brasalis::test {

// Lists every path this process holds a descriptor on and keeps those whose "-shm" sibling is open
// too. readlink does not add a terminating NUL, so only the returned length n is used.
QStringList heldWalDatabases() {
    QSet<QString> open;
    const QString fds = QStringLiteral("/proc/self/fd");
    for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        char target[PATH_MAX];
        const ssize_t n = ::readlink(QFile::encodeName(fds + '/' + fd).constData(), target, sizeof target);
        if (n > 0) open << QFile::decodeName(QByteArray(target, n));
    }
    QStringList databases;
    for (const QString& path : open)
        if (open.contains(path + QStringLiteral("-shm"))) databases << path;
    return databases;
}

// Fields of a /proc/locks line, split on single spaces: index 1 is the lock type, 4 the pid and 5
// "major:minor:inode", matched by its ":inode" ending. A file that cannot be stat'ed, or an
// unreadable /proc/locks, gives false.
bool holdsLock(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return false;
    const QByteArray pid = QByteArray::number(qint64(::getpid()));
    const QByteArray inode = ':' + QByteArray::number(qulonglong(st.st_ino));
    // "1: POSIX  ADVISORY  READ 4242 08:01:1234 1073741826 1073742335"
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() >= 6 && f[1] == "POSIX" && f[4] == pid && f[5].endsWith(inode)) return true;
    }
    return false;
}

// The reader's path comes from a build-time macro, and the wait is 30 s scaled by the time factor.
// The error is the reader's stderr when it finished, or the process error when it did not.
bool readFromAnotherProgram(const QString& database, QString* error) {
    QProcess reader;
    reader.start(QStringLiteral(BRASALIS_SQLITE_READER), {database});
    const bool done = reader.waitForFinished(scaledMs(30000));
    if (done && reader.exitStatus() == QProcess::NormalExit && reader.exitCode() == 0) return true;
    if (error) *error = done ? QString::fromLocal8Bit(reader.readAllStandardError()) : reader.errorString();
    return false;
}

void expectDatabasesHeld() {
    // Each database is checked three ways, and each failure is recorded separately.
    for (const QString& database : heldWalDatabases()) {
        EXPECT_TRUE(holdsLock(database))
            << "the program has " << database.toStdString() << " open but holds no lock on it";
        QString error;
        EXPECT_TRUE(readFromAnotherProgram(database, &error))
            << "another program could not read " << database.toStdString() << ": " << error.toStdString();
        EXPECT_TRUE(QFileInfo::exists(database + QStringLiteral("-wal")))
            << "another program's read deleted the write-ahead log of " << database.toStdString()
            << " while the program has it open";
    }
}

} // namespace brasalis::test
