// The handover of a run of guides to a driver, one transaction per guide as the window writes it, beside
// the raw SQL of the same updates, each committed on its own. The run is 1,000 and 10,000 registered
// guides of one state on a private copy of a small synthetic company (the guides are what matter).
#include "generator.h"

#include "common/localtime.h"
#include "guides/guidehandover.h"

#include <QGuiApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <memory>

using namespace brasalis;

namespace {

constexpr int kEntries = 10000;
constexpr int kGuides = 10000;

struct GuideCompany {
    bench::BenchCompanyCopy copy{kEntries};
    QSqlDatabase db;
    GuideCompany() {
        db = copy.open("bench-guides");
        data::Transaction tx(db);
        QSqlQuery q(db);
        q.prepare(
            "INSERT INTO guia (COD_UF, NRO_GUIA, LOTE, STATUS, NOM_MOTORISTA) VALUES ('SP', ?, 1, ' ', ' ')");
        for (int number = 1; number <= kGuides; ++number) {
            q.addBindValue(number);
            q.exec();
        }
        tx.commit();
    }
};
std::unique_ptr<GuideCompany> company;

GuideCompany& guides() {
    if (!company) company = std::make_unique<GuideCompany>();
    return *company;
}

// The run as the window hands it over, progress reported before each guide.
void BM_HandoverRun(benchmark::State& state) {
    QSqlDatabase db = guides().db;
    const int last = int(state.range(0));
    int handed = 0;
    bench::ServerCpu serverCpu(state);
    for (auto _ : state) {
        const guides::HandoverResult result =
            guides::handOver(db, {"SP", 1, last, QDate(2026, 12, 10), "MOTORISTA DE TESTE"},
                             [](int done, int) {
                                 benchmark::DoNotOptimize(done);
                                 return true;
                             },
                             {});
        handed = result.handedOver;
    }
    state.counters["guides"] = handed;
}
BENCHMARK(BM_HandoverRun)->Arg(1000)->Arg(kGuides)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same by hand: the run's guides read at once, then one committed update per guide.
void BM_RawHandoverRun(benchmark::State& state) {
    QSqlDatabase db = guides().db;
    const int last = int(state.range(0));
    const QVariant handedOn =
        data::toDbValue(QDateTime(QDate(2026, 12, 10), QTime(0, 0)), data::dialectOf(db));
    bench::ServerCpu serverCpu(state);
    for (auto _ : state) {
        QList<qint64> ids;
        {
            QSqlQuery q(db);
            q.prepare("SELECT id FROM guia WHERE COD_UF = 'SP' AND NRO_GUIA >= 1 AND NRO_GUIA <= ? ORDER BY "
                      "NRO_GUIA");
            q.addBindValue(last);
            q.exec();
            while (q.next())
                ids << q.value(0).toLongLong();
        }
        QSqlQuery update(db);
        update.prepare("UPDATE guia SET NOM_MOTORISTA = ?, DAT_ENT_MOTORISTA = ?, STATUS = ? WHERE id = ?");
        for (qint64 id : ids) {
            db.transaction();
            update.addBindValue(QStringLiteral("MOTORISTA DE TESTE"));
            update.addBindValue(handedOn);
            update.addBindValue(QStringLiteral("Em Trânsito"));
            update.addBindValue(id);
            update.exec();
            db.commit();
        }
    }
}
BENCHMARK(BM_RawHandoverRun)->Arg(1000)->Arg(kGuides)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    common::pinLocalTimeZone(); // as the programs do
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    bench::addDatabaseContext(kEntries);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    company.reset(); // the copy goes before the application
    return 0;
}
