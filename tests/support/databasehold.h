#pragma once
// Whether the process keeps its hold on the SQLite databases it has open. SQLite's locks are POSIX
// locks, which belong to the process: any descriptor of ours on the file, opened and closed beside
// SQLite, drops them all. Another program reading the file then takes itself for the last user and
// checkpoints and deletes the write-ahead log the program still writes in.
#include <QString>
#include <QStringList>

namespace brasalis::test {

// The write-ahead-log databases the process holds open (a file open beside its own -shm).
QStringList heldWalDatabases();
// Whether /proc/locks shows a lock of this process on the file.
bool holdsLock(const QString& path);
// Runs another program that reads the database through SQLite and closes it; false when it failed.
bool readFromAnotherProgram(const QString& database, QString* error = nullptr);
// For every database the process holds open: it holds a lock on it, and another program's read
// leaves its write-ahead log in place. Failures are recorded in the running test.
void expectDatabasesHeld();

} // namespace brasalis::test
