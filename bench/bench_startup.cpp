// "ENTRAR" to the main window on the synthetic company: connecting, opening every table object and
// showing the main window, beside the raw SQL that reads the first row of each table. The resident
// memory after start-up is reported with the figure.
#include "generator.h"

#include "data/database.h"
#include "platform/currentprinter.h"
#include "platform/processrunner.h"
#include "platform/textprinter.h"
#include "shell/tfmain.h"
#include "shell/tfselempresa.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace brasalis;

namespace {

using bench::NoPrinter;
using bench::NoProcesses;
using bench::SilentDialogs;

// Writes a Carvao.INI in a temporary home naming one company, "BENCH", with its DSN, then times
// the selection window through to the main window: each iteration selects the first company and
// enters, and the hook closes the main window once reached.
void startup(benchmark::State& state, int entries) {
    QTemporaryDir home;
    const data::DataSource source = bench::benchCompany(entries);
    QString dsn = "sqlite:" + source.path;
    QString login;
    if (source.dialect == data::Dialect::PostgreSQL) {
        dsn = QString("postgresql://%1:%2/%3").arg(source.host).arg(source.port).arg(source.database);
        login =
            QString("[Login]\r\nUsuario=%1\r\nSenha=%2\r\n").arg(bench::benchUser(), bench::benchPassword());
    }
    QFile ini(QDir(home.path()).filePath("Carvao.INI"));
    ini.open(QIODevice::WriteOnly);
    // Sections end lines with CRLF; %2 is empty for SQLite, so the file then ends after the DSN.
    ini.write(QString("[Empresa]\r\n1=BENCH\r\n[DsnEmpresa]\r\n1=%1\r\n%2").arg(dsn, login).toUtf8());
    ini.close();

    SilentDialogs dialogs;
    platform::SystemClock clock;
    NoPrinter printer;
    NoProcesses processes;
    platform::CurrentPrinter currentPrinter;
    bench::ServerCpu serverCpu(state);
    for (auto _ : state) {
        // Built inside the loop, so construction is timed with the rest.
        shell::TFSelEmpresa window({dialogs, clock, printer, processes, currentPrinter}, home.path());
        window.show();
        window.findChild<QListWidget*>("LbEmpresa")->setCurrentRow(0);
        bool reached = false;
        // Set before enter(), so it is in place when the main window opens; reached stays false if
        // it never does.
        window.setMainWindowHook([&](shell::TFMain& main) {
            reached = true;
            main.close();
        });
        window.enter();
        if (!reached) state.SkipWithError("a janela principal não abriu");
    }
    // The memory after the last iteration.
    state.counters["rss_mb"] = bench::residentMegabytes();
}

void BM_EnterToMainWindow(benchmark::State& state) {
    startup(state, int(state.range(0)));
}
// Twenty iterations at each of the two company sizes.
BENCHMARK(BM_EnterToMainWindow)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_RawFirstRowOfEachTable(benchmark::State& state) {
    const data::DataSource source = bench::benchCompany(int(state.range(0)));
    bench::ServerCpu serverCpu(state);
    for (auto _ : state) {
        // A new connection each iteration under one name, so connecting is part of the time.
        QSqlDatabase db = data::openDatabase(source, "bench-raw", bench::benchUser(), bench::benchPassword());
        // Some tables appear twice in the list and are read twice per iteration.
        for (const char* table : {"classe",    "parametro", "vigencia_preco", "preco",
                                  "uf",        "municipio", "ent_carvao",     "deposito",
                                  "guia",      "cotista",   "irenda",         "irenda_faixa",
                                  "rpa",       "nfe",       "recibo",         "gca",
                                  "uf",        "municipio", "parametro",      "ent_carvao",
                                  "nfe",       "romaneio",  "empreteiros",    "carvoarias",
                                  "Naturezas", "produto"}) {
            // LIMIT 1 fetches only the first row of each table.
            QSqlQuery q = data::exec(db, QString("SELECT * FROM %1 LIMIT 1").arg(table));
            benchmark::DoNotOptimize(q.next());
        }
    }
}
BENCHMARK(BM_RawFirstRowOfEachTable)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Offscreen only when no platform is set, so another platform can still be chosen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::startLikeThePrograms();
    // Both companies exist before the first timing.
    for (int entries : {10000, 1000000})
        bench::benchCompany(entries); // generated outside the timings
    bench::addDatabaseContext();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
