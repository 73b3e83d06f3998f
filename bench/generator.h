#pragma once
// The synthetic company of the benchmarks: fifteen years of entries with their invoices,
// 5,000 producers, the states and municipalities. Built once and kept beside the build.
#include "platform/dialogs.h"
#include "platform/processrunner.h"
#include "platform/textprinter.h"

#include <QSqlDatabase>
#include <QString>

namespace brasalis::bench {

// Fills an initialised, empty company database.
void generateCompany(QSqlDatabase db, int entries);

// Path of a SQLite company database with that many entries, generated on first use into
// $BRASALIS_BENCH_DATA (default: the benchmark program's folder).
QString syntheticDatabase(int entries = 1000000);

// The resident memory of this process, in megabytes.
double residentMegabytes();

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
