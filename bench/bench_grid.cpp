// The grid model over the entries table object of the synthetic company: a page down (the 30 rows a
// grid shows, every cell drawn through its display mask) and a jump (a scroll-bar drag), each beside
// the raw keyset (or offset) query reading the same rows.
#include "generator.h"

#include "common/localtime.h"
#include "data/keysetmodel.h"

#include <QGuiApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <random>

using namespace brasalis;

namespace {

constexpr int kEntries = 1000000;
constexpr int kPage = 30; // rows a grid shows at once

// What the guide and consultation grids show of an entry.
const QStringList kColumns = {"NRO_ENTRADA",     "DAT_ENTRADA", "Nom_produtor", "Nom_munic_produtor",
                              "Cod_uf_produtor", "QTD_M3",      "QTD_KG_CARGA", "Vlr_carga"};

bench::OpenCompany& opened() {
    return bench::openCompany("bench-grid", kEntries);
}

// Draws rows [top, top + kPage) as a view paints them: every shown cell, top to bottom.
void drawPage(const data::KeysetModel& model, int top) {
    for (int row = top; row < top + kPage; ++row)
        for (int column = 0; column < model.columnCount(); ++column)
            benchmark::DoNotOptimize(model.data(model.index(row, column)));
}

void BM_GridPageDown(benchmark::State& state) {
    data::KeysetModel model(opened().dm.Ent_carvao());
    QStringList columns = kColumns;
    if (state.range(0)) columns << "CodMunProd"; // a look-up: one query per row shown
    model.setColumns(columns);
    const int start = kEntries / 2;
    int top = start;
    drawPage(model, top);
    bench::ServerCpu serverCpu(state);
    for (auto _ : state) {
        top += kPage;
        if (top + kPage > model.rowCount()) top = start;
        drawPage(model, top);
    }
    state.counters["held_rows"] = model.heldRows();
    state.counters["rss_mb"] = bench::residentMegabytes();
}
BENCHMARK(BM_GridPageDown)->ArgName("lookup")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same rows by the keyset query: the next 30 after the last key read, every column read.
void BM_RawPageDown(benchmark::State& state) {
    QSqlQuery q(opened().db);
    q.setForwardOnly(true);
    q.prepare("SELECT * FROM ent_carvao WHERE Fato = 'EF' AND NRO_ENTRADA > ? ORDER BY NRO_ENTRADA LIMIT " +
              QString::number(kPage));
    QVariant last = kEntries / 2;
    q.bindValue(0, last);
    q.exec();
    const int columns = q.record().count();
    const int key = q.record().indexOf("NRO_ENTRADA");
    bench::ServerCpu serverCpu(state);
    for (auto _ : state) {
        q.bindValue(0, last);
        q.exec();
        int rows = 0;
        while (q.next()) {
            ++rows;
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(q.value(c));
            last = q.value(key);
        }
        if (rows < kPage) last = kEntries / 2;
    }
}
BENCHMARK(BM_RawPageDown)->Unit(benchmark::kMicrosecond);

// A scroll-bar drag: a page at a random position far from the rows held.
void BM_GridJump(benchmark::State& state) {
    data::KeysetModel model(opened().dm.Ent_carvao());
    model.setColumns(kColumns);
    std::mt19937 rng(1);
    bench::ServerCpu serverCpu(state);
    for (auto _ : state)
        drawPage(model, int(rng() % (kEntries - kPage)));
    state.counters["held_rows"] = model.heldRows();
}
BENCHMARK(BM_GridJump)->Unit(benchmark::kMillisecond);

void BM_RawJump(benchmark::State& state) {
    QSqlQuery q(opened().db);
    q.setForwardOnly(true);
    q.prepare("SELECT * FROM ent_carvao WHERE Fato = 'EF' ORDER BY NRO_ENTRADA LIMIT " +
              QString::number(kPage) + " OFFSET ?");
    std::mt19937 rng(1);
    q.bindValue(0, 0);
    q.exec();
    const int columns = q.record().count();
    bench::ServerCpu serverCpu(state);
    for (auto _ : state) {
        q.bindValue(0, int(rng() % (kEntries - kPage)));
        q.exec();
        while (q.next())
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(q.value(c));
    }
}
BENCHMARK(BM_RawJump)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    common::pinLocalTimeZone(); // as the programs do
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    bench::addDatabaseContext(kEntries); // generates the company outside the timings
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
