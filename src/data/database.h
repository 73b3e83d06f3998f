#pragma once
// Connections to a company database and the few things that differ between SQLite and PostgreSQL.
#include "common/error.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <optional>
#include <stdexcept>

namespace brasalis::data {

enum class Dialect { SQLite, PostgreSQL, Odbc };

// A database failure or a refused operation, with the message to show the user (Portuguese).
class DataError : public common::Error {
  public:
    explicit DataError(const QString& message) : common::Error(message) {}
};

// Thrown by a table event to abandon an operation after it has shown its own message.
class Abort : public std::exception {
  public:
    const char* what() const noexcept override { return "aborted"; }
};

// How a [DsnEmpresa] value names its data source.
struct DataSource {
    Dialect dialect = Dialect::SQLite;
    QString path; // SQLite file (absolute)
    QString host; // PostgreSQL
    int port = 5432;
    QString database; // PostgreSQL database, or the ODBC data source name
    // A login written in the address; when given it is used instead of the installation's.
    QString user, password;
    bool hasUser = false, hasPassword = false;
    QString refusal; // why the address cannot be used (Portuguese), empty when it can
    // "sqlite:PATH" (relative to installDir), "postgresql://[USER[:PASSWORD]@]HOST[:PORT]/DATABASE",
    // else an ODBC DSN.
    static DataSource parse(const QString& text, const QString& installDir);
    // The address as messages name it: the path, or the server address without its password.
    QString address() const;
};

// A value as an ODBC connection string holds it: braced ("}" doubled) when it has ';', a brace or
// surrounding blanks.
QString odbcValue(const QString& value);

// A [DsnEmpresa] value fit to print or show: a password in it is replaced by "***".
QString maskedDataSource(const QString& text);

// What a connection is for. Reading (a report, a look-up) never writes to the database: no change
// of journal mode, no new file, nothing left beside a file that cannot be written.
enum class Access { Write, Read };

// How long a statement may wait for a row or table another program holds (PostgreSQL's lock timeout,
// SQLite's busy timeout), and how long a PostgreSQL statement may run, in seconds (0: no limit). An
// unattended job behind a forgotten transaction fails with a message instead of hanging: ten seconds is far
// beyond any of our own writes, ten minutes beyond the longest year report on a large company.
struct ConnectionLimits {
    int lockTimeoutSeconds = 10;
    int statementTimeoutSeconds = 600;
};

// Opens a named Qt connection; throws DataError with a message naming the database when it fails.
// A SQLite file that cannot be written is opened read-only whatever the access asked.
QSqlDatabase openDatabase(const DataSource& source, const QString& connectionName, const QString& user,
                          const QString& password, const ConnectionLimits& limits = {},
                          Access access = Access::Write);

// A new or existing SQLite file, for init-db, the demo and tests (openDatabase refuses a missing file).
QSqlDatabase createSqliteDatabase(const QString& path, const QString& connectionName);

// The database this process has opened through SQLite that the path reaches (the file itself or its
// -wal, -shm or -journal, under any name: compared by device and inode, without opening anything).
std::optional<QString> openedDatabaseOf(const QString& path);

// The database a connection reaches as messages name it: the SQLite file's path, or the server
// address without a password.
QString databaseAddress(const QSqlDatabase& db);

// A database failure as the user reads it: in Portuguese, naming the database and, where there is
// one, the next step (a lock: try again; a missing table or column: run init-db).
QString describeDatabaseError(const QSqlDatabase& db, const QSqlError& error);

// The SQL the connection speaks: an ODBC data source reports the server behind it, Odbc when unknown.
Dialect dialectOf(const QSqlDatabase& db);

// Dates: SQLite stores text "YYYY-MM-DD HH:MM:SS", PostgreSQL a timestamp.
QVariant toDbValue(const QDateTime& value, Dialect dialect);
QDateTime fromDbDateTime(const QVariant& value);

// Prepares and runs a statement with bound values (QDateTime values are converted for the dialect);
// throws DataError with the database's message on failure. forwardOnly streams a large result, which
// must then be read to the end before the connection runs another statement.
QSqlQuery exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {},
               bool forwardOnly = false);

// A unit of work: commits on commit(), rolls back when it leaves scope without one.
class Transaction {
  public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

  private:
    QSqlDatabase m_db;
    bool m_immediate = false;
    bool m_done = false;
};

} // namespace brasalis::data
