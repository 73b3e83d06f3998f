// The data module on the synthetic company: locating a ticket and navigating the entries, each beside
// the raw SQL of the same look-up.
#include "generator.h"

#include "data/database.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <random>

using namespace brasalis;

namespace {

// The size of the synthetic company. Ticket numbers are drawn from 1 to this value.
constexpr int kEntries = 1000000;

// Every benchmark in this file reaches the company through this one connection name and entry
// count.
bench::OpenCompany& opened() {
    return bench::openCompany("bench-nav", kEntries);
}

// Tickets fall in 1..kEntries, because rng() % kEntries gives 0..999999 before the +1. Seed 1
// repeats the same sequence on every run and in the raw twin.
void BM_LocateTicket(benchmark::State& state) {
    data::Dataset& entries = opened().dm.Ent_carvao();
    std::mt19937 rng(1);
    bench::ServerCpu serverCpu(state);
    for (auto _ : state) {
        const int ticket = 1 + int(rng() % kEntries);
        benchmark::DoNotOptimize(entries.locate({"NRO_ENTRADA"}, {ticket}));
    }
}
BENCHMARK(BM_LocateTicket)->Unit(benchmark::kMicrosecond);

// Draws the same tickets from the same seed through one statement prepared before the loop. The EF
// condition restricts the look-up to entries of that kind.
void BM_RawLocateTicket(benchmark::State& state) {
    QSqlDatabase db = opened().db;
    std::mt19937 rng(1);
    QSqlQuery q(db);
    q.prepare("SELECT * FROM ent_carvao WHERE NRO_ENTRADA = ? AND Fato = 'EF'");
    bench::ServerCpu serverCpu(state);
    for (auto _ : state) {
        q.bindValue(0, 1 + int(rng() % kEntries));
        q.exec();
        benchmark::DoNotOptimize(q.next());
    }
}
BENCHMARK(BM_RawLocateTicket)->Unit(benchmark::kMicrosecond);

void BM_FirstLast(benchmark::State& state) {
    data::Dataset& entries = opened().dm.Ent_carvao();
    bench::ServerCpu serverCpu(state);
    for (auto _ : state) {
        entries.first();
        entries.last();
    }
}
BENCHMARK(BM_FirstLast)->Unit(benchmark::kMicrosecond);

// Each iteration runs two queries, one for the lowest EF ticket and one for the highest, and reads
// one row from each.
void BM_RawFirstLast(benchmark::State& state) {
    QSqlDatabase db = opened().db;
    QSqlQuery first(db), last(db);
    first.prepare("SELECT * FROM ent_carvao WHERE Fato = 'EF' ORDER BY NRO_ENTRADA LIMIT 1");
    last.prepare("SELECT * FROM ent_carvao WHERE Fato = 'EF' ORDER BY NRO_ENTRADA DESC LIMIT 1");
    bench::ServerCpu serverCpu(state);
    for (auto _ : state) {
        first.exec();
        benchmark::DoNotOptimize(first.next());
        last.exec();
        benchmark::DoNotOptimize(last.next());
    }
}
BENCHMARK(BM_RawFirstLast)->Unit(benchmark::kMicrosecond);

// Starts from the middle ticket and wraps to the first entry at the end, so every iteration moves
// forward one row.
void BM_Next(benchmark::State& state) {
    data::Dataset& entries = opened().dm.Ent_carvao();
    entries.locate({"NRO_ENTRADA"}, {kEntries / 2});
    bench::ServerCpu serverCpu(state);
    for (auto _ : state) {
        entries.next();
        if (entries.eof()) entries.first();
    }
}
BENCHMARK(BM_Next)->Unit(benchmark::kMicrosecond);

// When no higher ticket exists, current becomes 0, and the next query restarts from the lowest EF
// ticket above 0.
void BM_RawNext(benchmark::State& state) {
    QSqlDatabase db = opened().db;
    QSqlQuery q(db);
    q.prepare("SELECT * FROM ent_carvao WHERE Fato = 'EF' AND NRO_ENTRADA > ? ORDER BY NRO_ENTRADA LIMIT 1");
    int current = kEntries / 2;
    bench::ServerCpu serverCpu(state);
    for (auto _ : state) {
        q.bindValue(0, current);
        q.exec();
        current = q.next() ? q.value("NRO_ENTRADA").toInt() : 0;
    }
}
BENCHMARK(BM_RawNext)->Unit(benchmark::kMicrosecond);

} // namespace

// The program-like startup runs before the company is generated, and both run before any
// benchmark.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    bench::startLikeThePrograms();
    bench::addDatabaseContext(kEntries); // generates the company outside the timings
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
