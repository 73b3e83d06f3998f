// The consultation on the synthetic company: a producer prefix that a tenth of the entries share
// ("CARVOARIA", about 100,000 entries) shown in the keyset list (the search, the count and the first
// screen of rows drawn) and a page down in that list, each beside the raw SQL of the same rows; and
// the invoice export file for a hundred invoices beside the raw query of their lines' columns.
#include "generator.h"

#include "common/localtime.h"
#include "consultation/consultation.h"
#include "consultation/nfeexport.h"
#include "data/keysetmodel.h"

#include <QGuiApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace brasalis;

namespace {

constexpr int kEntries = 1000000;
constexpr int kPage = 30; // rows the list shows at once
const QString kPrefix = QStringLiteral("CARVOARIA");

// The columns of the consultation's list.
const QStringList kColumns = {"NRO_ENTRADA", "Fato",   "DAT_ENTRADA", "Nom_produtor",
                              "NRO_PLACA",   "QTD_M3", "Vlr_carga"};

QSqlDatabase& db() {
    static QSqlDatabase db = bench::openBenchCompany("bench-consultation", kEntries);
    return db;
}

void drawPage(const data::KeysetModel& model, int top) {
    for (int row = top; row < top + kPage && row < model.rowCount(); ++row)
        for (int column = 0; column < model.columnCount(); ++column)
            benchmark::DoNotOptimize(model.data(model.index(row, column)));
}

// Typing the prefix and leaving the box, to the first screen of the list drawn.
void BM_ConsultaPrefixShown(benchmark::State& state) {
    int count = 0;
    bench::ServerCpu serverCpu(state);
    for (auto _ : state) {
        consultation::SearchResult result(
            db(), consultation::SearchKey::ProducerName,
            consultation::searchText(consultation::SearchKey::ProducerName, kPrefix));
        result.open();
        data::KeysetModel model(result.rows());
        model.setColumns(kColumns);
        count = model.rowCount();
        drawPage(model, 0);
    }
    state.counters["rows"] = count;
    state.counters["rss_mb"] = bench::residentMegabytes();
}
BENCHMARK(BM_ConsultaPrefixShown)->Unit(benchmark::kMillisecond);

// The same by hand: the count and the first page of the prefix in ticket order.
void BM_RawConsultaPrefixShown(benchmark::State& state) {
    bench::ServerCpu serverCpu(state);
    for (auto _ : state) {
        QSqlQuery count(db());
        count.prepare("SELECT COUNT(*) FROM ent_carvao WHERE Nom_produtor LIKE ?");
        count.addBindValue(kPrefix + "%");
        count.exec();
        count.next();
        benchmark::DoNotOptimize(count.value(0));
        QSqlQuery page(db());
        page.setForwardOnly(true);
        page.prepare(
            "SELECT * FROM ent_carvao WHERE Nom_produtor LIKE ? ORDER BY Fato, NRO_ENTRADA LIMIT 64");
        page.addBindValue(kPrefix + "%");
        page.exec();
        const int columns = page.record().count();
        while (page.next())
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(page.value(c));
    }
}
BENCHMARK(BM_RawConsultaPrefixShown)->Unit(benchmark::kMillisecond);

// A page down in the middle of the list of the prefix.
void BM_ConsultaPageDown(benchmark::State& state) {
    consultation::SearchResult result(db(), consultation::SearchKey::ProducerName, kPrefix + "%");
    result.open();
    data::KeysetModel model(result.rows());
    model.setColumns(kColumns);
    const int start = model.rowCount() / 2;
    int top = start;
    drawPage(model, top);
    bench::ServerCpu serverCpu(state);
    for (auto _ : state) {
        top += kPage;
        if (top + kPage > model.rowCount()) top = start;
        drawPage(model, top);
    }
    state.counters["held_rows"] = model.heldRows();
}
BENCHMARK(BM_ConsultaPageDown)->Unit(benchmark::kMicrosecond);

// The next 30 rows of the prefix after the last ticket read.
void BM_RawConsultaPageDown(benchmark::State& state) {
    QSqlQuery q(db());
    q.setForwardOnly(true);
    q.prepare("SELECT * FROM ent_carvao WHERE Nom_produtor LIKE ? AND (Fato, NRO_ENTRADA) > (?, ?) "
              "ORDER BY Fato, NRO_ENTRADA LIMIT " +
              QString::number(kPage));
    const QVariant startTicket = kEntries / 2;
    QVariant ticket = startTicket, kind = QStringLiteral("EF");
    bench::ServerCpu serverCpu(state);
    for (auto _ : state) {
        q.bindValue(0, kPrefix + "%");
        q.bindValue(1, kind);
        q.bindValue(2, ticket);
        q.exec();
        const int columns = q.record().count();
        int rows = 0;
        while (q.next()) {
            ++rows;
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(q.value(c));
            ticket = q.value("NRO_ENTRADA");
            kind = q.value("Fato");
        }
        if (rows < kPage) ticket = startTicket;
    }
}
BENCHMARK(BM_RawConsultaPageDown)->Unit(benchmark::kMicrosecond);

// NFEEXP.TXT for 100 invoices from the middle of the numbers.
void BM_ExportNfe(benchmark::State& state) {
    QTemporaryDir out;
    const int first = kEntries / 2;
    int invoices = 0;
    bench::ServerCpu serverCpu(state);
    for (auto _ : state)
        invoices = consultation::exportInvoices(db(), first, first + 99, out.path()).invoices;
    state.counters["invoices"] = invoices;
}
BENCHMARK(BM_ExportNfe)->Unit(benchmark::kMillisecond);

// Their columns read by hand, in number order.
void BM_RawExportNfe(benchmark::State& state) {
    const int first = kEntries / 2;
    bench::ServerCpu serverCpu(state);
    for (auto _ : state) {
        QSqlQuery q(db());
        q.setForwardOnly(true);
        q.prepare(
            "SELECT nfe.*, ent_carvao.* FROM nfe LEFT JOIN ent_carvao ON ent_carvao.NRO_ENTRADA = "
            "nfe.Nro_entrada AND ent_carvao.Fato = nfe.Fato WHERE nfe.Nro_nfe >= ? AND nfe.Nro_nfe <= ? "
            "ORDER BY nfe.Nro_nfe, nfe.id");
        q.addBindValue(first);
        q.addBindValue(first + 99);
        q.exec();
        const int columns = q.record().count();
        while (q.next())
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(q.value(c));
    }
}
BENCHMARK(BM_RawExportNfe)->Unit(benchmark::kMillisecond);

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
