// Reports on the synthetic company: the entries summary and the daily receiving report for a month
// and a year, to CSV and to PDF, each beside the raw SQL that reads the same rows.
#include "generator.h"

#include "data/database.h"
#include "reports/engine/export.h"
#include "reports/windows/registration.h"
#include "reports/reportframe.h"

#include <QGuiApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace brasalis;

namespace {

// Selects the pre-generated company of this size, which main generates before any timing.
constexpr int kEntries = 1000000;
// The generator's last day; a month and a year ending there.
const QDate kLastDay(2026, 11, 30);

// A function-local static: the connection opens on the first call and every later call returns a
// handle to it.
QSqlDatabase database() {
    static QSqlDatabase db = bench::openBenchCompany("bench-reports", kEntries);
    return db;
}

// range(0) 0 gives the calendar month ending on kLastDay, 2026-11-01 to 2026-11-30; any other
// value gives the year ending there, 2025-12-01 to 2026-11-30.
reports::Period periodOf(const benchmark::State& state) {
    const QDate from =
        state.range(0) == 0 ? QDate(kLastDay.year(), kLastDay.month(), 1) : kLastDay.addYears(-1).addDays(1);
    return {from, kLastDay};
}

// Indexed by range(1); the name picks both the export format and the output file's extension.
const char* kFormatNames[] = {"csv", "pdf"};

// Finds the report by class name, exports it once per iteration to one file in a temporary
// directory, and records pages and memory after the loop.
void runReport(benchmark::State& state, const QString& className, const QVariantMap& options) {
    const reports::ReportEntry* entry = reports::ReportRegistry::find(className);
    if (!entry) {
        state.SkipWithError("report not registered");
        return;
    }
    const auto format = *reports::exportFormatFromName(kFormatNames[state.range(1)]);
    // The directory and its file are removed when runReport returns; each iteration overwrites the
    // same path.
    QTemporaryDir dir;
    const QString path = dir.filePath(QString("out.") + kFormatNames[state.range(1)]);
    // Built once, so every iteration uses the same period, options and run time.
    const reports::ReportInput input{database(), reports::companyName(database()), periodOf(state), options,
                                     QDateTime::currentDateTime()};
    // Keeps the last iteration's page count; stays 0 when a run yields no report.
    int pages = 0;
    bench::resetPeakResident(); // the peak of this report alone
    bench::ServerCpu serverCpu(state);
    for (auto _ : state) {
        const reports::ReportRun run = reports::runReport(*entry, input);
        if (run.report) pages = reports::exportReport(*run.report, format, path);
    }
    state.counters["pages"] = pages;
    // rss_mb is the memory after the loop, peak_mb the highest since the reset above.
    state.counters["rss_mb"] = bench::residentMegabytes();
    state.counters["peak_mb"] = bench::peakResidentMegabytes();
}

// Reads every row and column of a statement over the period.
int readAll(const QString& sql, const reports::Period& period) {
    // The period's start and end bind to the two placeholders in that order, so each statement
    // passed here needs exactly two; the column count is read once from the record.
    QSqlQuery q = data::exec(database(), sql, {period.start(), period.end()}, true);
    int rows = 0;
    const int columns = q.record().count();
    while (q.next()) {
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(q.value(c));
        ++rows;
    }
    return rows;
}

void BM_Resumo(benchmark::State& state) {
    runReport(state, "TFResumo", {});
}

void BM_RawResumo(benchmark::State& state) {
    const reports::Period period = periodOf(state);
    // Shared by the first and third statements; the second joins the same tables with its own
    // conditions.
    const QString where = " from ent_carvao, nfe where dat_nfe between ? and ? and nfe.nro_entrada = "
                          "ent_carvao.nro_entrada and ent_carvao.fato = nfe.fato and ent_carvao.fato = 'EF'";
    bench::ServerCpu serverCpu(state);
    for (auto _ : state) {
        readAll(
            "select count(nfe.Nro_entrada), sum(nfe.vlr_total), sum(nfe.Qtd_m3), sum(vlr_bonus * nfe.vlr_m3),"
            " sum(vlr_ree_tx_florestal), sum(vlr_ree_icms), sum(vlr_cota), sum(nfe.vlr_m3)" +
                where,
            period);
        readAll("select avg(per_umidade), avg(Qtd_kg_m3) from ent_carvao, nfe where dat_nfe between ? and ? "
                "and nfe.nro_entrada = ent_carvao.nro_entrada and nfe.qtd_m3 <> 0",
                period);
        readAll("select count(nfe.Nro_entrada), sum(nfe.Vlr_total), sum(nfe.Qtd_m3), avg(per_umidade),"
                " avg(Qtd_kg_m3), des_classe" +
                    where + " group by des_classe",
                period);
    }
}

void BM_Entrada(benchmark::State& state) {
    runReport(state, "TFEntrada", {{"preco-autorizado", "0"}, {"taxa-reembolso", "0"}});
}

// The invoices of the period with their entries, the rows the daily report prints.
void BM_RawEntrada(benchmark::State& state) {
    const reports::Period period = periodOf(state);
    int rows = 0;
    bench::ServerCpu serverCpu(state);
    // rows keeps the count of the last iteration, reported as the rows counter.
    for (auto _ : state)
        rows = readAll("select nfe.*, ent_carvao.* from nfe join ent_carvao on ent_carvao.NRO_ENTRADA = "
                       "nfe.Nro_entrada and ent_carvao.Fato = nfe.Fato where nfe.dat_nfe between ? and ? "
                       "and nfe.fato = 'EF'",
                       period);
    state.counters["rows"] = rows;
}

// {period: 0 month, 1 year} x {format: 0 CSV, 1 PDF}
void periodsAndFormats(benchmark::internal::Benchmark* b) {
    // Four runs per report, labelled by the two argument names.
    b->ArgNames({"year", "pdf"})->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1});
    // Real time includes the waits on the database and on writing the file.
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Resumo)->Apply(periodsAndFormats);
// The raw variants take only the period, since they write no file.
BENCHMARK(BM_RawResumo)->ArgNames({"year"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Entrada)->Apply(periodsAndFormats);
BENCHMARK(BM_RawEntrada)->ArgNames({"year"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    bench::startLikeThePrograms();
    bench::addDatabaseContext(kEntries); // generates the company outside the timings
    // Registered before the benchmarks run, since runReport finds reports by class name.
    reports::registerReports();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
