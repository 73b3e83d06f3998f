// The charcoal entry window on the synthetic company: opening it, leaving "Nº Ticket" on an existing and on
// a new number (the save of the current entry included) and a navigator step, each beside the raw SQL of
// the same work. The window writes, so it runs on a private copy of the generated company.
#include "generator.h"

#include "data/database.h"
#include "data/tdm.h"
#include "platform/clock.h"
#include "platform/currentprinter.h"
#include "platform/dialogs.h"
#include "platform/processrunner.h"
#include "platform/textprinter.h"
#include "receiving/tfcompra.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QToolButton>
#include <benchmark/benchmark.h>
#include <memory>

using namespace brasalis;

namespace {

using bench::NoPrinter;
using bench::NoProcesses;
using bench::SilentDialogs;

constexpr int kEntries = 1000000;
constexpr int kFirstNew = 5000000; // above every generated ticket
SilentDialogs dialogs;
platform::SystemClock clock_;
NoPrinter printer;
NoProcesses processes;
bench::BenchCompanyCopy* workCopy = nullptr;

struct Opened {
    QSqlDatabase db;
    std::unique_ptr<data::TDm> dm;
    std::unique_ptr<shell::AppContext> context;
    Opened() {
        db = workCopy->open("bench-receiving");
        data::CompanySettings settings;
        settings.produtosCodCarvao = "000001";
        dm = std::make_unique<data::TDm>(db, settings, dialogs, clock_);
        bench::composeModule(*dm);
        dm->openAll();
        context = std::make_unique<shell::AppContext>(shell::AppContext{
            *dm,
            shell::Services{dialogs, clock_, printer, processes, platform::CurrentPrinter::instance()},
            {}});
    }
};

std::unique_ptr<Opened> openedInstance; // closed before the work copy goes

Opened& opened() {
    if (!openedInstance) openedInstance = std::make_unique<Opened>();
    return *openedInstance;
}

// A shown, active entry window; the ticket is left by moving the focus as Tab would.
struct Window {
    receiving::TFcompra window{*opened().context};
    QLineEdit* ticket = window.findChild<QLineEdit*>("Ticket");
    QLineEdit* driver = window.findChild<QLineEdit*>("NOM_MOTORISTA");
    Window() {
        window.show();
        QApplication::setActiveWindow(&window);
        QCoreApplication::processEvents();
    }
    void leaveTicket(int number) {
        ticket->setFocus();
        ticket->setText(QString::number(number));
        driver->setFocus();
    }
    // A change the next ticket step must save; new entries get the columns a save requires.
    void change(int i) {
        data::Dataset& e = opened().dm->Ent_carvao();
        if (e.state() == data::DatasetState::Insert) {
            e.setValue("Num_cota", 1.0);
            e.setValue("Cod_uf_produtor", "MG");
            e.setValue("Nom_munic_produtor", "CURVELO");
        }
        e.setValue("NOM_MOTORISTA", QString("MOTORISTA %1").arg(i % 100));
    }
};

void BM_OpenTFcompra(benchmark::State& state) {
    opened();
    bench::ServerCpu serverCpu(state);
    for (auto _ : state) {
        receiving::TFcompra window(*opened().context);
        benchmark::DoNotOptimize(&window);
    }
}
BENCHMARK(BM_OpenTFcompra)->Unit(benchmark::kMillisecond);

// What opening reads: the first entry and the small reference tables.
void BM_RawOpenTFcompra(benchmark::State& state) {
    QSqlDatabase db = opened().db;
    bench::ServerCpu serverCpu(state);
    for (auto _ : state) {
        for (const char* sql : {"SELECT * FROM ent_carvao WHERE Fato = 'EF' ORDER BY NRO_ENTRADA LIMIT 1",
                                "SELECT * FROM uf ORDER BY COD_UF", "SELECT * FROM cotista",
                                "SELECT * FROM classe ORDER BY DES_CLASSE", "SELECT * FROM deposito"}) {
            QSqlQuery q = data::exec(db, sql);
            while (q.next())
                benchmark::DoNotOptimize(q.value(0));
        }
        QSqlQuery q =
            data::exec(db, "SELECT * FROM municipio WHERE COD_UF = ? ORDER BY NOM_MUNICIPIO", {"AC"});
        while (q.next())
            benchmark::DoNotOptimize(q.value(0));
    }
}
BENCHMARK(BM_RawOpenTFcompra)->Unit(benchmark::kMillisecond);

void BM_TicketExisting(benchmark::State& state) {
    Window w;
    int i = 0;
    bench::ServerCpu serverCpu(state);
    for (auto _ : state) {
        w.change(i);
        w.leaveTicket(1 + (i++ * 7919) % kEntries);
    }
}
BENCHMARK(BM_TicketExisting)->Unit(benchmark::kMillisecond);

// Save the current entry, find the next.
void BM_RawTicketExisting(benchmark::State& state) {
    QSqlDatabase db = opened().db;
    int i = 0, current = 1;
    bench::ServerCpu serverCpu(state);
    for (auto _ : state) {
        data::exec(db, "UPDATE ent_carvao SET NOM_MOTORISTA = ? WHERE NRO_ENTRADA = ? AND Fato = 'EF'",
                   {QString("MOTORISTA %1").arg(i % 100), current});
        current = 1 + (i++ * 7919) % kEntries;
        QSqlQuery q =
            data::exec(db, "SELECT * FROM ent_carvao WHERE NRO_ENTRADA = ? AND Fato = 'EF'", {current});
        benchmark::DoNotOptimize(q.next());
    }
}
BENCHMARK(BM_RawTicketExisting)->Unit(benchmark::kMillisecond);

void BM_TicketNew(benchmark::State& state) {
    Window w;
    static int i = 0; // new numbers across the runs of the benchmark
    bench::ServerCpu serverCpu(state);
    for (auto _ : state) {
        w.change(i);
        w.leaveTicket(kFirstNew + i++);
    }
}
BENCHMARK(BM_TicketNew)->Unit(benchmark::kMillisecond);

// Save the current entry, look for the number, insert the new row.
void BM_RawTicketNew(benchmark::State& state) {
    QSqlDatabase db = opened().db;
    static int i = 0; // new numbers across the runs of the benchmark
    bench::ServerCpu serverCpu(state);
    for (auto _ : state) {
        const int ticket = 2 * kFirstNew + i++;
        data::exec(db, "UPDATE ent_carvao SET NOM_MOTORISTA = ? WHERE NRO_ENTRADA = ? AND Fato = 'EF'",
                   {QString("MOTORISTA %1").arg(i % 100), ticket - 1});
        QSqlQuery q =
            data::exec(db, "SELECT * FROM ent_carvao WHERE NRO_ENTRADA = ? AND Fato = 'EF'", {ticket});
        benchmark::DoNotOptimize(q.next());
        data::exec(
            db,
            "INSERT INTO ent_carvao (NRO_ENTRADA, Fato, Num_cota, Cod_uf_produtor, Nom_munic_produtor, "
            "DES_CLASSE) VALUES (?, 'EF', 1, 'MG', 'CURVELO', 'EUCALIPTO')",
            {ticket});
    }
}
BENCHMARK(BM_RawTicketNew)->Unit(benchmark::kMillisecond);

void BM_NavigatorNext(benchmark::State& state) {
    Window w;
    // The ticket benchmarks leave a new entry pending in the shared table object; a step from there
    // would be a save, then the end of the table.
    data::Dataset& entries = opened().dm->Ent_carvao();
    if (entries.isEditing()) entries.cancel();
    w.leaveTicket(kEntries / 2);
    QToolButton* next = w.window.findChild<QToolButton*>("Next");
    bench::ServerCpu serverCpu(state);
    for (auto _ : state) {
        if (!next->isEnabled()) { // at the last entry: start again from the middle, untimed
            state.PauseTiming();
            w.leaveTicket(kEntries / 2);
            state.ResumeTiming();
            if (!next->isEnabled()) {
                state.SkipWithError("the navigator's next button stays disabled");
                break;
            }
        }
        next->click();
    }
}
BENCHMARK(BM_NavigatorNext)->Unit(benchmark::kMillisecond);

void BM_RawNavigatorNext(benchmark::State& state) {
    QSqlDatabase db = opened().db;
    int current = kEntries / 2;
    bench::ServerCpu serverCpu(state);
    for (auto _ : state) {
        QSqlQuery q = data::exec(
            db, "SELECT * FROM ent_carvao WHERE Fato = 'EF' AND NRO_ENTRADA > ? ORDER BY NRO_ENTRADA LIMIT 1",
            {current});
        current = q.next() ? q.value("NRO_ENTRADA").toInt() : 0;
    }
}
BENCHMARK(BM_RawNavigatorNext)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::startLikeThePrograms();
    // The generated company stays untouched: the window's saves go to a private copy.
    bench::addDatabaseContext(kEntries);
    bench::BenchCompanyCopy copy(kEntries);
    workCopy = &copy;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    openedInstance.reset();
    return 0;
}
