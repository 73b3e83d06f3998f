#pragma once
// The synthetic company of the benchmarks: fifteen years of entries with their invoices,
// 5,000 producers, the states and municipalities. Built once and kept beside the build.
#include "data/database.h"
#include "data/tdm.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/processrunner.h"
#include "platform/textprinter.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>

namespace brasalis::data {
class TDm;
}

namespace brasalis::bench {

// Fills an initialised, empty company database.
void generateCompany(QSqlDatabase db, int entries);

// Path of a SQLite company database with that many entries, generated on first use into
// $BRASALIS_BENCH_DATA (default: the benchmark program's folder).
QString syntheticDatabase(int entries = 1000000);

// The database a run measures: PostgreSQL when BRASALIS_BENCH_PG holds a postgresql:// address (a
// database of that server through which the company databases are made; the login in
// BRASALIS_BENCH_PG_USER and BRASALIS_BENCH_PG_PASSWORD), else SQLite.
bool benchOnPostgreSQL();
QString benchUser();
QString benchPassword();

// The synthetic company with that many entries on the run's database, generated on first use and
// kept: the database brasalis_bench_ENTRIES of the server, or the file of syntheticDatabase().
data::DataSource benchCompany(int entries = 1000000);
// Opens it as a named connection.
QSqlDatabase openBenchCompany(const QString& connectionName, int entries = 1000000);

// A private copy of the company for a benchmark that writes, removed when this goes: a copy of the
// file on SQLite, a database made with the company as its template on PostgreSQL.
class BenchCompanyCopy {
  public:
    explicit BenchCompanyCopy(int entries = 1000000);
    ~BenchCompanyCopy();
    BenchCompanyCopy(const BenchCompanyCopy&) = delete;
    BenchCompanyCopy& operator=(const BenchCompanyCopy&) = delete;
    const data::DataSource& source() const { return m_source; }
    QSqlDatabase open(const QString& connectionName);

  private:
    data::DataSource m_source;
    QStringList m_connections;
};

// Does what the programs do at start: names the machine's time zone and registers every subsystem's
// table rules, so the company selection composes the data module as the desktop does.
void startLikeThePrograms();
// Attaches every subsystem's table rules to a data module built by hand, as the company selection does.
void composeModule(data::TDm& dm);

// The synthetic company on the run's database with its data module composed and every table object
// open, as after "ENTRAR"; made once per program on first use.
struct OpenCompany {
    OpenCompany(const QString& connectionName, int entries);
    QSqlDatabase db;
    platform::SystemClock clock;
    data::TDm dm;
};
OpenCompany& openCompany(const QString& connectionName, int entries = 1000000);

// Names the database and its server version in the context printed before the figures.
void addDatabaseContext(int entries = 1000000);

// On PostgreSQL the program's CPU time leaves out the server's work. This adds the server's CPU time
// per iteration as the counter "srv_cpu_us" (microseconds): every process of the server, parallel
// workers and background writers included, read from /proc, so only for a server on this machine
// that nothing else uses. Construct it just before the timed loop.
class ServerCpu {
  public:
    explicit ServerCpu(benchmark::State& state);
    ~ServerCpu();
    ServerCpu(const ServerCpu&) = delete;
    ServerCpu& operator=(const ServerCpu&) = delete;

  private:
    benchmark::State& m_state;
    double m_start;
};

// The resident memory of this process, in megabytes.
double residentMegabytes();
// The highest resident memory since the last reset (Linux: /proc/self/clear_refs), in megabytes.
void resetPeakResident();
double peakResidentMegabytes();

// Seams that say nothing, print nothing and run nothing: a benchmark times the system's own work.
// Errors still reach the console, so a failing step is not timed as a fast one.
struct SilentDialogs : platform::Dialogs {
    void information(const QString&) override {}
    void warning(const QString&) override {}
    void error(const QString& text) override { qWarning("%s", qPrintable(text)); }
    bool question(const QString&) override { return true; }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
};
struct NoPrinter : platform::TextPrinter {
    void print(const QStringList&, const QString&, int) override {}
};
struct NoProcesses : platform::ProcessRunner {
    int run(const QString&, const QStringList&, const QString&) override { return 0; }
};

} // namespace brasalis::bench
