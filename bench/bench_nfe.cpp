// Batch generation of the NFe interchange files on the synthetic company: a run of consecutive invoice
// numbers from the middle of the company (1,000 and 10,000 invoices, six files each) beside the raw SQL
// of the same selection read to its end. invoices_per_s is the rate; peak_mb the highest resident
// memory during the run, which stays flat in the number of invoices.
#include "generator.h"

#include "common/localtime.h"
#include "nfe/batch.h"

#include <QGuiApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace brasalis;

namespace {

constexpr int kEntries = 1000000;

QSqlDatabase& db() {
    static QSqlDatabase db = bench::openBenchCompany("bench-nfe", kEntries);
    return db;
}

// Every series, the numbers [first, first + count), both kinds: what the window selects.
nfe::BatchCriteria criteria(int count) {
    nfe::BatchCriteria c;
    c.serieFrom = "  ";
    c.serieTo = "zzzz";
    c.numberFrom = QString::number(kEntries / 2);
    c.numberTo = QString::number(kEntries / 2 + count - 1);
    return c;
}

nfe::NfeSettings settings() {
    nfe::NfeSettings s;
    s.empresa = "001";
    s.filial = "01";
    s.serie = "1";
    s.aliquotaPis = "1,65";
    s.aliquotaCofins = "7,6";
    s.dsnNFe.clear(); // no back office: the counterpart codes stay blank
    return s;
}

void BM_NfeBatch(benchmark::State& state) {
    QTemporaryDir out;
    const nfe::BatchCriteria selection = criteria(int(state.range(0)));
    qint64 invoices = 0;
    db();
    bench::resetPeakResident();
    bench::ServerCpu serverCpu(state);
    for (auto _ : state)
        invoices = nfe::generateBatch(db(), settings(), selection, out.path()).invoices;
    state.counters["invoices"] = double(invoices);
    state.counters["invoices_per_s"] =
        benchmark::Counter(double(invoices) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_mb"] = bench::peakResidentMegabytes();
}
BENCHMARK(BM_NfeBatch)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same selection's columns read by hand, in number order.
void BM_RawNfeBatch(benchmark::State& state) {
    const int count = int(state.range(0));
    bench::ServerCpu serverCpu(state);
    for (auto _ : state) {
        QSqlQuery q(db());
        q.setForwardOnly(true);
        q.prepare(
            "SELECT NFE.*, ENT_CARVAO.*, (SELECT MIN(M.COD_MUNICIPIO) FROM municipio M WHERE M.COD_UF = "
            "ENT_CARVAO.Cod_uf_produtor AND M.NOM_MUNICIPIO = ENT_CARVAO.Nom_munic_produtor) "
            "FROM nfe NFE JOIN ent_carvao ENT_CARVAO ON ENT_CARVAO.NRO_ENTRADA = NFE.Nro_entrada "
            "AND ENT_CARVAO.Fato = NFE.Fato WHERE NFE.Nro_nfe BETWEEN ? AND ? AND NFE.Fato IN ('SC', 'EF') "
            "ORDER BY NFE.Nro_nfe, NFE.Serie");
        q.addBindValue(kEntries / 2);
        q.addBindValue(kEntries / 2 + count - 1);
        q.exec();
        const int columns = q.record().count();
        while (q.next())
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(q.value(c));
    }
}
BENCHMARK(BM_RawNfeBatch)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    common::pinLocalTimeZone(); // as the programs do
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    bench::addDatabaseContext(kEntries);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
