#pragma once
// The synthetic company of the benchmarks: fifteen years of entries with their invoices,
// 5,000 producers, the states and municipalities. Built once and kept beside the build.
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

}  // namespace brasalis::bench
